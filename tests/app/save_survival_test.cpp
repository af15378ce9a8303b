// Files the program writes survive the worst: a process killed at any moment
// of a save leaves each file as it was or as it was going to be, never a mix
// or a truncation, and the next save clears what the killed one left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>

#include "base/atomic_file.h"
#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/temp_dir.h"
#include "regcalc/channel_registers.h"
#include "regcalc/register_files.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Two versions of every kind of file the program saves: a configuration
// set, register value files, a batch file and a capture. The second version
// of each is longer than the first, so a truncated file is neither.
class SavedFiles {
  public:
    explicit SavedFiles(std::string dir) : dir_(std::move(dir)) {}

    // Saves every file once as version v (0 or 1); `saved` counts each file.
    void save(int v, std::atomic<long>& saved) {
        MemoryConsole console;
        ChannelConfig channel;
        setChannelDefaults(channel, 0);
        channel.fir1CoefFile = v ? "a-much-longer-coefficient-file-name" : "short";
        channel.sampleRate = v ? 12.5e6 : 1e6;
        if (saveChannelFile(console, channel, base(), 0) != 0) std::abort();
        ++saved;
        CommonConfig common;
        setCommonDefaults(common);
        common.boardPort = v ? 0 : 888;
        if (saveCommonFile(console, common, base()) != 0) std::abort();
        ++saved;
        if (!replaceFileAtomically(base() + ".r0", registerText(v))) std::abort();
        ++saved;
        if (!replaceFileAtomically(base() + ".bat", batchText(v))) std::abort();
        ++saved;
        AtomicTextFile capture(dir_ + "/data.imp");
        if (!capture.open()) std::abort();
        for (int line = 0; line < 200 + 100 * v; ++line)
            std::fprintf(capture.stream(), "%12.10lg %12.10lg\n", double(line * (v + 1)),
                         -1.0 * line);
        if (!capture.commit()) std::abort();
        ++saved;
    }

    // The name and both versions of every file.
    std::map<std::string, std::array<std::string, 2>> versions() {
        TempDir scratch;
        SavedFiles other(scratch.path());
        std::atomic<long> ignored{0};
        std::map<std::string, std::array<std::string, 2>> out;
        for (int v = 0; v < 2; ++v) {
            other.save(v, ignored);
            for (const auto& entry : fs::directory_iterator(scratch.path()))
                out[entry.path().filename().string()][v] = TempDir::readFile(entry.path().string());
        }
        return out;
    }

  private:
    std::string base() const { return dir_ + "/set"; }
    static std::string registerText(int v) {
        ChannelRegisterImage image;
        for (std::size_t k = 0; k < image.registers.size(); ++k)
            image.registers[k] = static_cast<std::uint32_t>(k * (v ? 0x01010101u : 3u));
        return formatChannelRegisterFile(image, 0, v ? 1 : 0);
    }
    static std::string batchText(int v) {
        std::string text;
        for (int line = 0; line < 300 + 50 * v; ++line)
            text +=
                "W F8" + std::to_string(line % 42) + " " + std::to_string(line * (v + 7)) + "\n";
        return text;
    }

    std::string dir_;
};

// Temporaries are hidden or carry a suffix after the real name: never a
// name the program opens.
bool isTemporaryName(const std::string& name, const std::set<std::string>& real) {
    if (name.starts_with(".qrx-save-")) return true;
    for (const auto& r : real)
        if (name.size() == r.size() + 7 && name.starts_with(r + ".")) return true;
    return false;
}

// Under /dev/shm when there is one: the saves sync their data, which on a
// disk would make a thousand of them take long.
class MemoryDir {
  public:
    MemoryDir() {
        const fs::path base =
            fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "qrx-kill-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~MemoryDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string path() const { return path_; }

  private:
    std::string path_;
};

TEST(SaveSurvival, KilledAtRandomMomentsDuringAThousandSavesEveryFileIsOldOrNew) {
    MemoryDir dir;
    SavedFiles files(dir.path());
    const auto versions = files.versions();
    std::set<std::string> names;
    for (const auto& [name, v] : versions) names.insert(name);
    ASSERT_EQ(names.size(), 5u);  // set.0, set.top, set.r0, set.bat and data.imp

    // A counter the saving child shares with this process.
    void* shared = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* saved = new (shared) std::atomic<long>(0);
    {
        std::atomic<long> first{0};
        files.save(0, first);
    }

    std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
    int kills = 0;
    while (saved->load() < 1000) {
        const long target = saved->load() + std::uniform_int_distribution<long>(1, 12)(random);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int v = 1;; v ^= 1) files.save(v, *saved);
        }
        // Wait for the child to get going, then let it run a random number
        // of spins into its next save before the kill.
        while (saved->load() < target) {
            int status;
            ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the saving process ended";
        }
        for (volatile int spin = std::uniform_int_distribution<int>(0, 200000)(random); spin > 0;)
            spin = spin - 1;
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ++kills;

        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            const auto known = versions.find(name);
            if (known == versions.end()) {
                EXPECT_TRUE(isTemporaryName(name, names)) << "unexpected file " << name;
                continue;
            }
            const std::string content = TempDir::readFile(entry.path().string());
            EXPECT_TRUE(content == known->second[0] || content == known->second[1])
                << name << " is neither version after kill " << kills << " (" << content.size()
                << " bytes)";
        }
        if (HasFailure()) break;
    }

    // The next save, in a process of its own, leaves no temporaries behind.
    std::atomic<long> last{0};
    files.save(0, last);
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(names.count(entry.path().filename().string()))
            << "left behind: " << entry.path().filename();
    ::munmap(shared, sizeof(std::atomic<long>));
}

}  // namespace
}  // namespace qrx
