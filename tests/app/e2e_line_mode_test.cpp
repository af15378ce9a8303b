// Runs the real program with its input from a pipe, as a script would.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/line_mode_run.h"

namespace qrx {
namespace {

TEST_F(EndToEndLineMode, ScriptedSessionsAndTheirExitStatus) {
    struct Case {
        std::string args, input;
        int status;
        std::string inOut, inErr;
        std::string env = "";
    };
    const Case cases[] = {
        // Exit from the main menu.
        {"--board=sim", "20\n", 0, "                                   MAIN MENU\n", ""},
        // An invalid selection redraws the menu; then the script ends.
        {"--board=sim", "18\n", 2, "ENTER SELECTION:   18\n",
         "qrx-eval: input ended before Exit\n"},
        {"--board=sim", "", 2, "MAIN MENU", "qrx-eval: input ended before Exit\n"},
        // A selection past 16 bits is no selection, not Exit by its low bits.
        {"--board=sim", "65556\n", 2, "ENTER SELECTION:   65556\n",
         "qrx-eval: input ended before Exit\n"},
        {"--bogus", "", 2, "", "qrx-eval: unknown option --bogus (see qrx-eval --help)\n"},
        {"--help", "", 0, "Usage: qrx-eval [--board=hw|sim]", ""},
        {"--version", "", 0, "qrx-eval 1.21\n", ""},
        // A display that cannot be reached: no window, no program.
        {"--board=sim", "20\n", 1, "", "qrx-eval: cannot open the plot window:", "DISPLAY=:4097"},
    };
    for (const auto& c : cases) {
        ProgramRun r = run(c.args, c.input, c.env);
        EXPECT_EQ(r.status, c.status) << c.args << " / " << c.input << "\n" << r.err;
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
    }
}

// Without a display the plot window goes to a picture file, named once the
// window is first drawn (on the main menu after Run and Display), not in a
// session that draws nothing.
TEST_F(EndToEndLineMode, PicturePathNamedOnlyOnceAPlotIsDrawn) {
    const std::string note = "No display: the plot window is drawn into " +
                             (dir_ / "qrx-plot.png").string();
    ProgramRun quiet = run("--board=sim", "20\n");
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ((quiet.out + quiet.err).find("drawn into"), std::string::npos)
        << quiet.out << quiet.err;

    // A slow clock keeps the simulated chip's work small. Compute, program,
    // Run and Display for a frame, back, then Exit.
    std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 1000000\n";
    ProgramRun drawn = run("--board=sim --sim-time=virtual", "10\n\n12\n\n13\n\n\n9\n20\n");
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    const std::size_t at = drawn.out.find(note);
    ASSERT_NE(at, std::string::npos) << drawn.out;
    EXPECT_EQ(drawn.out.find(note, at + 1), std::string::npos) << "named twice";
    EXPECT_LT(drawn.out.find("MEASUREMENTS"), at) << "named before Run and Display";
    EXPECT_EQ(drawn.err.find("drawn into"), std::string::npos) << drawn.err;
    EXPECT_TRUE(fs::exists(dir_ / "qrx-plot.png"));
}

TEST_F(EndToEndLineMode, SimulatorFaultsThatCannotWorkAreRefusedAtStart) {
    // A set on USB board 0: the defaults saved by the program, with port code
    // 0 on line 51 of its .top file.
    {
        ASSERT_EQ(run("--board=sim", "9\nusb\n20\n").status, 0);
        std::string top = fileText("usb.top");
        const size_t at = top.find("\n 51 1\n");
        ASSERT_NE(at, std::string::npos) << top;
        top.replace(at, 7, "\n 51 0\n");
        std::ofstream(dir_ / "usb.top") << top;
    }
    struct Case {
        std::string args;
        int status;
        std::string inErr;
    };
    const Case cases[] = {
        {"--board=sim --sim-fault=nonsense", 2, "unknown simulator fault \"nonsense\""},
        {"--board=sim --sim-fault=stuck-data-bit:99", 2, "bit 99 is out of range (0 to 31)"},
        {"--board=sim --sim-fault=stuck-instruction-bit:4:1", 2,
         "channel 4 is out of range (0 to 3)"},
        {"--board=sim --sim-fault=slow-handshake:-1", 2, "slow-handshake:-1:"},
        // The default set is on the parallel port: USB faults would never act.
        {"--board=sim --sim-fault=bad-loopback", 2,
         "--sim-fault=bad-loopback cannot act on LPT 1 (0x378)"},
        {"--board=sim --sim-fault=no-sync --sim-fault=status-error", 2,
         "--sim-fault=status-error cannot act on LPT 1 (0x378)"},
        {"--board=sim --sim-fault=slow-handshake program usb", 2, "cannot act on USB 0"},
        {"--board=sim --sim-fault=dead-handshake usb", 2,
         "--sim-fault=dead-handshake cannot act on USB 0"},
        // Faults that can act start the program.
        {"--board=sim --sim-fault=bad-loopback usb", 0, ""},
        {"--board=sim --sim-fault=slow-handshake:3 --sim-fault=stuck-data-bit:31:1", 0, ""},
        {"--board=sim --sim-fault=no-board usb", 0, ""},
    };
    for (const auto& c : cases) {
        ProgramRun r = run(c.args, "20\n");
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.args << "\n" << r.err;
        if (c.status == 2) {
            EXPECT_EQ(r.out, "") << c.args;
        }
    }
}

// Files that never end or never open: each is refused with a message that
// names it, and nothing waits for it.
TEST_F(EndToEndLineMode, HostileInputFilesAreRefusedByName) {
    // A slow clock keeps the simulated chip's work small.
    std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 100000\n";
    ASSERT_EQ(run("--board=sim", "9\nSET.top\n\n20\n").status, 0);
    const std::string bitstream = (dir_ / "a009.bit").string();
    const auto fifo = [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); };
    const auto zero = [](const fs::path& p) { fs::create_symlink("/dev/zero", p); };
    const auto urandom = [](const fs::path& p) { fs::create_symlink("/dev/urandom", p); };
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const fs::path&)> make;
        std::string args, input;
        int status;
        std::string inOut, inErr;
    };
    // A file that could not be opened is a failed operation: the run reaches
    // Exit but ends with status 1.
    const Case cases[] = {
        {"BitstreamFifo", "a009.bit", fifo, "--board=sim SET", "17\n\n\n20\n", 1, "",
         "Unable to open FPGA bitstream: " + bitstream},
        {"BitstreamDevZero", "a009.bit", zero, "--board=sim SET", "17\n\n\n20\n", 1, "",
         "Unable to open FPGA bitstream: " + bitstream},
        {"ComputeChannelFifo", "SET.0", fifo, "compute SET", "", 1, "",
         "COULD NOT OPEN FILE SET.0 "},
        {"ComputeChannelUrandom", "SET.1", urandom, "compute SET", "", 1, "",
         "COULD NOT OPEN FILE SET.1 "},
        {"StartChannelDevZero", "SET.0", zero, "--board=sim SET", "\n20\n", 1,
         "COULD NOT OPEN FILE SET.0--LOADING DEFAULTS", ""},
        {"ProgramCommonFifo", "SET.top", fifo, "--board=sim program SET", "", 1, "",
         "qrx-eval program: cannot read SET.top: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir_ / c.file;
        const fs::path kept = dir_ / "kept";
        if (fs::exists(file)) fs::rename(file, kept);
        c.make(file);
        ProgramRun r = run(c.args, c.input);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.out.find(c.inOut), std::string::npos) << r.out;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
        fs::remove(file);
        if (fs::exists(kept)) fs::rename(kept, file);
    }
}

