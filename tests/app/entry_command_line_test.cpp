#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"

namespace qrx {
namespace {

struct Parsed {
    std::string error;
    CommandLine cl;
};

Parsed parse(std::vector<const char*> args) {
    args.insert(args.begin(), "qrx-eval");
    Parsed p;
    p.error = parseCommandLine(static_cast<int>(args.size()), args.data(), p.cl);
    return p;
}

TEST(CommandLine, ActionsBoardsAndTargets) {
    using A = CommandLine::Action;
    struct Case {
        std::vector<const char*> args;
        A action;
        BoardChoice board;
        std::string target;
    };
    const Case cases[] = {
        {{}, A::Menus, BoardChoice::Hardware, ""},
        {{"--board=sim"}, A::Menus, BoardChoice::Simulated, ""},
        {{"sets/rx1"}, A::Menus, BoardChoice::Hardware, "sets/rx1"},
        {{"--board=sim", "rx1.top"}, A::Menus, BoardChoice::Simulated, "rx1.top"},
        {{"compute", "rx1"}, A::Compute, BoardChoice::Hardware, "rx1"},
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
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.error, "");
        EXPECT_EQ(p.cl.action, c.action);
        EXPECT_EQ(p.cl.board, c.board);
        EXPECT_EQ(p.cl.target, c.target);
    }
}

TEST(CommandLine, StaleOkOnlyForProgram) {
    EXPECT_FALSE(parse({"program", "rx1"}).cl.staleOk);
    Parsed p = parse({"program", "--stale-ok", "rx1"});
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.cl.staleOk);
    EXPECT_EQ(p.cl.action, CommandLine::Action::Program);
}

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
        {{"--stale-ok", "compute", "rx1"}, "--stale-ok goes with program"},
        {{"--stale-ok", "rx1"}, "--stale-ok goes with program"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse(c.args).error, c.error);
}

}  // namespace
}  // namespace qrx
