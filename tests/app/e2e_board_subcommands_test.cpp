// capture, sweep and measure on the simulated board, run as a script would
// run them: what they write on success, and that a failure writes nothing
// and says so with exit status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/line_mode_run.h"
#include "app/text_lines.h"

namespace qrx {
namespace {

// The value lines of an .imp file (those not starting with '%').
std::vector<std::vector<double>> valueRows(const std::string& text) {
    std::vector<std::vector<double>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '%') continue;
        std::istringstream fields(line);
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

class BoardSubcommands : public EndToEndLineMode {
  protected:
    // A slow clock keeps the simulated chip's work small; virtual time keeps
    // the waits free.
    static constexpr const char* kSim = "--board=sim --sim-time=virtual ";

    void SetUp() override {
        EndToEndLineMode::SetUp();
        std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 1000000\n";
    }
    // A set of the defaults saved by the program, its register files computed.
    void makeSet(const std::string& name, bool compute = true) {
        ProgramRun r = run(kSim, "9\n" + name + "\n20\n");
        ASSERT_EQ(r.status, 0) << r.err;
        if (!compute) return;
        r = run(std::string(kSim) + "compute " + name, "");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    bool exists(const std::string& name) const { return fs::exists(dir_ / name); }
};

TEST_F(BoardSubcommands, EachWritesItsFilesWhole) {
    makeSet("s");
    struct Case {
        std::string args;
        std::vector<std::string> files;
        std::function<void(const ProgramRun&)> check;
    };
    const Case cases[] = {
        {"capture s --groups 64",
         {"data.imp"},
         [this](const ProgramRun&) {
             const std::string text = fileText("data.imp");
             EXPECT_TRUE(contains(text, "capture mode: channel D, ")) << text;
             EXPECT_TRUE(contains(text, "set: s\n")) << text;
             const auto rows = valueRows(text);
             ASSERT_EQ(rows.size(), 64u);
             bool signal = false;
             for (const auto& row : rows) {
                 ASSERT_EQ(row.size(), 2u);
                 signal |= row[0] != 0 || row[1] != 0;
             }
             EXPECT_TRUE(signal) << "only zeros captured";
         }},
        {"capture s --groups=16 -o mine.imp",
         {"mine.imp"},
         [this](const ProgramRun&) {
             EXPECT_EQ(valueRows(fileText("mine.imp")).size(), 16u);
             EXPECT_FALSE(exists("data.imp"));
         }},
        {"sweep s --start 0 --stop 50k --step 10kHz",
         {"sweep.imp", "sweep.png"},
         [this](const ProgramRun&) {
             std::vector<double> frequencies;
             for (const auto& row : valueRows(fileText("sweep.imp"))) {
                 ASSERT_EQ(row.size(), 2u);
                 frequencies.push_back(row[0]);
             }
             EXPECT_EQ(frequencies, (std::vector<double>{0, 10000, 20000, 30000, 40000, 50000}));
             EXPECT_EQ(fileText("sweep.png").substr(1, 3), "PNG");
         }},
        {"measure s --frames 2 --json",
         {},
         [](const ProgramRun& r) {
             ASSERT_FALSE(r.out.empty());
             EXPECT_EQ(r.out.front(), '{');
             EXPECT_EQ(r.out.substr(r.out.size() - 2), "}\n");
             EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
             EXPECT_TRUE(contains(r.out, "\"output\":\"Output D\"")) << r.out;
             // A frame with samples has a peak to measure.
             EXPECT_FALSE(contains(r.out, "\"peak_level_dbfs\":null")) << r.out;
             EXPECT_TRUE(contains(r.out, "\"snr_db\":")) << r.out;
         }},
        {"measure s --frames 1 --output a --save",
         {"output.dat", "spectrum.dat", "measurements.txt"},
         [this](const ProgramRun& r) {
             EXPECT_TRUE(contains(r.out, "Output             Output A\n")) << r.out;
             EXPECT_TRUE(contains(r.out, "Peak level")) << r.out;
             EXPECT_TRUE(contains(fileText("measurements.txt"), "Output             Output A"));
             EXPECT_EQ(valueRows(fileText("output.dat")).size(), 256u);
         }},
    };
    for (const Case& c : cases) {
        for (const char* name : {"data.imp", "mine.imp", "sweep.imp", "sweep.png", "output.dat",
                                 "spectrum.dat", "measurements.txt"})
            fs::remove(dir_ / name);
        ProgramRun r = run(kSim + c.args, "");
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.err;
        for (const std::string& file : c.files) EXPECT_TRUE(exists(file)) << c.args << ": " << file;
        c.check(r);
    }
}

TEST_F(BoardSubcommands, FailuresWriteNothingAndEndWithStatusOne) {
    makeSet("s");
    makeSet("uncomputed", false);
    makeSet("stale");
    {
        // The set changed after its register files were computed: channel
        // 0's NCO (value line 11).
        std::string text = fileText("stale.0");
        const auto at = text.find("\n 11 ");
        ASSERT_NE(at, std::string::npos);
        text.replace(at, text.find('\n', at + 1) - at, "\n 11 2000");
        std::ofstream(dir_ / "stale.0", std::ios::trunc) << text;
    }
    struct Case {
        std::string args;
        int status;
        std::string inErr;
    };
    const std::vector<std::string> commands = {"capture", "sweep --stop 20k", "measure --save"};
    std::vector<Case> cases;
    for (const std::string& command : commands) {
        cases.push_back({command + " uncomputed", 1, "has no register value files"});
        cases.push_back({command + " stale", 1, "were not computed from the set as it is stored"});
        cases.push_back({command + " nosuchset", 1, "cannot read nosuchset.top"});
        cases.push_back({"--sim-fault=no-board " + command + " s", 1, "[Port write error"});
        cases.push_back({command + " s --frobnicate", 2, "option --frobnicate"});
        cases.push_back({command, 2, "takes exactly one SET"});
    }
    for (const Case& c : cases) {
        ProgramRun r = run(kSim + c.args, "");
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.inErr)) << c.args << "\n" << r.err;
        for (const char* name : {"data.imp", "sweep.imp", "sweep.png", "output.dat",
                                 "spectrum.dat", "measurements.txt"})
            EXPECT_FALSE(exists(name)) << c.args << " wrote " << name;
    }
    // Stale files are taken when asked for.
    ProgramRun r = run(std::string(kSim) + "capture --stale-ok stale --groups 8", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valueRows(fileText("data.imp")).size(), 8u);
}

// A line-mode run tells its caller that a step failed, also when the script
// went on to Exit; the message is on stderr.
TEST_F(BoardSubcommands, LineModeRunsWithAFailedStepEndWithStatusOne) {
    makeSet("s");
    makeSet("partial", false);
    fs::remove(dir_ / "partial.1");
    struct Case {
        std::string args, input;
        int status;
        std::string inErr;
    };
    const Case cases[] = {
        // A set with a file missing: its message asks for a key, then Exit.
        {"partial", "\n20\n", 1, "COULD NOT OPEN FILE partial.1--LOADING DEFAULTS\n"},
        // A board that does not answer; its error boxes take the lines.
        {"--sim-fault=no-board s", "12\n\n\n\n\n\n\n\n20\n", 1, "[Port write error"},
        // The same steps succeeding: unchanged.
        {"s", "12\n20\n", 0, ""},
    };
    for (const Case& c : cases) {
        ProgramRun r = run(kSim + c.args, c.input);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.inErr)) << c.args << "\n" << r.err;
        if (c.status == 1) {
            EXPECT_TRUE(contains(r.err, "failed (messages above)")) << r.err;
        }
    }
}

}  // namespace
}  // namespace qrx
