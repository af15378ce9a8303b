// What the consoles' file choosers share: the filters of each file kind, the
// default-extension rule, directory listings, Tab completion and the checks
// before a choice is accepted. The terminal console draws a dialog around
// this; the line-mode console takes the name from its input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/console.h"

namespace qrx {

struct FileFilter {
    std::string description;
    std::string pattern;  // "*.top", "*.imp" or "*.*"
};

// The first filter is the one selected at the start.
std::vector<FileFilter> filtersFor(FileKind kind);

// Case-insensitive, so sets written on the desktop ("RX1.TOP") show too.
bool matchesFilter(std::string_view fileName, const FileFilter& filter);

// A name typed without an extension gets one: the selected filter's
// (".top", ".imp"), or ".r0" under "All Files". A name that already has an
// extension, or that ends in '/', is returned unchanged.
std::string withDefaultExtension(const std::string& name, const FileFilter& selected);

struct DirectoryEntry {
    std::string name;
    bool isDirectory;
};
// Folders first (".." unless at the root), then the files the filter
// matches, each group sorted by name; hidden entries left out. An unreadable
// folder lists as empty.
std::vector<DirectoryEntry> listDirectory(const std::string& directory, const FileFilter& filter);

// The folder part of a typed path ("." when there is none).
std::string directoryOf(const std::string& typed);

// The name shown once Up/Down highlights `entry` of the listing of the
// folder of `typed`: the entry in that same folder. A folder gets no '/', so
// the listing stays where it is until Enter opens it.
std::string pickedName(const std::string& typed, const DirectoryEntry& entry);

// Tab completion of the last path component against the folders and the
// matching files: the longest common prefix of the candidates; a single
// folder gets its '/'. Returns the typed text unchanged when nothing fits.
std::string completePath(const std::string& typed, const FileFilter& filter);

enum class ChoiceProblem {
    None,
    Empty,
    IsDirectory,
    NoSuchFile,       // open mode: the file must exist
    NoSuchDirectory,  // save mode: the folder must exist
    WouldOverwrite,   // save mode: ask the operator first
};

// The name as it would be confirmed (default extension applied, made
// absolute against the current directory and lexically normalised), and what
// stands in the way of accepting it.
struct ChoiceCheck {
    std::string path;
    ChoiceProblem problem;
};
// A name that exists as typed is taken as it is.
ChoiceCheck checkChoice(const std::string& typed, const FileFilter& selected, bool forSaving);

// The message shown for a problem, naming the file.
std::string choiceProblemText(const ChoiceCheck& check);

}  // namespace qrx
