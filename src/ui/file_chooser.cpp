/*
 * Provides the logic behind the in-console file chooser: filters per file kind, directory listing,
 * completion of a typed path and the check of a final choice. listDirectory applies a filter and
 * orders entries as '..', folders, then files. completePath and pickedName build on it through
 * directoryOf. checkChoice resolves the typed name to an absolute path and a ChoiceProblem, which
 * choiceProblemText turns into a message.
 */
#include "ui/file_chooser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace qrx {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string lastComponent(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool hasExtension(const std::string& path) {
    std::string name = lastComponent(path);
    size_t dot = name.find_last_of('.');
    // A leading dot alone, as in '.profile', does not count as an extension.
    return dot != std::string::npos && dot > 0;
}

}  // namespace

std::vector<FileFilter> filtersFor(FileKind kind) {
    const FileFilter all{"All Files (*.*)", "*.*"};
    switch (kind) {
        case FileKind::ConfigurationFiles:
            return {{"Configuration Files", "*.top"}, all};
        case FileKind::ImpulseResponseFiles:
            return {{"Impulse Response Files", "*.imp"}, all};
        case FileKind::AllFiles:
            break;
    }
    return {all};
}

bool matchesFilter(std::string_view fileName, const FileFilter& filter) {
    // Other patterns are taken as '*' plus a suffix compared case-insensitively. The name must be
    // longer than the suffix, so a file named just '.top' does not match '*.top'.
    if (filter.pattern == "*.*" || filter.pattern == "*") return true;
    std::string suffix = lower(std::string_view(filter.pattern).substr(1));  // ".top"
    std::string name = lower(fileName);
    return name.size() > suffix.size() && name.ends_with(suffix);
}

std::string withDefaultExtension(const std::string& name, const FileFilter& selected) {
    if (name.empty() || name.back() == '/' || hasExtension(name)) return name;
    // With no extension under the all-files filter, '.r0' is appended. Otherwise the pattern minus
    // its '*' is appended, so 'setup' with '*.top' becomes 'setup.top'.
    if (selected.pattern == "*.*" || selected.pattern == "*") return name + ".r0";
    return name + selected.pattern.substr(1);
}

std::vector<DirectoryEntry> listDirectory(const std::string& directory, const FileFilter& filter) {
    std::vector<DirectoryEntry> folders, files;
    std::error_code ec;
    fs::path dir = directory.empty() ? fs::path(".") : fs::path(directory);
    // Errors are reported through ec rather than thrown, and a directory that cannot be opened
    // gives an empty list.
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
    if (ec) return {};
    fs::path absolute = fs::absolute(dir, ec).lexically_normal();
    // '..' is offered unless the normalised absolute path is a root, which has no relative part.
    if (!ec && absolute.has_relative_path() && absolute.relative_path() != "")
        folders.push_back({"..", true});
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // Names starting with '.' are hidden. An entry whose type cannot be read counts as a file
        // and must pass the filter.
        if (name.empty() || name[0] == '.') continue;
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            folders.push_back({name, true});
        } else if (matchesFilter(name, filter)) {
            files.push_back({name, false});
        }
    }
    auto byName = [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; };
    // '..' stays first and only the folders after it are sorted. Sorting is by byte value, so
    // upper case comes before lower case.
    std::sort(folders.begin() + (folders.empty() || folders[0].name != ".." ? 0 : 1), folders.end(),
              byName);
    std::sort(files.begin(), files.end(), byName);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

std::string directoryOf(const std::string& typed) {
    size_t slash = typed.find_last_of('/');
    // 'name' gives '.', '/name' gives '/', and 'a/b/name' gives 'a/b'.
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return typed.substr(0, slash);
}

std::string pickedName(const std::string& typed, const DirectoryEntry& entry) {
    if (typed.find('/') == std::string::npos) return entry.name;
    const std::string dir = directoryOf(typed);
    return (dir == "/" ? dir : dir + "/") + entry.name;
}

std::string completePath(const std::string& typed, const FileFilter& filter) {
    size_t slash = typed.find_last_of('/');
    std::string head = slash == std::string::npos ? "" : typed.substr(0, slash + 1);
    std::string stem = slash == std::string::npos ? typed : typed.substr(slash + 1);
    std::vector<DirectoryEntry> candidates;
    for (const auto& entry : listDirectory(directoryOf(typed), filter)) {
        if (entry.name == "..") continue;
        // Prefix matching here is case-sensitive, unlike the filter match.
        if (entry.name.starts_with(stem)) candidates.push_back(entry);
    }
    if (candidates.empty()) return typed;
    // A single candidate completes fully, with '/' after a folder so completion can go on inside
    // it. Several complete to their longest common prefix: 'con' with config.top and confirm.top
    // gives 'conf'.
    if (candidates.size() == 1)
        return head + candidates[0].name + (candidates[0].isDirectory ? "/" : "");
    std::string prefix = candidates[0].name;
    for (const auto& c : candidates) {
        size_t n = 0;
        while (n < prefix.size() && n < c.name.size() && prefix[n] == c.name[n]) ++n;
        prefix.resize(n);
    }
    return head + prefix;
}

ChoiceCheck checkChoice(const std::string& typed, const FileFilter& selected, bool forSaving) {
    if (typed.empty()) return {typed, ChoiceProblem::Empty};
    std::error_code ec;
    std::string name = typed;
    // The extension is added only when the typed name does not exist, so an existing file without
    // an extension is chosen as typed.
    if (!fs::exists(name, ec)) name = withDefaultExtension(name, selected);
    fs::path path = fs::absolute(fs::path(name), ec).lexically_normal();
    // If making the path absolute fails, the name is reported as typed, with any added extension.
    std::string result = ec ? name : path.string();
    if (fs::is_directory(path, ec)) return {result, ChoiceProblem::IsDirectory};
    bool exists = fs::exists(path, ec);
    // For opening only existence matters. For saving, the folder must exist, and an existing file
    // yields WouldOverwrite so the caller can ask before replacing it.
    if (!forSaving) return {result, exists ? ChoiceProblem::None : ChoiceProblem::NoSuchFile};
    fs::path parent = path.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec))
        return {result, ChoiceProblem::NoSuchDirectory};
    return {result, exists ? ChoiceProblem::WouldOverwrite : ChoiceProblem::None};
}

std::string choiceProblemText(const ChoiceCheck& check) {
    switch (check.problem) {
        case ChoiceProblem::None:
            return {};
        case ChoiceProblem::Empty:
            return "No file name given.";
        case ChoiceProblem::IsDirectory:
            return check.path + " is a folder.";
        case ChoiceProblem::NoSuchFile:
            return check.path + " does not exist.";
        case ChoiceProblem::NoSuchDirectory:
            return "The folder of " + check.path + " does not exist.";
        case ChoiceProblem::WouldOverwrite:
            return check.path + " already exists. Replace it?";
    }
    return {};
}

}  // namespace qrx
