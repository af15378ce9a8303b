// Register value files belong to one configuration: a compute that cannot
// read a file the set names replaces nothing, the files a set names are found
// beside it, and nothing programs files computed from another configuration
// (another copy of the program, a changed coefficient file) without a word.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <array>
#include <chrono>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "app/line_mode_run.h"
#include "app/text_lines.h"

namespace qrx {
namespace {

constexpr const char* kNoBoard = "--board=sim --sim-fault=no-board ";
constexpr const char* kBoardError = "[Port write error";

class RegisterFilesOfOneConfiguration : public EndToEndLineMode {
  protected:
    std::string read(const std::string& name) const { return fileText(name); }
    void write(const std::string& name, const std::string& text) const {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // The defaults saved by the program as `path` (may lie in a folder).
    void saveDefaults(const std::string& path) {
        fs::create_directories((dir_ / path).parent_path());
        ProgramRun r = run("--board=sim", "9\n" + path + "\n20\n");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(read(path + ".top").empty());
    }
    // Channel `channel`'s FIR1 reads coefficient file `name` (value lines 18, 21).
    void useCoefficientFile(const std::string& set, int channel, const std::string& name) {
        const std::string file = set + "." + std::to_string(channel);
        std::string text = read(file);
        text = std::regex_replace(text, std::regex("\n 18 [^\n]*\n"), "\n 18 0\n");
        text = std::regex_replace(text, std::regex("\n 21 [^\n]*\n"), "\n 21 " + name + "\n");
        write(file, text);
    }
    void setNco(const std::string& set, int channel, const std::string& hz) {
        const std::string file = set + "." + std::to_string(channel);
        write(file, std::regex_replace(read(file), std::regex("\n 11 [^\n]*\n"),
                                       "\n 11 " + hz + "\n"));
    }
    std::string registerFiles(const std::string& set) const {
        std::string all;
        for (const char* ext : {".r0", ".r1", ".r2", ".r3", ".rtp", ".sta"})
            all += read(set + ext) + "\n--\n";
        return all;
    }
    // Runs with the folder `sub` of the test's folder as the start folder.
    ProgramRun runFrom(const std::string& sub, const std::string& args,
                       const std::string& input) {
        const fs::path here = dir_;
        dir_ = here / sub;
        ProgramRun r = run(args, input);
        dir_ = here;
        return r;
    }
};

TEST_F(RegisterFilesOfOneConfiguration, FilesASetNamesAreFoundBesideItThenInTheStartFolder) {
    saveDefaults("job/myjob");
    useCoefficientFile("job/myjob", 3, "lowpass");
    write("job/lowpass.imp", std::string(kImpHeader) + "0.25\n0.5\n0.25\n");
    fs::create_directories(dir_ / "other");
    ProgramRun r = runFrom("other", "--board=sim compute ../job/myjob", "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The taps 0.25 0.5 0.25 as the chip's words.
    EXPECT_TRUE(contains(read("job/myjob.r3"), "3440  20000000 ")) << read("job/myjob.r3");
    EXPECT_TRUE(contains(read("job/myjob.r3"), "3441  40000000 "));
    // The predicted response reads the same file.
    r = runFrom("other", "response ../job/myjob --channel 3", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "COULD NOT OPEN")) << r.err;

    // A file beside the start folder still serves a set that names it (old layouts).
    fs::rename(dir_ / "job/lowpass.imp", dir_ / "other/lowpass.imp");
    write("other/lowpass.imp", std::string(kImpHeader) + "0.5\n0.5\n");
    r = runFrom("other", "--board=sim compute ../job/myjob", "");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(contains(read("job/myjob.r3"), "3440  40000000 ")) << read("job/myjob.r3");
}

TEST_F(RegisterFilesOfOneConfiguration, AComputeThatCannotReadAFileReplacesNothing) {
    saveDefaults("job/myjob");
    write("job/lowpass.imp", std::string(kImpHeader) + "0.25\n0.5\n0.25\n");
    useCoefficientFile("job/myjob", 3, "lowpass");
    ProgramRun r = run("--board=sim compute job/myjob", "");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string before = registerFiles("job/myjob");

    struct Case {
        const char* what;
        std::string args;
        std::string input;
        const char* saysSo;
    };
    useCoefficientFile("job/myjob", 3, "missing");
    const Case cases[] = {
        {"subcommand", "--board=sim compute job/myjob", "",
         "Nothing was replaced: job/myjob.r0 to .r3, .rtp and .sta are as they were"},
        // Compute in the menus (the message waits for a key).
        {"menu", "--board=sim job/myjob", "10\n\n20\n",
         "Not computed: the files of job/myjob are as they were"},
    };
    for (const Case& c : cases) {
        r = run(c.args, c.input);
        EXPECT_TRUE(contains(r.out + r.err, "COULD NOT OPEN FILE missing.imp")) << c.what;
        EXPECT_TRUE(contains(r.out + r.err, c.saysSo)) << c.what << r.out;
        EXPECT_EQ(registerFiles("job/myjob"), before) << c.what;
    }
    EXPECT_EQ(run(cases[0].args, "").status, 1);
}

// `program` and Program Eval Board compare what the files hold with what the
// set computes to; file times do not decide.
TEST_F(RegisterFilesOfOneConfiguration, FilesFromAnotherConfigurationAreNotProgrammedUnasked) {
    saveDefaults("st");
    saveDefaults("other");
    setNco("other", 0, "2000");
    write("taps.imp", std::string(kImpHeader) + "0.5\n0.5\n");
    useCoefficientFile("st", 1, "taps");
    ASSERT_EQ(run("--board=sim compute st", "").status, 0);
    ASSERT_EQ(run("--board=sim compute other", "").status, 0);
    ProgramRun r = run(std::string(kNoBoard) + "program st", "");
    EXPECT_TRUE(contains(r.err, kBoardError)) << r.err;

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    auto restore = [&] {
        for (const char* ext : {".r0", ".r1", ".r2", ".r3", ".rtp"})
            fs::copy_file(dir_ / ("other" + std::string(ext)), dir_ / ("st" + std::string(ext)),
                          fs::copy_options::overwrite_existing);
    };
    const Case cases[] = {
        // Another copy computed its own NCO into the files, after the set was saved.
        {"another configuration's files", restore},
        {"a coefficient file changed", [&] { write("taps.imp", std::string(kImpHeader) + "0.25\n0.75\n"); }},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(run("--board=sim compute st", "").status, 0) << c.what;
        c.change();
        r = run(std::string(kNoBoard) + "program st", "");
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_TRUE(contains(r.err, "were not computed from the set as it is stored")) << c.what
                                                                                      << r.err;
        EXPECT_FALSE(contains(r.err, kBoardError)) << c.what;
        r = run(std::string(kNoBoard) + "--stale-ok program st", "");
        EXPECT_TRUE(contains(r.err, kBoardError)) << c.what << r.err;

        // The menus ask; Esc programs nothing.
        r = run(std::string(kNoBoard) + "st", "12\n<esc>\n20\n");
        EXPECT_TRUE(contains(r.out, "were not computed from the configuration now set up"))
            << c.what << r.out;
        EXPECT_FALSE(contains(r.err, kBoardError)) << c.what;
    }
}

TEST_F(RegisterFilesOfOneConfiguration, MissingFilesAreOfferedToBeComputed) {
    saveDefaults("nf");
    // Esc: nothing is programmed or written.
    ProgramRun r = run(std::string(kNoBoard) + "nf", "12\n<esc>\n20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "nf has no register value files yet.")) << r.out;
    EXPECT_FALSE(contains(r.out, "COULD NOT OPEN FILE")) << r.out;
    EXPECT_FALSE(contains(r.err, kBoardError)) << r.err;
    EXPECT_TRUE(read("nf.rtp").empty());
    // Enter computes them, then programs: the missing board is a failed
    // operation, so the run ends with status 1.
    r = run(std::string(kNoBoard) + "nf", "12\n\n\n20\n");
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(read("nf.rtp").empty());
    EXPECT_TRUE(contains(r.err, kBoardError)) << r.err;

    // The subcommand refuses and says what to run.
    fs::remove(dir_ / "nf.rtp");
    r = run(std::string(kNoBoard) + "program nf", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "nf has no register value files; run \"qrx-eval compute nf\""))
        << r.err;
    EXPECT_FALSE(contains(r.err, kBoardError)) << r.err;
}

// Commands that finish without a picture say on the status row what they did.
TEST_F(RegisterFilesOfOneConfiguration, LoadProgramAndCaptureSayWhatTheyDid) {
    saveDefaults("sr");
    ASSERT_EQ(run("--board=sim compute sr", "").status, 0);
    // A slow clock keeps the simulated chip's work small.
    write("qrx-sim.ini", "[board]\noscillator 1000000\n");
    // Load sr, Program Eval Board, then a capture of 512 samples of output D.
    ProgramRun r = run("--board=sim --sim-time=virtual", "8\nsr.top\n12\n11\n2\n512\n1\n0\n20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string set = (dir_ / "sr").string();  // as the file chooser gives it
    for (const std::string& said : {"Loaded " + set + ".top and .0 to .3",
                                    "Programmed " + set + " over LPT 1 (0x378)",
                                    std::string("Wrote data.imp: 512 sample groups of 1 output")})
        EXPECT_TRUE(contains(r.out, said)) << said << "\n" << r.out;
    EXPECT_FALSE(read("data.imp").empty());
}

// Set files written by other tools: the first line of each file that leaves
// the layout is named, once per file, at start, on Load Configuration File
// and by the subcommands alike.
TEST_F(RegisterFilesOfOneConfiguration, SetFilesOutOfTheLayoutAreNamedOncePerFile) {
    saveDefaults("t");
    std::string zero = read("t.0");
    zero = std::regex_replace(zero, std::regex("\n  1 [^\n]*\n"), "\n  1 65,000,000\n");
    zero = std::regex_replace(zero, std::regex("\n 14 ([^\n]*)\n"), "\n 14 $1 more\n");
    write("t.0", zero);
    write("t.2", std::regex_replace(read("t.2"), std::regex("\n 17 [^\n]*\n"), "\n17\timport1\n"));
    struct Case {
        const char* args;
        const char* input;  // a line for each warning box in the menus
    };
    const Case cases[] = {
        {"--board=sim compute t", ""},
        {"--board=sim t", "\n\n20\n"},
        {"--board=sim", "8\nt.top\n\n\n20\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const ProgramRun r = run(c.args, c.input);
        EXPECT_NE(r.status, 1) << r.err;
        EXPECT_TRUE(contains(r.err, "t.0, line 4: \"  1 65,000,000\" has text after its value 65 "
                                    "(\",000,000\"), which is not read"))
            << r.err;
        EXPECT_TRUE(contains(r.err, "t.2, line 20: \"17\timport1\" has a tab where the layout "
                                    "has a space"))
            << r.err;
        // Once per file, and only for the files out of the layout.
        EXPECT_EQ(r.err.find("t.0, line"), r.err.rfind("t.0, line")) << r.err;
        for (const char* clean : {"t.1, line", "t.3, line", "t.top, line"})
            EXPECT_FALSE(contains(r.err, clean)) << r.err;
    }
}

// A copy of the program at its main menu on a set, until its input ends: the
// test holds the other end of its input pipe.
class RunningCopy {
  public:
    RunningCopy(const fs::path& dir, const std::string& set) {
        int input[2];
        if (::pipe(input) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::chdir(dir.c_str()) != 0) ::_exit(126);
            ::dup2(input[0], 0);
            ::close(input[0]);
            ::close(input[1]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::execl(QRX_BINARY, QRX_BINARY, "--board=sim", "--sim-time=virtual", set.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        input_ = input[1];
    }
    ~RunningCopy() { end(); }
    pid_t pid() const { return pid_; }
    // Ends its input; its exit status.
    int end() {
        if (pid_ <= 0) return -1;
        ::close(input_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
};

// Two copies on one set: the second is told at start which process has the
// set open; its Compute and Save ask first, the compute subcommand refuses
// unless --force; once the first copy has ended, nobody is asked.
TEST_F(RegisterFilesOfOneConfiguration, ASetOpenInAnotherCopyIsNotReplacedUnasked) {
    saveDefaults("s");
    ASSERT_EQ(run("--board=sim compute s", "").status, 0);
    RunningCopy first(dir_, "s");
    ASSERT_GT(first.pid(), 0);
    const std::string pid = std::to_string(first.pid());
    // The lock file names its holder once the copy has loaded the set.
    for (int i = 0; i < 1000 && read(".s.lock") != pid + "\n"; ++i) ::usleep(10000);
    ASSERT_EQ(read(".s.lock"), pid + "\n");
    const std::string inUse = "s is open in another copy (process " + pid + ")";

    // A compute would change the register files from here on.
    setNco("s", 0, "1000000");
    const std::string computedBefore = registerFiles("s");

    ProgramRun r = run("--board=sim compute s", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, inUse + "; nothing was replaced (--force computes all the same)"))
        << r.err;
    EXPECT_EQ(registerFiles("s"), computedBefore);

    // The menus: told at start; Compute asked until y or n, n keeps the files.
    r = run("--board=sim s", "10\nmaybe\nn\n20\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, inUse + ": Save and Compute ask first"))
        << r.out;
    EXPECT_TRUE(contains(r.out, "Compute anyway and replace its files? (y/n)")) << r.out;
    EXPECT_TRUE(contains(r.out, "Not computed: the files of s are as they were")) << r.out;
    EXPECT_EQ(registerFiles("s"), computedBefore);
    // Save: the chooser's own question, then this one; n keeps the files.
    const std::string savedBefore = read("s.0");
    r = run("--board=sim s", "9\n\ny\nn\n20\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "Save anyway and replace its files? (y/n)")) << r.out;
    // The chooser gives the set's full path.
    EXPECT_TRUE(contains(r.out, "Not saved: the files of " + (dir_ / "s").string() +
                                    " are as they were"))
        << r.out;
    EXPECT_EQ(read("s.0"), savedBefore);
    // y computes.
    r = run("--board=sim s", "10\ny\n20\n");
    EXPECT_TRUE(contains(r.out, "Computed s.r0 to .r3, .rtp and .sta")) << r.out;
    EXPECT_NE(registerFiles("s"), computedBefore);

    // --force computes and says so.
    setNco("s", 0, "2000000");
    const std::string beforeForce = registerFiles("s");
    r = run("--board=sim --force compute s", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, inUse + "; computing all the same (--force)")) << r.err;
    EXPECT_NE(registerFiles("s"), beforeForce);

    // The first copy gone (as after a crash: the system let go of its lock),
    // nobody is asked.
    EXPECT_EQ(first.end(), 2);  // its input ended
    setNco("s", 0, "3000000");
    const std::string beforeFree = registerFiles("s");
    r = run("--board=sim compute s", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(contains(r.err, "open in another copy")) << r.err;
    EXPECT_NE(registerFiles("s"), beforeFree);
    r = run("--board=sim s", "10\n20\n");
    EXPECT_FALSE(contains(r.out, "another copy")) << r.out;
    EXPECT_TRUE(contains(r.out, "Computed s.r0")) << r.out;
}

// A compute killed at any moment leaves each file it writes as it was or as an
// uninterrupted compute writes it: never a report cut off after one of its
// sections, nor a register file from halfway.
TEST_F(RegisterFilesOfOneConfiguration, AComputeKilledAtAnyMomentLeavesEachFileOldOrNew) {
    const std::array<const char*, 6> kinds = {".r0", ".r1", ".r2", ".r3", ".rtp", ".sta"};
    auto filesOf = [&] {
        std::map<std::string, std::string> files;
        for (const char* ext : kinds) files[ext] = read(std::string("st") + ext);
        return files;
    };
    saveDefaults("st");
    ASSERT_EQ(run("--board=sim compute st", "").status, 0);
    const auto before = filesOf();
    setNco("st", 0, "1000000");
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(run("--board=sim compute st", "").status, 0);
    const auto whole = std::chrono::steady_clock::now() - started;
    const auto after = filesOf();
    ASSERT_NE(before.at(".r0"), after.at(".r0"));

    std::mt19937 random(static_cast<unsigned>(::testing::UnitTest::GetInstance()->random_seed()));
    std::uniform_int_distribution<long> moment(
        0, std::chrono::duration_cast<std::chrono::microseconds>(whole).count());
    const std::array<int, 4> signals = {SIGKILL, SIGINT, SIGHUP, SIGTERM};
    for (int round = 0; round < 24; ++round) {
        for (const char* ext : kinds) write(std::string("st") + ext, before.at(ext));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::chdir(dir_.c_str()) != 0) ::_exit(126);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(QRX_BINARY, QRX_BINARY, "--board=sim", "--sim-time=virtual", "compute", "st",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        const int signal = signals[round % signals.size()];
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        for (const char* ext : kinds) {
            const std::string now = read(std::string("st") + ext);
            EXPECT_TRUE(now == before.at(ext) || now == after.at(ext))
                << "st" << ext << " after signal " << signal << " in round " << round << ": "
                << now.size() << " bytes (old " << before.at(ext).size() << ", new "
                << after.at(ext).size() << ")";
        }
    }
}

}  // namespace
}  // namespace qrx
