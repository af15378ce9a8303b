/*
 * Tests the path helpers for configuration sets: removing and replacing extensions, taking the
 * base name, building common and channel file names, and turning backslashes into slashes. A
 * second test covers finding a stored path on disk in whatever letter case its parts really have,
 * using real files in a temporary directory.
 */
#include "config/config_set_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace qrx {
namespace {

TEST(ConfigSetPathsTest, ExtensionsAndBaseNames) {
    struct Case {
        const char* path;
        const char* withoutExt;
        const char* base;
    };
    // Only the last component's extension is removed, so the dot in "sets.v2" stays; a path ending
    // in a slash has an empty base name.
    const Case cases[] = {
        {"rx1.top", "rx1", "rx1"},
        {"/sets/rx1.top", "/sets/rx1", "rx1"},
        {"sets.v2/rx1", "sets.v2/rx1", "rx1"},
        {"sets.v2/rx1.b.top", "sets.v2/rx1.b", "rx1.b"},
        {"default", "default", "default"},
        {"", "", ""},
        {"/sets/", "/sets/", ""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(withoutExtension(k.path), k.withoutExt) << k.path;
        EXPECT_EQ(baseNameOf(k.path), k.base) << k.path;
    }
    // withExtension replaces an existing extension such as ".0" and adds one where there is none.
    EXPECT_EQ(withExtension("sets.v2/rx1.0", ".top"), "sets.v2/rx1.top");
    EXPECT_EQ(withExtension("default", ".top"), "default.top");
    EXPECT_EQ(channelFileName("a/rx1", 3), "a/rx1.3");
    EXPECT_EQ(commonFileName("a/rx1"), "a/rx1.top");
    EXPECT_EQ(withSlashes("C:\\SETS\\RX1"), "C:/SETS/RX1");
}

TEST(ConfigSetPathsTest, StoredNamesAreFoundInAnyLetterCase) {
    testing::TempDir dir;
    std::filesystem::create_directories(dir.path("Sets/COEF"));
    dir.write("Sets/COEF/LP1.IMP", "x");
    dir.write("Sets/rx1.top", "x");
    struct Case {
        std::string stored;
        std::string found;
    };
    const Case cases[] = {
        {dir.path("Sets/COEF/LP1.IMP"), dir.path("Sets/COEF/LP1.IMP")},
        {dir.path("SETS/coef/lp1.imp"), dir.path("Sets/COEF/LP1.IMP")},
        {dir.path("sets/RX1.TOP"), dir.path("Sets/rx1.top")},
        {dir.path("sets/rx2.top"), dir.path("sets/rx2.top")},  // nothing matches: unchanged
        {dir.path("sets/coef/lp1.imp/more"), dir.path("sets/coef/lp1.imp/more")},
    };
    // Each component is matched without regard to case. When any part has no match, as for rx2.top
    // or a name below a file, the stored path comes back unchanged.
    for (const Case& k : cases) EXPECT_EQ(findFileIgnoringCase(k.stored), k.found) << k.stored;
}

}  // namespace
}  // namespace qrx
