// Saves the file system refuses: past the file size limit (a full disk as
// far as the program can tell) and into a read-only directory, the
// subcommands say so, exit 1, and the files from before are untouched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/temp_dir.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// fileSize becomes the child's RLIMIT_FSIZE. ordinaryUser drops the child to uid and gid 65534
// when it runs as root, because root can write into a 0555 directory.
struct Limits {
    rlim_t fileSize = RLIM_INFINITY;
    bool ordinaryUser = false;  // as nobody: a read-only directory is read-only
};

// status is the exit code, or 128 plus the signal number when the child was killed.
struct ComputeRun {
    int status = -1;
    std::string err;
};

// `qrx-eval compute set` in `work` with the given limits; stderr goes to
// `errFile`.
ComputeRun compute(const std::string& work, const std::string& errFile, const Limits& limits) {
    // Exit codes 101 to 105 mark which setup step in the child failed, keeping them apart from the
    // expected status 1.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(work.c_str()) != 0) ::_exit(101);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (err < 0 || ::dup2(err, 2) < 0) ::_exit(102);
        // setgid must come before setuid, because once the uid is dropped the process may no
        // longer change its gid.
        if (limits.ordinaryUser && ::geteuid() == 0 &&
            (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(103);
        // Sets both the soft and hard limits, so writes past fileSize bytes are refused.
        rlimit r{limits.fileSize, limits.fileSize};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(104);
        ::execl(QRX_BINARY, QRX_BINARY, "compute", "set", static_cast<char*>(nullptr));
        ::_exit(105);
    }
    ComputeRun run;
    int status = 0;
    ::waitpid(child, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.err = TempDir::readFile(errFile);
    return run;
}

TEST(EndToEndSaveRefusal, FullFileSystemAndReadOnlyDirectoryKeepTheOldFiles) {
    TempDir outer;
    ::chmod(outer.path().c_str(), 0777);
    struct Case {
        const char* name;
        Limits limits;
        bool readOnly;
    };
    const Case cases[] = {
        {"file size limit below a register file", {512, false}, false},
        {"read-only directory", {RLIM_INFINITY, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string work = outer.path("work");
        // Recreated for each case, so nothing from the previous case remains.
        fs::remove_all(work);
        fs::create_directory(work);
        MemoryConsole console;
        ChannelConfig channel;
        CommonConfig common;
        setCommonDefaults(common);
        for (int n = 0; n < kChannelCount; ++n) {
            setChannelDefaults(channel, n);
            ASSERT_EQ(saveChannelFile(console, channel, work + "/set", n), 0);
        }
        ASSERT_EQ(saveCommonFile(console, common, work + "/set"), 0);
        // Every output name is first filled with this text, so the test can show afterwards that
        // none was replaced.
        const std::string old = "an older register file\n";
        for (const char* name : {"set.r0", "set.r1", "set.r2", "set.r3", "set.rtp"})
            outer.write(std::string("work/") + name, old);
        ::chmod(work.c_str(), c.readOnly ? 0555 : 0777);

        const ComputeRun run = compute(work, outer.path("err"), c.limits);
        ::chmod(work.c_str(), 0777);

        EXPECT_EQ(run.status, 1) << run.err;
        // Both kinds of refusal must report the same message.
        EXPECT_NE(run.err.find("COULD NOT OPEN FILE"), std::string::npos) << run.err;
        for (const char* name : {"set.r0", "set.r1", "set.r2", "set.r3", "set.rtp"})
            EXPECT_EQ(outer.read(std::string("work/") + name), old) << name;
        // No entry whose name starts with .qrx-save- may remain after a refused save.
        for (const auto& entry : fs::directory_iterator(work))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".qrx-save-"))
                << entry.path().filename();
    }
}

}  // namespace
}  // namespace qrx
