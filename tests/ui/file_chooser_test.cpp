/*
 * Tests the file chooser helpers: the filter list for each FileKind, adding a default extension,
 * matching names against a filter, and picking a listed entry. It also tests directory listing,
 * tab completion and checkChoice. The last three run in the FileChooserDirectory fixture, which
 * builds a fresh temporary tree for each test and deletes it afterwards.
 */
#include "ui/file_chooser.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace qrx {
namespace {

namespace fs = std::filesystem;

// The kind's own filter comes first, so index 0 is the one selected. "All Files" comes last, and
// AllFiles lists only that one.
TEST(FileChooserFilters, KindsAndTheSelectedFirstFilter) {
    struct Case {
        FileKind kind;
        std::vector<std::pair<std::string, std::string>> filters;
    };
    const Case cases[] = {
        {FileKind::ConfigurationFiles,
         {{"Configuration Files", "*.top"}, {"All Files (*.*)", "*.*"}}},
        {FileKind::ImpulseResponseFiles,
         {{"Impulse Response Files", "*.imp"}, {"All Files (*.*)", "*.*"}}},
        {FileKind::AllFiles, {{"All Files (*.*)", "*.*"}}},
    };
    for (const auto& c : cases) {
        auto filters = filtersFor(c.kind);
        ASSERT_EQ(filters.size(), c.filters.size());
        for (size_t i = 0; i < filters.size(); ++i) {
            EXPECT_EQ(filters[i].description, c.filters[i].first);
            EXPECT_EQ(filters[i].pattern, c.filters[i].second);
        }
    }
}

// An extension is added only when the last component has none. A dot in a folder name or at the
// start of a name does not count, and *.* adds ".r0". A trailing slash or empty text stays
// unchanged. matchesFilter ignores case and needs a name before the extension, which must come
// last.
TEST(FileChooserFilters, DefaultExtensionOnlyForNamesWithoutOne) {
    const FileFilter top{"Configuration Files", "*.top"};
    const FileFilter imp{"Impulse Response Files", "*.imp"};
    const FileFilter all{"All Files (*.*)", "*.*"};
    struct Case {
        std::string typed;
        const FileFilter& filter;
        std::string expected;
    };
    const Case cases[] = {
        {"rx1", top, "rx1.top"},
        {"rx1", imp, "rx1.imp"},
        {"rx1", all, "rx1.r0"},
        {"rx1.top", all, "rx1.top"},
        {"sets/rx1.0", top, "sets/rx1.0"},
        {"my.sets/rx1", top, "my.sets/rx1.top"},
        {".hidden", all, ".hidden.r0"},
        {"dir/", top, "dir/"},
        {"", top, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withDefaultExtension(c.typed, c.filter), c.expected) << c.typed;
    EXPECT_TRUE(matchesFilter("RX1.TOP", top));
    EXPECT_FALSE(matchesFilter(".top", top));
    EXPECT_FALSE(matchesFilter("rx1.top.bak", top));
    EXPECT_TRUE(matchesFilter("anything", all));
}

// The picked name replaces the last component of the typed text, even when that component is ".."
// or a folder, so ".." followed by "sets" gives ".../sets" and not ".../../sets". A trailing slash
// leaves an empty last component for the entry to fill. The second check asserts the folder never
// changes.
TEST(FileChooserPick, AHighlightedEntryStaysInTheListedFolder) {
    struct Case {
        std::string typed;
        DirectoryEntry entry;
        std::string shown;
    };
    const Case cases[] = {
        // ".." comes first in every listing but the root's: picking it must
        // neither glue it to the folder's name nor change the listing.
        {"/root/qrx-eval/default.top", {"..", true}, "/root/qrx-eval/.."},
        {"/root/qrx-eval/..", {"sets", true}, "/root/qrx-eval/sets"},
        {"/root/qrx-eval/sets", {"rx1.top", false}, "/root/qrx-eval/rx1.top"},
        {"/root/qrx-eval/sets/", {"..", true}, "/root/qrx-eval/sets/.."},
        {"/default.top", {"root", true}, "/root"},
        {"default.top", {"sets", true}, "sets"},
        {"sets/a.top", {"b.top", false}, "sets/b.top"},
    };
    for (const auto& c : cases) {
        const std::string shown = pickedName(c.typed, c.entry);
        EXPECT_EQ(shown, c.shown) << c.typed;
        EXPECT_EQ(directoryOf(shown), directoryOf(c.typed)) << c.typed;
    }
}

// The root is named by process id and test name so that parallel runs do not collide, and
// leftovers from an earlier run are removed first.
class FileChooserDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("qrx-chooser-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "sets");
        fs::create_directories(root_ / "setup");
        for (const char* name : {"rx1.top", "rx1.0", "rx2.TOP", "lowpass.imp", ".secret.top"})
            std::ofstream(root_ / name) << "x\n";
    }
    void TearDown() override { fs::remove_all(root_); }
    // Returns the full path of `name` under the fixture's root.
    std::string at(const std::string& name) const { return (root_ / name).string(); }

    fs::path root_;
};

// The listing shows ".." first, then folders, then files matching *.top regardless of case. rx1.0,
// lowpass.imp and .secret.top are left out. A missing folder lists nothing.
TEST_F(FileChooserDirectory, ListsFoldersThenMatchingFiles) {
    std::vector<std::string> names;
    for (const auto& e : listDirectory(root_.string(), filtersFor(FileKind::ConfigurationFiles)[0]))
        names.push_back(e.name + (e.isDirectory ? "/" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"../", "sets/", "setup/", "rx1.top", "rx2.TOP"}));
    EXPECT_TRUE(listDirectory(at("missing"), filtersFor(FileKind::AllFiles)[0]).empty());
}

