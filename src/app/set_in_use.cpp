/*
 * Turns what FileLock::take returns into the "in use" text and uses the lock in three places:
 * keeping the current set held, asking the operator before files are replaced, and the compute
 * subcommand. A holder of 0 means no other copy, a positive one is that copy's process id, and a
 * negative one means the holder wrote no id.
 */
#include "app/set_in_use.h"

#include "config/config_set.h"
#include "config/config_set_paths.h"
#include "regcalc/compute_command.h"

namespace qrx {

std::string setInUseText(const std::string& base, long holder) {
    // Example: base "run1" and holder 4711 give "run1 is open in another copy (process 4711)".
    if (holder == 0) return {};
    const std::string process =
        holder > 0 ? "process " + std::to_string(holder) : "a process whose id it did not write";
    return base + " is open in another copy (" + process + ")";
}

std::string holdCurrentSet(ProgramState& state) {
    // A set with no files yet has nothing to protect, so no lock is kept.
    if (!anyConfigurationFileExists(state.configName)) {
        state.setLock.release();
        return {};
    }
    const long holder = state.setLock.take(setLockFileName(state.configName));
    // On a refused take the lock of the previous set is still released.
    if (holder != 0) state.setLock.release();  // the set held before is no longer current
    return setInUseText(state.configName, holder);
}

bool mayReplaceSetFiles(ProgramState& state, Console& console, const std::string& base,
                        const char* action) {
    const long holder = state.setLock.take(setLockFileName(base));
    if (holder == 0) return true;
    constexpr int kEscape = 27;
    for (;;) {
        console.clearScreen();
        console.printAt(5, 8, "%s,", setInUseText(base, holder).c_str());
        console.printAt(5, 9, "which may have saved or computed it since this copy loaded it.");
        console.printAt(5, 11, "%s anyway and replace its files? (y/n)", action);
        console.moveCursor(5, 13);
        const int key = console.readKey();
        if (key == 'y' || key == 'Y') return true;
        if (key == 'n' || key == 'N' || key == kEscape) return false;
        // Key codes 0 and 224 begin a two-part key; its second part is read and dropped so it is
        // not taken as an answer.
        if (key == 0 || key == 224) console.readKey();  // the rest of an extended key
    }
}

int computeUnlessHeld(const std::string& set, bool force, std::ostream& messages) {
    const std::string base = setBaseName(set);
    // The local lock is held until this function returns, which covers the whole computation.
    FileLock lock;
    const long holder =
        anyConfigurationFileExists(base) ? lock.take(setLockFileName(base)) : 0;
    if (holder != 0) {
        if (!force) {
            messages << "qrx-eval compute: " << setInUseText(base, holder)
                     << "; nothing was replaced (--force computes all the same)\n";
            return 1;
        }
        messages << "qrx-eval compute: " << setInUseText(base, holder)
                 << "; computing all the same (--force)\n";
    }
    // With force and another holder, the computation runs without this copy holding the lock.
    return runComputeCommand(set, messages);
}

}  // namespace qrx
