/*
 * Tests parseCommandLine through a helper that puts a program name in front of the given words and
 * keeps both the returned message and the CommandLine it filled. A table of argument lists checks
 * the chosen action, board and target, and further tests check the options of the board
 * subcommands, the simulator options and the exact message for each bad usage. An empty message
 * means the parse succeeded. Each call parses into a fresh default-constructed CommandLine, so any
 * value a test expects without giving an option is the parser's default.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace qrx {
namespace {

// Carries the parser's message next to the CommandLine it filled, so one call serves tests of
// success and of failure alike.
struct Parsed {
    std::string error;
    CommandLine cl;
};

// Takes the vector by value so the program name can go in front as argv[0]. For example,
// parse({"compute", "rx1"}) passes argc 3, and args.data() stays valid for the whole call.
Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "qrx-eval");
    Parsed p;
    p.error = parseCommandLine(static_cast<int>(args.size()), args.data(), p.cl);
    return p;
}

// Options may come before or after the subcommand, as in "batch rx1 --board=hw", and the board is
// Hardware unless --board=sim is given.
TEST(CommandLine, ActionsBoardsAndTargets) {
    using A = CommandLine::Action;
    struct Case {
        std::vector<const char*> args;
        A action;
        BoardChoice board;
        std::string target;
    };
    // "--" ends the options, so "--odd-name" becomes the target. --version, --help and
    // --list-boards decide the action whatever else is given, even "--bogus", and leave the target
    // empty.
    const Case cases[] = {
        {{}, A::Menus, BoardChoice::Hardware, ""},
        {{"--board=sim"}, A::Menus, BoardChoice::Simulated, ""},
        {{"sets/rx1"}, A::Menus, BoardChoice::Hardware, "sets/rx1"},
        {{"--board=sim", "rx1.top"}, A::Menus, BoardChoice::Simulated, "rx1.top"},
        {{"compute", "rx1"}, A::Compute, BoardChoice::Hardware, "rx1"},
        {{"--force", "compute", "rx1"}, A::Compute, BoardChoice::Hardware, "rx1"},
        {{"--board=sim", "program", "rx1"}, A::Program, BoardChoice::Simulated, "rx1"},
        {{"batch", "rx1", "--board=hw"}, A::Batch, BoardChoice::Hardware, "rx1"},
        {{"make-sim-bitstream", "a009.bit"},
         A::MakeSimBitstream,
         BoardChoice::Hardware,
         "a009.bit"},
        {{"--", "--odd-name"}, A::Menus, BoardChoice::Hardware, "--odd-name"},
        {{"--version", "--bogus"}, A::Version, BoardChoice::Hardware, ""},
        {{"rx1", "--help"}, A::Help, BoardChoice::Hardware, ""},
        {{"--list-boards", "rx1"}, A::ListBoards, BoardChoice::Hardware, ""},
        {{"--board=sim", "capture", "rx1", "--groups", "64"}, A::Capture, BoardChoice::Simulated,
         "rx1"},
        {{"sweep", "--stop", "150k", "rx1"}, A::Sweep, BoardChoice::Hardware, "rx1"},
        {{"measure", "--json", "rx1.top"}, A::Measure, BoardChoice::Hardware, "rx1.top"},
    };
    // EXPECT rather than ASSERT, so every row of the table is checked even after one fails.
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.error, "");
        EXPECT_EQ(p.cl.action, c.action);
        EXPECT_EQ(p.cl.board, c.board);
        EXPECT_EQ(p.cl.target, c.target);
    }
}

// staleOk stays false unless --stale-ok is given, and the flag may follow the subcommand word.
TEST(CommandLine, StaleOkOnlyForProgram) {
    EXPECT_FALSE(parse({"program", "rx1"}).cl.staleOk);
    Parsed p = parse({"program", "--stale-ok", "rx1"});
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.cl.staleOk);
    EXPECT_EQ(p.cl.action, CommandLine::Action::Program);
}

TEST(CommandLine, BoardSubcommandOptions) {
    // Frequencies take a k or MHz suffix, with or without a space, and options take "--opt value"
    // or "--opt=value". "10.7MHz" gives 10.7e6, "65 MHz" gives 65e6, "150k" gives 150e3, and
    // --word takes hex.
    Parsed p = parse({"sweep", "rx1", "--start", "10.7MHz", "--stop=65 MHz", "--step", "150k",
                      "--word", "0x8001", "-o", "s.imp"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.cl.sweep.set, "rx1");
    EXPECT_DOUBLE_EQ(p.cl.sweep.start.value_or(0), 10.7e6);
    EXPECT_DOUBLE_EQ(p.cl.sweep.stop.value_or(0), 65e6);
    EXPECT_DOUBLE_EQ(p.cl.sweep.step.value_or(0), 150e3);
    EXPECT_EQ(p.cl.sweep.word.value_or(0), 0x8001);
    EXPECT_EQ(p.cl.sweep.file, "s.imp");
    // The global staleOk does not set the sweep's own flag when --stale-ok is not given.
    EXPECT_FALSE(p.cl.sweep.staleOk);
    // Unset figures come from the set.
    EXPECT_FALSE(parse({"sweep", "rx1"}).cl.sweep.start.has_value());

    // A --stale-ok given before the subcommand still reaches capture.staleOk. Without --groups,
    // the capture takes 4096 groups.
    p = parse({"--stale-ok", "capture", "--groups=64", "rx1", "-o", "c.imp"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.cl.capture.groups, 64);
    EXPECT_EQ(p.cl.capture.file, "c.imp");
    EXPECT_TRUE(p.cl.capture.staleOk);
    EXPECT_EQ(parse({"capture", "rx1"}).cl.capture.groups, 4096);

    p = parse({"measure", "rx1", "--output", "b", "--frames", "3", "--json", "--save",
               "--stale-ok"});
    ASSERT_EQ(p.error, "");
    // The letter "b" given to --output is stored as 1, while the default shown below is 3.
    EXPECT_EQ(p.cl.measure.output, 1);
    EXPECT_EQ(p.cl.measure.frames, 3);
    EXPECT_TRUE(p.cl.measure.json);
    EXPECT_TRUE(p.cl.measure.save);
    EXPECT_TRUE(p.cl.measure.staleOk);
    const MeasureCommand defaults = parse({"measure", "rx1"}).cl.measure;
    EXPECT_EQ(defaults.output, 3);
    EXPECT_EQ(defaults.frames, 10);
    EXPECT_FALSE(defaults.json || defaults.save);

    // The response grid takes the same units.
    p = parse({"response", "rx1", "--stop", "150k"});
    ASSERT_EQ(p.error, "");
    EXPECT_DOUBLE_EQ(p.cl.response.stop.value_or(0), 150e3);
}

// Repeated --sim-fault options add up in the order given. --sim-chip=qrx74310 clears
// simChipQrv7431, which --board=sim alone sets.
TEST(CommandLine, SimulatorOptions) {
    Parsed p =
        parse({"--board=sim", "--sim-signal=two-tones.ini", "--sim-cold", "--sim-chip=qrx74310",
               "--sim-fault=no-board", "--sim-fault=usb-timeout", "--sim-dump=chip.txt"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.cl.simSignalFile, "two-tones.ini");
    EXPECT_TRUE(p.cl.simCold);
    EXPECT_FALSE(p.cl.simChipQrv7431);
    // The board carries the model a new configuration targets unless told otherwise.
    EXPECT_TRUE(parse({"--board=sim"}).cl.simChipQrv7431);
    EXPECT_EQ(p.cl.simFaults, (std::vector<std::string>{"no-board", "usb-timeout"}));
    EXPECT_EQ(p.cl.simDumpFile, "chip.txt");
}

// Each message is compared in full. The --sim-... options are refused without --board=sim wherever
// they stand, even before a subcommand. --groups accepts 1 to 262144, --word is refused above
// 0xFFFF, and --stop is refused below --start. --stale-ok is refused for compute, response and the
// menus, and --force is refused for anything but compute.
TEST(CommandLine, BadUsageIsExplained) {
    struct Case {
        std::vector<const char*> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--board=usb"}, "--board takes hw or sim, not \"usb\""},
        {{"--bogus"}, "unknown option --bogus"},
        {{"--sim-cold"}, "the --sim-... options need --board=sim"},
        {{"--board=hw", "--sim-signal=x.ini"}, "the --sim-... options need --board=sim"},
        {{"--board=sim", "--sim-chip=qrx9"}, "--sim-chip takes qrx74310 or qrv7431, not \"qrx9\""},
        {{"--sim-dump=chip.txt", "program", "rx"}, "the --sim-... options need --board=sim"},
        {{"--board=sim", "--sim-dump="}, "--sim-dump needs a file name"},
        {{"compute"}, "compute takes exactly one SET"},
        {{"program", "a", "b"}, "program takes exactly one SET"},
        {{"make-sim-bitstream"}, "make-sim-bitstream takes exactly one FILE"},
        {{"rx1", "rx2"}, "more than one configuration set given"},
        {{"--stale-ok", "compute", "rx1"}, "--stale-ok goes with program, capture, sweep and measure"},
        {{"capture"}, "capture takes exactly one SET"},
        {{"measure", "a", "b"}, "measure takes exactly one SET"},
        {{"capture", "s", "--groups", "0"},
         "--groups takes a number of sample groups from 1 to 262144, not \"0\""},
        {{"capture", "s", "--groups", "262145"},
         "--groups takes a number of sample groups from 1 to 262144, not \"262145\""},
        {{"capture", "s", "--bogus"}, "unknown capture option --bogus"},
        {{"capture", "s", "-o"}, "-o needs a value"},
        {{"sweep", "s", "--stop", "150x"},
         "--stop takes a frequency such as 150k or 10.7MHz, not \"150x\""},
        {{"sweep", "s", "--start", "inf"},
         "--start takes a frequency such as 150k or 10.7MHz, not \"inf\""},
        {{"sweep", "s", "--step", "0"}, "--step must be above 0 Hz"},
        {{"sweep", "s", "--start", "2M", "--stop", "1M"}, "--stop must not be below --start"},
        {{"sweep", "s", "--word", "0x10000"},
         "--word takes a 16-bit word such as 0x4000, not \"0x10000\""},
        {{"measure", "s", "--output", "E"}, "--output takes A, B, C or D, not \"E\""},
        {{"measure", "s", "--frames", "x"}, "--frames takes a number from 1 to 100000, not \"x\""},
        {{"response", "s", "--stop", "1 parsec"},
         "--stop takes a frequency such as 150k or 10.7MHz, not \"1 parsec\""},
        {{"--sim-cold", "capture", "s"}, "the --sim-... options need --board=sim"},
        {{"--stale-ok", "response", "rx1"}, "--stale-ok goes with program, capture, sweep and measure"},
        {{"--stale-ok", "rx1"}, "--stale-ok goes with program, capture, sweep and measure"},
        {{"--force", "program", "rx1"}, "--force goes with compute"},
        {{"--force", "capture", "rx1"}, "--force goes with compute"},
        {{"--force", "rx1"}, "--force goes with compute"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.args).error, c.error);
}

}  // namespace
}  // namespace qrx
