// Saves replace the whole file or leave the old one; nothing in between.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/atomic_file.h"
#include "config/temp_dir.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

std::size_t entriesIn(const std::string& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

TEST(AtomicFile, WholeTextAndStreamReplaceTheOldContent) {
    TempDir dir;
    dir.write("a.txt", "old old old old\n");
    ASSERT_TRUE(replaceFileAtomically(dir.path("a.txt"), "new\n"));
    EXPECT_EQ(dir.read("a.txt"), "new\n");
    ASSERT_TRUE(replaceFileAtomically(dir.path("empty.txt"), ""));
    EXPECT_EQ(dir.read("empty.txt"), "");

    AtomicTextFile streamed(dir.path("a.txt"));
    ASSERT_TRUE(streamed.open());
    std::fprintf(streamed.stream(), "%d %s\n", 42, "streamed");
    EXPECT_EQ(dir.read("a.txt"), "new\n");  // unchanged until commit
    ASSERT_TRUE(streamed.commit());
    EXPECT_EQ(dir.read("a.txt"), "42 streamed\n");
    EXPECT_EQ(entriesIn(dir.path()), 2u);  // no temporary left
}

TEST(AtomicFile, AbandonedStreamLeavesTheOldFileAndNoTemporary) {
    TempDir dir;
    dir.write("a.txt", "old\n");
    {
        AtomicTextFile streamed(dir.path("a.txt"));
        ASSERT_TRUE(streamed.open());
        std::fputs("half", streamed.stream());
    }
    EXPECT_EQ(dir.read("a.txt"), "old\n");
    EXPECT_EQ(entriesIn(dir.path()), 1u);
}

TEST(AtomicFile, RefusalsKeepTheOldFile) {
    TempDir dir;
    fs::create_directory(dir.path("sub"));
    EXPECT_FALSE(replaceFileAtomically(dir.path("sub"), "x"));  // a directory in the way
    EXPECT_TRUE(fs::is_directory(dir.path("sub")));
    EXPECT_FALSE(replaceFileAtomically(dir.path("missing/a.txt"), "x"));

    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    dir.write("sub/a.txt", "old\n");
    ::chmod(dir.path("sub").c_str(), 0555);
    EXPECT_FALSE(replaceFileAtomically(dir.path("sub/a.txt"), "new\n"));
    ::chmod(dir.path("sub").c_str(), 0755);
    EXPECT_EQ(dir.read("sub/a.txt"), "old\n");
}

TEST(AtomicFile, SymlinkKeepsPointingAtTheReplacedFileWhosePermissionsStay) {
    TempDir dir;
    dir.write("real.txt", "old\n");
    ::chmod(dir.path("real.txt").c_str(), 0640);
    fs::create_symlink("real.txt", dir.path("link.txt"));
    ASSERT_TRUE(replaceFileAtomically(dir.path("link.txt"), "new\n"));
    EXPECT_TRUE(fs::is_symlink(dir.path("link.txt")));
    EXPECT_EQ(dir.read("real.txt"), "new\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.path("real.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

}  // namespace
}  // namespace qrx
