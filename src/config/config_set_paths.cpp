/*
 * Builds the file names of a configuration set from its base path and resolves stored names
 * against the file system. Splitting a name uses the last '/' and the last '.' after it, so only
 * the final component's extension counts. findFileIgnoringCase walks a path one component at a
 * time. It keeps each part that exists and otherwise scans that directory for a name equal without
 * regard to ASCII case.
 */
#include "config/config_set_paths.h"

#include <filesystem>
#include <system_error>

namespace qrx {

namespace fs = std::filesystem;

namespace {

std::size_t fileNameStart(std::string_view path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::size_t extensionStart(std::string_view path) {
    std::size_t dot = path.find_last_of('.');
    // Example: in "a.b/rx1" the last dot is at 1, before the name start at 4, so the extension
    // start is the size, 7, and nothing is cut.
    if (dot == std::string_view::npos || dot < fileNameStart(path)) return path.size();
    return dot;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            // Only ASCII letters fold; other bytes must match exactly.
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool pathExists(const fs::path& p) {
    std::error_code ec;
    // symlink_status counts a dangling link as existing, and any error counts as absent.
    return fs::exists(fs::symlink_status(p, ec)) && !ec;
}

}  // namespace

std::string withoutExtension(std::string_view path) {
    return std::string(path.substr(0, extensionStart(path)));
}

std::string withExtension(std::string_view path, std::string_view extension) {
    return withoutExtension(path) + std::string(extension);
}

std::string baseNameOf(std::string_view path) {
    std::size_t start = fileNameStart(path);
    return std::string(path.substr(start, extensionStart(path) - start));
}

std::string channelFileName(std::string_view base, int channel) {
    return std::string(base) + "." + std::to_string(channel);
}

std::string commonFileName(std::string_view base) {
    return std::string(base) + ".top";
}

std::string setLockFileName(std::string_view base) {
    const std::size_t slash = base.rfind('/');
    const std::size_t name = slash == std::string_view::npos ? 0 : slash + 1;
    // A base without '/' has its name start at 0, so "rx1" gives ".rx1.lock" in the current
    // directory.
    return std::string(base.substr(0, name)) + "." + std::string(base.substr(name)) + ".lock";
}

std::string withSlashes(std::string_view path) {
    std::string result(path);
    for (char& c : result)
        if (c == '\\') c = '/';
    return result;
}

std::string findFileIgnoringCase(std::string_view path) {
    std::string original(path);
    // A name that exists as given is returned without listing any directory.
    if (original.empty() || pathExists(original)) return original;

    fs::path wanted(original);
    fs::path found = wanted.root_path();
    for (const fs::path& part : wanted.relative_path()) {
        const std::string name = part.string();
        // Empty, "." and ".." parts are kept as they are, since a directory listing does not hold
        // them.
        if (name.empty() || name == "." || name == ".." || pathExists(found / part)) {
            found /= part;
            continue;
        }
        std::error_code ec;
        // found is empty before the first part of a relative path, so the search starts in the
        // current directory.
        fs::directory_iterator it(found.empty() ? fs::path(".") : found, ec);
        bool matched = false;
        for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
            std::string candidate = it->path().filename().string();
            // When several names differ only in case, the first one the directory iteration yields
            // wins.
            if (equalIgnoringCase(candidate, name)) {
                found /= candidate;
                matched = true;
                break;
            }
        }
        // A single component with no match ends the search, and the stored name is returned whole.
        if (!matched) return original;
    }
    return found.string();
}

}  // namespace qrx
