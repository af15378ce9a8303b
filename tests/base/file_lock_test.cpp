#include "base/file_lock.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qrx {
namespace {

namespace fs = std::filesystem;

class FileLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/qrx-lock-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern));
        dir_ = pattern;
        path_ = (dir_ / ".set.lock").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A child process that takes the lock, says so through a pipe, and holds
    // it until the test closes the other pipe (or, with `crash`, dies at
    // once without letting go of anything itself).
    struct Holder {
        pid_t pid = -1;
        int release = -1;
    };
    Holder holdInChild(bool crash) {
        int taken[2], release[2];
        EXPECT_EQ(::pipe(taken), 0);
        EXPECT_EQ(::pipe(release), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(taken[0]);
            ::close(release[1]);
            FileLock lock;
            const char ok = lock.take(path_) == 0 ? 'y' : 'n';
            if (::write(taken[1], &ok, 1) != 1) ::_exit(3);
            if (crash) ::abort();
            char c;
            while (::read(release[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(taken[1]);
        ::close(release[0]);
        char ok = 0;
        EXPECT_EQ(::read(taken[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'y');
        ::close(taken[0]);
        return {pid, release[1]};
    }
    static void end(Holder& h) {
        if (h.release >= 0) ::close(h.release);
        int status = 0;
        ::waitpid(h.pid, &status, 0);
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(FileLockTest, AnotherProcessIsToldWhoHoldsItUntilItEndsOrCrashes) {
    for (bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "the holder crashes" : "the holder ends");
        Holder holder = holdInChild(crash);
        FileLock lock;
        if (!crash) {
            EXPECT_EQ(lock.take(path_), holder.pid);
            EXPECT_FALSE(lock.held());
        }
        end(holder);
        // The system let go of it with the process.
        EXPECT_EQ(lock.take(path_), 0);
        EXPECT_TRUE(lock.held());
        std::ifstream in(path_);
        long written = 0;
        in >> written;
        EXPECT_EQ(written, ::getpid());
    }
}

TEST_F(FileLockTest, ALockHeldIsKeptWhenAnotherCannotBeTaken) {
    const std::string other = (dir_ / ".other.lock").string();
    Holder holder = holdInChild(false);
    FileLock lock;
    ASSERT_EQ(lock.take(other), 0);
    EXPECT_EQ(lock.take(path_), holder.pid);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(lock.path(), other);
    // Taken again by this process, under another name of the same file.
    EXPECT_EQ(lock.take((dir_ / "." / ".other.lock").string()), 0);
    EXPECT_TRUE(lock.held());
    end(holder);
}

TEST_F(FileLockTest, AFolderThatRefusesTheFileHoldsNothingAndTellsNobody) {
    FileLock lock;
    EXPECT_EQ(lock.take((dir_ / "missing" / ".set.lock").string()), 0);
    EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace qrx
