#!/usr/bin/env bash
# Builds the .deb with CPack, unpacks it into a scratch root, and checks that
# the files are where the man page says, that the man page renders without
# warnings and covers the command line, that the dependencies are Debian
# runtime packages, and that the post-install script reloads the udev rules.
# Arguments: the build directory, the program's binary.
set -euo pipefail
build=$1
binary=$2
scratch=$(mktemp -d /tmp/qrx-deb-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack"; }
deb=$(ls "$scratch"/out/qrx-eval_*.deb) || fail "no .deb in $scratch/out"

# Dependencies: found by dpkg-shlibdeps from the binary, plus the font.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libusb-1.0-0 libncursesw6 libsdl2-2.0-0 libfftw3-double3 libpng16-16 fonts-liberation; do
    [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
        fail "Depends lacks $package: $depends"
done

root=$scratch/root
dpkg -x "$deb" "$root"
[ -x "$root/usr/bin/qrx-eval" ] || fail "no /usr/bin/qrx-eval"
man=$root/usr/share/man/man1/qrx-eval.1.gz
[ -f "$man" ] || fail "no man page in /usr/share/man/man1"

# Every installed file the man page names is in the package.
named=$(zcat "$man" | sed -n 's/^\.I \(\/usr\/[^ ]*\)$/\1/p' | sed 's/\\-/-/g')
[ -n "$named" ] || fail "the man page names no installed file"
for path in $named; do
    [ -f "$root$path" ] || fail "the man page names $path, the package has no such file"
done
grep -q 'GROUP="plugdev"' "$root/usr/lib/udev/rules.d/60-qrx-eval.rules" || fail "udev rule"

# Renders without warnings; every option and subcommand of --help is in it.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$man" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings: $warnings"
text=$(LC_ALL=C MANWIDTH=200 man -l "$man" 2>/dev/null)
words=$("$binary" --help | grep -oE -- '--[a-z][a-z-]*|\b(compute|program|batch|capture|sweep|measure|serve|make-sim-bitstream)\b' | sort -u)
for word in $words; do
    grep -qF -- "$word" <<<"$text" || fail "the man page does not mention $word"
done
for status in 0 1 2; do
    grep -qE "^ +$status( |\$)" <<<"$text" || fail "the man page does not explain exit status $status"
done

# The post-install script reloads the rules and re-triggers the board.
dpkg-deb -e "$deb" "$scratch/control"
mkdir "$scratch/bin"
printf '#!/bin/sh\necho "$*" >>"%s"\n' "$scratch/udevadm.log" >"$scratch/bin/udevadm"
chmod +x "$scratch/bin/udevadm"
PATH="$scratch/bin:$PATH" sh "$scratch/control/postinst" configure
grep -qx 'control --reload-rules' "$scratch/udevadm.log" || fail "postinst does not reload udev rules"
vendor=$(sed -n 's/.*ATTR{idVendor}=="\([0-9a-f]*\)".*/\1/p' "$root/usr/lib/udev/rules.d/60-qrx-eval.rules")
grep -q "trigger .*idVendor=$vendor" "$scratch/udevadm.log" || fail "postinst does not trigger the board"
echo "ok: $(basename "$deb")"
