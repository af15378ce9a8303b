// What an operator keeps and gets, end to end on the real program in line
// mode: settings that survive a save, a load that cannot lose them, register
// files that say what was entered, and the warnings and exit statuses that
// tell when they do not.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/line_mode_run.h"
#include "app/text_lines.h"

namespace qrx {
namespace {

// Value line `number` of a configuration file (three header lines first).
std::string valueLine(const std::string& text, int number) {
    auto all = lines(text);
    return number + 2 < static_cast<int>(all.size()) ? all[number + 2] : std::string();
}

std::string withValueLine(const std::string& text, int number, const std::string& value) {
    auto all = lines(text);
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%3i ", number);
    all[number + 2] = prefix + value;
    std::string out;
    for (const auto& line : all) out += line + "\n";
    return out;
}

class SettingsAndResults : public EndToEndLineMode {
  protected:
    std::string read(const std::string& name) const { return fileText(name); }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(dir_ / name, std::ios::binary) << text;
    }
    // A set of the defaults saved by the program itself.
    void saveDefaults(const std::string& name) {
        ProgramRun r = run("--board=sim", "9\n" + name + "\n20\n");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(read(name + ".top").empty());
    }
    // Changes value lines of a stored file of the run's folder.
    void setValueLines(const std::string& file,
                       const std::vector<std::pair<int, std::string>>& values) {
        std::string text = read(file);
        for (const auto& [number, value] : values) text = withValueLine(text, number, value);
        write(file, text);
    }
};

TEST_F(SettingsAndResults, RealsReadBackExactlyAndDefaultsAreWrittenAsBefore) {
    // Channel 0: NCO (data path item 8) and resampler rate (item 21).
    ProgramRun r = run("--board=sim", "3\n1\n8\n1234567.891\n21\n300000.75\n0\n0\n9\nexact\n20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valueLine(read("exact.0"), 11), " 11 1234567.891");
    EXPECT_EQ(valueLine(read("exact.0"), 28), " 28 300000.75");

    // Loaded and saved again, nothing is lost.
    r = run("--board=sim exact", "9\nagain\n20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read("again.0"), read("exact.0"));

    // Values that six digits hold are written as they always were.
    saveDefaults("plain");
    std::ifstream reference(std::string(QRX_TEST_DATA_DIR) + "/config/default.top",
                            std::ios::binary);
    EXPECT_EQ(read("plain.top"), std::string((std::istreambuf_iterator<char>(reference)), {}));
}

TEST_F(SettingsAndResults, LoadingAFileThatIsNoSetKeepsTheCurrentOne) {
    write("lowpass15.imp", std::string(kImpHeader) + "0.5\n0.5\n");
    // NCO of channel 0 set, then Load of a coefficient file, then Save under
    // the offered name.
    ProgramRun r = run("--board=sim", "3\n1\n8\n1000\n0\n0\n8\nlowpass15.imp\n\n9\n\n20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err, "[Not a Configuration Set] None of the files ")) << r.err;
    EXPECT_TRUE(contains(r.err, "lowpass15.top, .0, .1, .2, .3 exists.")) << r.err;
    EXPECT_FALSE(contains(r.out, "COULD NOT OPEN FILE")) << r.out;
    EXPECT_EQ(valueLine(read("default.0"), 11), " 11 1000");
    EXPECT_TRUE(read("lowpass15.top").empty());
}

TEST_F(SettingsAndResults, MirroredMagnitudesWithMixedSignsAreStoredInFull) {
    saveDefaults("sym");
    write("taps.imp", std::string(kImpHeader) + "0.1\n0.3\n-0.3\n0.1\n");
    setValueLines("sym.0", {{18, "0"}, {21, "taps"}});
    ProgramRun r = run("--board=sim compute sym", "");
    ASSERT_NE(r.status, 1) << r.err;
    const std::string registers = read("sym.r0");
    for (const char* word :
         {"0440  0CCCCC00 ", "0441  26666400 ", "0442  D9999800 ", "0443  0CCCCC00 "})
        EXPECT_TRUE(contains(registers, word)) << word;
}

TEST_F(SettingsAndResults, CoefficientFilesThatAreNotWhatTheySeemAreReported) {
    struct Case {
        const char* name;
        std::string text;
        std::string warning;
    };
    const Case cases[] = {
        {"empty", "", "empty.imp: no taps after the 7 header lines"},
        {"headerless", "0.1\n0.2\n0.3\n0.4\n0.5\n0.6\n0.7\n0.8\n",
         "headerless.imp: header line 1 reads as a number (0.1)"},
        {"eight", std::string(kImpHeader) + "h8\n0.5\n",
         "eight.imp: line 8 is not a number (h8); the taps end before it"},
    };
    saveDefaults("coef");
    for (const Case& c : cases) {
        write(std::string(c.name) + ".imp", c.text);
        setValueLines("coef.0", {{18, "0"}, {21, c.name}});
        ProgramRun r = run("--board=sim compute coef", "");
        EXPECT_TRUE(contains(r.err, "WARNING:  " + c.warning)) << c.name << "\n" << r.err;
        EXPECT_TRUE(contains(read("coef.sta"), "WARNING:  " + c.warning)) << c.name;
    }
}

// The board is left out (no-board): what matters is whether programming is
// tried, which the board's error then shows.
TEST_F(SettingsAndResults, StaleRegisterFilesAreNotProgrammedWithoutAsking) {
    const std::string noBoard = "--board=sim --sim-fault=no-board ";
    const std::string boardError = "[Port write error";
    saveDefaults("st");
    ProgramRun r = run("--board=sim compute st", "");
    ASSERT_EQ(r.status, 0) << r.err;
    r = run(noBoard + "program st", "");
    EXPECT_TRUE(contains(r.err, boardError)) << r.err;
    EXPECT_FALSE(contains(r.err, "not computed from the set")) << r.err;

    // The set changed after its register files were computed.
    setValueLines("st.0", {{11, "2000"}});
    r = run(noBoard + "program st", "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "register value files of st were not computed from the set"))
        << r.err;
    EXPECT_FALSE(contains(r.err, boardError)) << r.err;
    r = run(noBoard + "--stale-ok program st", "");
    EXPECT_TRUE(contains(r.err, boardError)) << r.err;
    EXPECT_FALSE(contains(r.err, "not computed from the set")) << r.err;

    // In the menus: Esc goes back without programming.
    const std::string before = read("st.r0");
    r = run(noBoard + "st", "12\n<esc>\n20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.out, "were not computed from the configuration now set up")) << r.out;
    EXPECT_FALSE(contains(r.err, boardError)) << r.err;
    EXPECT_EQ(read("st.r0"), before);
    // Enter computes first, then programs (the board's error box takes a
    // line); the board's failure makes the run end with status 1.
    r = run(noBoard + "st", "12\n\n\n20\n");
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_NE(read("st.r0"), before);
    EXPECT_TRUE(contains(r.err, boardError)) << r.err;
    // Computed from what is set up now: the next Program asks nothing.
    r = run(noBoard + "st", "12\n\n20\n");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_FALSE(contains(r.out, "were not computed")) << r.out;

    // An edit in the menus after computing counts as well; N programs the
    // files as they are.
    const std::string computed = read("st.r0");
    r = run(noBoard + "st", "3\n1\n8\n3000\n0\n0\n12\nn\n\n20\n");
    ASSERT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.out, "were not computed from the configuration now set up")) << r.out;
    EXPECT_TRUE(contains(r.err, boardError)) << r.err;
    EXPECT_EQ(read("st.r0"), computed);
}

TEST_F(SettingsAndResults, SharedOutputPinsAndAgcGainsAreWarnedOf) {
    // Copy Channel 0 to 1, then Compute; the warning box takes a line.
    ProgramRun r = run("--board=sim", "7\n0\n1\n10\n\n20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err,
                         "[Configuration Warning] WARNING:  SD1A is driven by channels 0 "
                         "and 1: their samples interleave"))
        << r.err;
    EXPECT_TRUE(contains(read("default.sta"), "WARNING:  SD2A is driven by channels 0 and 1"));

    saveDefaults("agc");
    setValueLines("agc.2", {{38, "60"}, {39, "40"}});
    r = run("--board=sim compute agc", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(contains(r.err,
                         "WARNING:  Channel 2 minimum AGC gain (60 dB) is above its "
                         "maximum (40 dB)"))
        << r.err;
}

// Run and Display's readout, per displayed output: its centre frequency and
// span at every print of the Output rows, in order.
struct ShownOutput {
    char output;
    std::vector<double> centres;
    std::vector<double> spans;
};

std::vector<ShownOutput> shownOutputs(const std::string& log) {
    std::vector<ShownOutput> shown;
    double value = 0;
    char output = 0;
    for (const std::string& line : lines(log)) {
        if (std::sscanf(line.c_str(), "  Output Output %c", &output) == 1) {
            shown.push_back({output, {}, {}});
        } else if (shown.empty()) {
            continue;
        } else if (std::sscanf(line.c_str(), "  Centre frequency %lf", &value) == 1) {
            shown.back().centres.push_back(value);
        } else if (std::sscanf(line.c_str(), "  Span %lf", &value) == 1) {
            shown.back().spans.push_back(value);
        }
    }
    return shown;
}

// Channel 0 decimates twice as much as channel 3. Run and Display starts on
// output D, steps its NCO, shows A and steps A's NCO, then shows D again.
TEST_F(SettingsAndResults, SpanAndNcoStepFollowTheDisplayedOutput) {
    const std::string script =
        "3\n1\n12\n60\n0\n0\n"                                    // channel 0 CIC decimation 60
        "10\n12\n13\n\n<right>\n\na\n\n<right>\n\nd\n\n9\n20\n";  // compute, program, run
    ProgramRun r = run("--board=sim --sim-time=virtual", script);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<ShownOutput> shown = shownOutputs(r.out);
    ASSERT_EQ(shown.size(), 3u) << r.out;
    EXPECT_EQ(std::string({shown[0].output, shown[1].output, shown[2].output}), "DAD");
    for (const ShownOutput& s : shown) {
        SCOPED_TRACE(s.output);
        ASSERT_EQ(s.spans.size(), 1u);
        ASSERT_FALSE(s.centres.empty());
    }
    // The span is the shown channel's output rate.
    EXPECT_NEAR(shown[1].spans[0], shown[0].spans[0] / 2, 0.1);
    EXPECT_EQ(shown[2].spans[0], shown[0].spans[0]);
    // A step is a fixed part of the span of the channel it goes to, and it
    // leaves the other channel's NCO where it was.
    ASSERT_GE(shown[0].centres.size(), 2u);
    ASSERT_GE(shown[1].centres.size(), 2u);
    const double stepD = shown[0].centres.back() - shown[0].centres.front();
    const double stepA = shown[1].centres.back() - shown[1].centres.front();
    EXPECT_GT(stepD, 0);
    EXPECT_NEAR(stepA, stepD / 2, 0.01);
    EXPECT_EQ(shown[1].centres.front(), shown[0].centres.front());  // the same NCO word at start
    EXPECT_EQ(shown[2].centres.front(), shown[0].centres.back());
}

TEST_F(SettingsAndResults, OutOfRangeEntriesSaturateBeforeTheBoundsApply) {
    // FIR 1 decimation of channel 0 (data path item 15), then the board port
    // (main menu 1, item 1).
    ProgramRun r = run("--board=sim", "3\n1\n15\n40000\n0\n0\n1\n1\n99999999\n0\n9\nsat\n20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valueLine(read("sat.0"), 24), " 24 16");
    EXPECT_EQ(valueLine(read("sat.top"), 51), " 51 32767");
}

TEST_F(SettingsAndResults, ComputeExitsWithThreeWhenTheReportListsAnError) {
    saveDefaults("busy");
    setValueLines("busy.1", {{15, "2"}});  // CIC decimation 2: too few engine clocks
    ProgramRun r = run("--board=sim compute busy", "");
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_TRUE(contains(read("busy.sta"), "ERROR:  Insufficient clocks"));
    EXPECT_TRUE(contains(r.err, "busy.sta lists configuration errors")) << r.err;
    for (const char* file : {"busy.r0", "busy.r1", "busy.r2", "busy.r3", "busy.rtp"})
        EXPECT_FALSE(read(file).empty()) << file;

    saveDefaults("fine");
    r = run("--board=sim compute fine", "");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(SettingsAndResults, UnitsTypedAtAPromptAreTakenAndNonsenseIsReported) {
    // Channel 0: CLKIN rate (item 1) and NCO (item 8), then an NCO entry
    // that is no number; its box takes a line.
    ProgramRun r =
        run("--board=sim", "3\n1\n1\n50 MHz\n8\n5kHz\n8\n65 MHzz\n\n0\n0\n9\nunits\n20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(valueLine(read("units.0"), 1), "  1 5e+07");
    EXPECT_EQ(valueLine(read("units.0"), 11), " 11 5000");
    EXPECT_TRUE(contains(r.err, "[Entry Not Understood] \"65 MHzz\" is not a number")) << r.err;
}

}  // namespace
}  // namespace qrx