// The sweep polls for a key after every step; the script's next line (the
// answer to the message after the sweep) must not count as one.
TEST_F(EndToEndLineMode, ScriptedSweepRunsToItsStopFrequency) {
    // A slow clock keeps the simulated chip's work small; the levels do not matter here.
    std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 100000\n";
    ProgramRun r = run("--board=sim", "11\n3\n\n\n0\n50000\n10000\n0\n\n0\n20\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream in(dir_ / "sweep.imp");
    std::vector<double> frequencies;
    for (std::string line; std::getline(in, line);)
        if (line[0] != '%') frequencies.push_back(std::stod(line));
    EXPECT_EQ(frequencies, (std::vector<double>{0, 10000, 20000, 30000, 40000, 50000}));
}

// With virtual host time a script sees the same board on every run: the
// capture, the spectrum and the sweep come out byte for byte the same.
TEST_F(EndToEndLineMode, VirtualTimeRepeatsCapturesSpectraAndSweepsExactly) {
    // A slow clock keeps the simulated chip's work small.
    const std::string signal = "[board]\noscillator 1000000\n";
    // Compute, program, Run and Display (two frames, save, back), capture
    // 64 samples, sweep 0 to 50 kHz.
    const std::string script =
        "10\n\n12\n\n13\n\n\ns\n9\n11\n2\n64\n1\n\n0\n11\n3\n\n\n0\n50000\n10000\n0\n\n0\n20\n";
    const char* files[] = {"data.imp", "output.dat", "spectrum.dat", "sweep.imp"};
    auto slurp = [&](const char* name) {
        std::ifstream in(dir_ / name);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    std::vector<std::string> first;
    for (int round = 0; round < 2; ++round) {
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
        std::ofstream(dir_ / "qrx-sim.ini") << signal;
        ProgramRun r = run("--board=sim --sim-time=virtual", script);
        ASSERT_EQ(r.status, 0) << r.err;
        for (std::size_t i = 0; i < std::size(files); ++i) {
            std::string content = slurp(files[i]);
            ASSERT_GT(content.size(), 100u) << files[i];
            if (round == 0) {
                first.push_back(content);
            } else {
                EXPECT_EQ(content, first[i]) << files[i];
            }
        }
    }
}

// A sweep cut short (here by the end of the script's input, as by a key)
// says in sweep.imp and on the screen how far it went and that it stopped.
TEST_F(EndToEndLineMode, AStoppedSweepSaysTheRangeItSwept) {
    std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 1000000\n";
    // Sweep 0 to 50 kHz in 10 kHz steps, no dwell; the input ends as it runs.
    ProgramRun r = run("--board=sim --sim-time=virtual", "11\n3\n\n\n0\n50000\n10000\n0\n");
    EXPECT_EQ(r.status, 2) << r.err;
    const std::string sweep = fileText("sweep.imp");
    EXPECT_NE(sweep.find("frequency sweep: level of output D in dB, 0 Hz to 0 Hz in steps of "
                         "10000 Hz, stopped before 50000 Hz"),
              std::string::npos)
        << sweep;
    // One measured line: no step it did not make.
    std::istringstream lines(sweep);
    int measured = 0;
    for (std::string line; std::getline(lines, line);) measured += !line.empty() && line[0] != '%';
    EXPECT_EQ(measured, 1) << sweep;
    EXPECT_NE(r.out.find("Sweep stopped after 0 Hz; plotted in "), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir_ / "sweep.png"));

    // Run to its end, the header names the whole range.
    r = run("--board=sim --sim-time=virtual", "11\n3\n\n\n0\n50000\n10000\n0\n\n0\n20\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(fileText("sweep.imp").find("0 Hz to 50000 Hz in steps of 10000 Hz\n"),
              std::string::npos)
        << fileText("sweep.imp");
}

// S in Run and Display also writes spectrum.csv: the same block as
// spectrum.dat, in ascending frequency with absolute and offset frequencies,
// and levels below the picture's floor kept.
TEST_F(EndToEndLineMode, SaveWritesASpectrumThatOtherToolsRead) {
    std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 1000000\n";
    ProgramRun r = run("--board=sim --sim-time=virtual", "10\n\n12\n\n13\n\n\ns\n9\n20\n");
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream dat(fileText("spectrum.dat"));
    std::istringstream csv(fileText("spectrum.csv"));
    std::string line;
    ASSERT_TRUE(std::getline(dat, line));
    ASSERT_TRUE(std::getline(csv, line));
    EXPECT_EQ(line, "frequency_hz,offset_hz,current_dbfs,peak_dbfs,average_dbfs");
    std::vector<double> datCurrent;
    for (double current, peak, average; dat >> current >> peak >> average;)
        datCurrent.push_back(current);
    ASSERT_EQ(datCurrent.size(), 256u);
    struct Row {
        double frequency, offset, current;
    };
    std::vector<Row> rows;
    while (std::getline(csv, line)) {
        Row row{};
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf", &row.frequency, &row.offset,
                              &row.current),
                  3)
            << line;
        rows.push_back(row);
    }
    ASSERT_EQ(rows.size(), 256u);
    const double binWidth = (rows[255].offset - rows[0].offset) / 255;
    ASSERT_GT(binWidth, 0);
    bool belowFloor = false;
    for (int i = 0; i < 256; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(rows[i].offset, (i - 128) * binWidth, 0.01);
        EXPECT_NEAR(rows[i].frequency - rows[i].offset, rows[128].frequency, 0.01);
        // spectrum.dat is in transform order (bin 0 at the centre), its power
        // raised by the floor that stops the picture near -127 dB.
        const double shown = datCurrent[(i + 128) % 256];
        EXPECT_NEAR(10 * std::log10(std::pow(10.0, rows[i].current / 10) + 1.995e-13), shown,
                    1e-5)
            << rows[i].current;
        belowFloor = belowFloor || rows[i].current < -128;
    }
    EXPECT_TRUE(belowFloor) << "a quiet bin of a 1 MHz clock is far below the picture";
}