// The last component grows to the longest prefix shared by the folders and matching files that
// start with it: "se" becomes "set", and a single folder gains its slash. "l" stays as it is under
// *.top because lowpass.imp is filtered out.
TEST_F(FileChooserDirectory, TabCompletesTheLastComponent) {
    const FileFilter top = filtersFor(FileKind::ConfigurationFiles)[0];
    struct Case {
        std::string typed, expected;
    };
    const Case cases[] = {
        {at("l"), at("l")},          // lowpass.imp is filtered out
        {at("rx1"), at("rx1.top")},  // rx1.0 is filtered out
        {at("se"), at("set")},       // sets/ and setup/ share "set"
        {at("setu"), at("setup/")},  // a single folder gets its slash
        {at("zz"), at("zz")},
    };
    for (const auto& c : cases) EXPECT_EQ(completePath(c.typed, top), c.expected);
    EXPECT_EQ(completePath(at("l"), filtersFor(FileKind::AllFiles)[0]), at("lowpass.imp"));
}

// The typed name gets the default extension and is then checked. A missing file fails only when
// reading, an existing one fails only when saving, and a missing parent fails when saving. A
// folder and empty text are each rejected. "noext" exists and is accepted as typed, and "sets/.."
// is resolved away.
TEST_F(FileChooserDirectory, ChecksBeforeAcceptingAChoice) {
    const FileFilter top = filtersFor(FileKind::ConfigurationFiles)[0];
    const FileFilter all = filtersFor(FileKind::AllFiles)[0];
    std::ofstream(root_ / "noext") << "x\n";
    struct Case {
        std::string typed;
        const FileFilter& filter;
        bool forSaving;
        std::string path;
        ChoiceProblem problem;
    };
    const Case cases[] = {
        {at("rx1"), top, false, at("rx1.top"), ChoiceProblem::None},
        {at("rx3"), top, false, at("rx3.top"), ChoiceProblem::NoSuchFile},
        {at("rx3"), top, true, at("rx3.top"), ChoiceProblem::None},
        {at("rx1"), top, true, at("rx1.top"), ChoiceProblem::WouldOverwrite},
        {at("nodir/rx1"), top, true, at("nodir/rx1.top"), ChoiceProblem::NoSuchDirectory},
        {at("sets"), all, false, at("sets"), ChoiceProblem::IsDirectory},
        {at("noext"), all, false, at("noext"), ChoiceProblem::None},
        {at("sets/../rx1.0"), all, false, at("rx1.0"), ChoiceProblem::None},
        {"", top, false, "", ChoiceProblem::Empty},
    };
    for (const auto& c : cases) {
        ChoiceCheck check = checkChoice(c.typed, c.filter, c.forSaving);
        EXPECT_EQ(check.path, c.path) << c.typed;
        EXPECT_EQ(check.problem, c.problem) << c.typed;
    }
}

}  // namespace
}  // namespace qrx
