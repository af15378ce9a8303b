// The files the simulated board writes on request from the command line,
// checked on the real program.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/line_mode_run.h"
#include "sim/vcd_reader.h"

namespace qrx {
namespace {

class SimFiles : public EndToEndLineMode {
  protected:
    // The simulated chip on a 1 MHz clock: what these tests look at does not
    // need more clocks, and an unoptimised build simulates them slowly.
    void SetUp() override {
        EndToEndLineMode::SetUp();
        signalFile("");
    }
    void signalFile(const std::string& boardLines) {
        std::ofstream(dir_ / "qrx-sim.ini") << "[BOARD]\noscillator 1e6\n" << boardLines;
    }

    // A new set of the defaults, saved and computed: rx.top, rx.0-3 and the
    // register value files rx.r0-.r3, rx.rtp.
    void computeDefaultSet() {
        ProgramRun r = run("--board=sim rx", "9\n\n10\n20\n");
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_FALSE(fileText("rx.rtp").empty());
    }
};

TEST_F(SimFiles, ChipDumpHoldsEveryValueProgrammingWrote) {
    computeDefaultSet();
    ProgramRun r = run("--board=sim --sim-dump=chip.txt program rx", "");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dump = fileText("chip.txt");
    ASSERT_FALSE(dump.empty());
    // Every register value file line (strobes hold nothing and are written 0)
    // is what the chip holds at that address afterwards.
    for (const char* name : {"rx.rtp", "rx.r0", "rx.r1", "rx.r2", "rx.r3"}) {
        std::istringstream lines(fileText(name));
        std::string line;
        int count = 0;
        while (std::getline(lines, line)) {
            EXPECT_NE(dump.find(line + "\n"), std::string::npos) << name << ": " << line;
            ++count;
        }
        EXPECT_GT(count, 40) << name;
    }
}

TEST_F(SimFiles, ChipDumpThatCannotBeWrittenFailsTheRun) {
    ProgramRun r = run("--board=sim --sim-dump=no-such-dir/chip.txt", "20\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("qrx-eval: cannot write the chip dump: no-such-dir/chip.txt"),
              std::string::npos)
        << r.err;
}

// Test menu (15), item 8: peek board register 19, the input pins.
constexpr char kPeekPins[] = "15\n8\n19\n\n0\n20\n";

TEST_F(SimFiles, SyncInPulsedFromTheSignalFileShowsInRegister19) {
    struct Case {
        const char* board;
        const char* pins;
    };
    // RSTb and ENIA-D are high; SyncI (bit 6) high through a long pulse.
    const Case cases[] = {
        {"", "Data = 0xF80"},
        {"synci at 0 100000000\n", "Data = 0xFC0"},
    };
    for (const Case& c : cases) {
        signalFile(c.board);
        ProgramRun r = run("--board=sim", kPeekPins);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.pins), std::string::npos) << c.board << r.out;
    }
}

// Test menu item 5 pokes a chip register: the pin test word of 0xF800.
std::string poke(const char* address, const char* value) {
    return std::string("5\n") + address + "\n" + value + "\n";
}

TEST_F(SimFiles, PinRecordShowsWhatThePinTestWordsForce) {
    const std::string script =
        "15\n" + poke("0xF800", "0x02010000") + poke("0xF800", "0x00210000") + "0\n20\n";
    ProgramRun r = run("--board=sim --sim-vcd=pins.vcd", script);
    ASSERT_EQ(r.status, 0) << r.err;
    const sim::testing::VcdRecord vcd = sim::testing::readVcd(fileText("pins.vcd"));
    ASSERT_TRUE(vcd.headerEnded);
    EXPECT_EQ(vcd.timescale, "1ps");
    for (const char* pin : {"SERCLK", "SYNCA", "SD1D", "SD2D", "Intrpt", "SyncO", "RSTb", "SyncI"})
        EXPECT_EQ(vcd.widths.count(pin), 1u) << pin;
    EXPECT_EQ(vcd.widths.at("TP5_DACI"), 16u);
    // SYNCD high by the first word, then SD1D alone by the second.
    const auto& syncD = vcd.changes.at("SYNCD");
    const auto& sd1D = vcd.changes.at("SD1D");
    ASSERT_EQ(syncD.size(), 3u);
    ASSERT_EQ(sd1D.size(), 2u);
    EXPECT_EQ(syncD[1].second, "1");
    EXPECT_EQ(syncD[2].second, "0");
    EXPECT_EQ(sd1D[1].second, "1");
    EXPECT_EQ(syncD[2].first, sd1D[1].first);
    EXPECT_LT(syncD[1].first, sd1D[1].first);

    // GTKWave's own reader takes the file: converted to its FST format and back.
    std::string tools = "cd '" + dir_.string() +
                        "' && vcd2fst pins.vcd pins.fst > /dev/null 2>&1 && "
                        "fst2vcd pins.fst > back.vcd 2> /dev/null";
    ASSERT_EQ(std::system(tools.c_str()), 0);
    const sim::testing::VcdRecord back = sim::testing::readVcd(fileText("back.vcd"));
    EXPECT_EQ(back.changes.at("SYNCD").back().second, "0");
    EXPECT_EQ(back.changes.at("SD1D").back().second, "1");
}

TEST_F(SimFiles, PinRecordEndsAtItsLimits) {
    struct Case {
        const char* options;
        const char* limit;
    };
    // SERCLK runs at half the clock (0xF803 = 2): a change every clock.
    const std::string script = "15\n" + poke("0xF803", "2") + poke("0xF803", "2") + "0\n20\n";
    const Case cases[] = {
        {"--sim-vcd-duration=2us", "duration"},
        {"--sim-vcd-size=8k", "size"},
    };
    for (const Case& c : cases) {
        // Real time: the record fills while the program waits at its menus.
        ProgramRun r =
            run(std::string("--board=sim --sim-time=real --sim-vcd=pins.vcd ") + c.options, script);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.err.find(std::string("qrx-eval: the pin record pins.vcd ended early at its ") +
                             c.limit + " limit"),
                  std::string::npos)
            << r.err;
        const std::string text = fileText("pins.vcd");
        const sim::testing::VcdRecord vcd = sim::testing::readVcd(text);
        ASSERT_FALSE(vcd.times.empty()) << c.options;
        EXPECT_EQ(vcd.comments.back(),
                  std::string("the record ends here: its ") + c.limit + " limit");
        if (std::string(c.limit) == "duration") {
            EXPECT_EQ(vcd.times.back(), 2000000u);  // 2 clocks at 1 MHz
        } else {
            EXPECT_LE(text.size(), 8192u + 100u);
            EXPECT_GT(text.size(), 8192u - 100u);
        }
    }
}

}  // namespace
}  // namespace qrx