// The simulated board answers as the USB board the set names: a set on
// USB board 2 is programmed as it is.
TEST_F(EndToEndLineMode, TheSimulatedBoardAnswersAsTheSetsUsbBoard) {
    std::ofstream(dir_ / "qrx-sim.ini") << "[board]\noscillator 1000000\n";
    ASSERT_EQ(run("--board=sim", "9\nusb2\n20\n").status, 0);
    std::ifstream in(dir_ / "usb2.top");
    std::string top;
    for (std::string line; std::getline(in, line);)
        top += (line.rfind(" 51 ", 0) == 0 ? std::string(" 51 -2") : line) + "\n";
    in.close();
    std::ofstream(dir_ / "usb2.top") << top;
    ASSERT_EQ(run("--board=sim compute usb2", "").status, 0);
    ProgramRun r = run("--board=sim --sim-time=virtual program usb2", "");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("USB interface board not found"), std::string::npos) << r.err;
}

// A signal file with more tones than any bench has would make every
// simulated clock slow without a word: it is refused by file and line.
TEST_F(EndToEndLineMode, SignalFileWithTooManySignalsOnAPortIsRefused) {
    std::string text = "[ain]\n";
    for (int i = 1; i <= 256; ++i) text += "tone " + std::to_string(i) + "000 -100\n";
    std::ofstream(dir_ / "qrx-sim.ini") << text;
    ProgramRun r = run("--board=sim", "20\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("qrx-sim.ini, line"), std::string::npos) << r.err;

    std::ofstream(dir_ / "qrx-sim.ini", std::ios::app) << "noise -90\n";
    r = run("--board=sim", "20\n");
    EXPECT_NE(r.err.find("qrx-sim.ini, line 258: more than 256 signals on one port"),
              std::string::npos)
        << r.err;
}

// A script is never left waiting and never shifted: input that ends during
// a capture's wait ends the program, a question is asked until it is
// answered, and Esc at a value prompt keeps the value without a complaint.
TEST_F(EndToEndLineMode, ScriptsEndAndStayInStepAtWaitsAndQuestions) {
    // Save, then a capture on a board that was never programmed: no sync
    // comes, and the input ends while the program waits for it.
    ProgramRun r = run("--board=sim --sim-time=virtual", "9\nbase2\n3\n0\n11\n2\n512\n1\n");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("qrx-eval: input ended before Exit"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ / "data.imp"));

    // "12" is no answer to "Replace it?": the question comes again, and the
    // script's next line answers it instead of naming a set.
    r = run("--board=sim", "9\nbase2\n12\ny\n20\n");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string question = "base2.top already exists. Replace it? (y/n) ";
    EXPECT_NE(r.out.find(question + "12\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(question + "y\n"), std::string::npos) << r.out;
    for (const char* stray : {"12.top", "y.top"}) EXPECT_FALSE(fs::exists(dir_ / stray)) << stray;

    // Esc at the NCO prompt of channel 0 (data path item 8), then Save.
    r = run("--board=sim", "3\n1\n8\n<esc>\n0\n0\n9\nesc\n20\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("[Entry"), std::string::npos) << r.err;
    std::ifstream saved(dir_ / "esc.0");
    std::string line;
    while (std::getline(saved, line) && line.rfind(" 11 ", 0) != 0) {
    }
    EXPECT_EQ(line, " 11 -10000");
}

}  // namespace
}  // namespace qrx
