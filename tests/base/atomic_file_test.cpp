// Saves replace the whole file or leave the old one; nothing in between.
#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "config/temp_dir.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Counts the entries directly inside a directory, without recursing, so a test can see that no
// temporary file is left beside the saved one.
std::size_t entriesIn(const std::string& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
}

// The second save creates a file that did not exist, and empty content gives an empty file. The
// streamed save shows nothing on disk until commit, and the commit replaces the text written by
// the earlier whole-text save.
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
    // The two entries are a.txt and empty.txt, so the streamed save left no temporary file behind.
    EXPECT_EQ(entriesIn(dir.path()), 2u);  // no temporary left
}

// An AtomicTextFile destroyed without commit discards what it wrote ("half" never appears) and
// removes its temporary. The one remaining entry is a.txt.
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
    // A directory at the target path is refused and is not replaced.
    EXPECT_FALSE(replaceFileAtomically(dir.path("sub"), "x"));  // a directory in the way
    EXPECT_TRUE(fs::is_directory(dir.path("sub")));
    // A missing parent directory is refused, since there is nowhere to put the file.
    EXPECT_FALSE(replaceFileAtomically(dir.path("missing/a.txt"), "x"));

    // Root ignores the 0555 mode, so the read-only check below would not refuse anything. The
    // forked test further down covers root by dropping to another user.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
    dir.write("sub/a.txt", "old\n");
    ::chmod(dir.path("sub").c_str(), 0555);
    // With the directory at 0555 no temporary can be made beside the file, so the save fails
    // before the old file is touched.
    EXPECT_FALSE(replaceFileAtomically(dir.path("sub/a.txt"), "new\n"));
    ::chmod(dir.path("sub").c_str(), 0755);
    EXPECT_EQ(dir.read("sub/a.txt"), "old\n");
}

// A symlink to a file in the same directory is kept as a link. The new text lands in the target,
// and the target keeps its 0640 mode instead of taking a fresh file's mode.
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

// Both an absolute link and a relative link that lead out of the set's directory are replaced by a
// regular file holding the new text. The file they pointed at keeps its content.
TEST(AtomicFile, SymlinkLeadingOutOfItsDirectoryIsReplacedAndItsTargetLeftAlone) {
    TempDir dir;
    TempDir elsewhere;
    elsewhere.write("precious.txt", "keep me\n");
    fs::create_symlink(elsewhere.path("precious.txt"), dir.path("set.top"));
    // The relative link goes up one level and into the other TempDir by its folder name, so it
    // reaches precious.txt only when both temporary directories share a parent.
    fs::create_symlink("../" + fs::path(elsewhere.path()).filename().string() + "/precious.txt",
                       dir.path("set.0"));
    for (const char* name : {"set.top", "set.0"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(replaceFileAtomically(dir.path(name), "new\n"));
        EXPECT_FALSE(fs::is_symlink(dir.path(name)));
        EXPECT_EQ(dir.read(name), "new\n");
        EXPECT_EQ(elsewhere.read("precious.txt"), "keep me\n");
    }
}

// The number of a process that has ended.
pid_t endedProcess() {
    // The child exits at once and waitpid reaps it, so the returned number no longer belongs to a
    // running child of this process.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(AtomicFile, NextSaveRemovesTemporariesOfEndedProcessesOnly) {
    TempDir dir;
    // Temporaries are named ".qrx-save-<pid>-<n>". This one carries the pid of the reaped child,
    // so the sweep that runs on the next save treats it as abandoned.
    const std::string dead = ".qrx-save-" + std::to_string(endedProcess()) + "-3";
    // The test runner's parent process is still running during the test, so its temporary must
    // survive the sweep.
    const std::string alive = ".qrx-save-" + std::to_string(::getppid()) + "-0";
    for (const std::string& name :
         {dead, alive, std::string(".qrx-save-x-1"), std::string("set.0")})
        dir.write(name, "partial");
    // The save of set.top runs the sweep over the directory. The sweep removes only the dead
    // process's file and leaves set.0 as it was.
    ASSERT_TRUE(replaceFileAtomically(dir.path("set.top"), "new\n"));
    EXPECT_FALSE(fs::exists(dir.path(dead)));
    EXPECT_TRUE(fs::exists(dir.path(alive)));            // its process may still be saving
    EXPECT_TRUE(fs::exists(dir.path(".qrx-save-x-1")));  // not a name we make
    EXPECT_EQ(dir.read("set.0"), "partial");
}

// A read-only directory refuses even root once the process drops to an
// ordinary user; the refusal comes from the save in a child process.
TEST(AtomicFile, ReadOnlyDirectoryRefusesTheSaveAndKeepsTheOldFile) {
    TempDir dir;
    fs::create_directory(dir.path("ro"));
    dir.write("ro/a.txt", "old\n");
    ::chmod(dir.path().c_str(), 0755);
    ::chmod(dir.path("ro").c_str(), 0555);
    // The privilege drop happens in a forked child, so the test process keeps its own user for the
    // chmod and the cleanup afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // setgid must come before setuid, because after setuid away from root the process can no
        // longer change its group. Exit code 3 marks that the switch to user and group 65534
        // failed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::_exit(replaceFileAtomically(dir.path("ro/a.txt"), "new\n") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(dir.path("ro").c_str(), 0755);
    // The mode of ro was restored before this line, so a failed ASSERT that returns early still
    // leaves the directory removable.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save went through; 3: no ordinary user";
    EXPECT_EQ(dir.read("ro/a.txt"), "old\n");
    // The one entry is a.txt, so the refused save left no temporary inside ro.
    EXPECT_EQ(entriesIn(dir.path("ro")), 1u);
}

}  // namespace
}  // namespace qrx
