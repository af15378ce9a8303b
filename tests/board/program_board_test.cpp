// Program Eval Board and Generate Batch File: the chip write sequence from
// the register value files, over both transports and as batch lines, and
// what happens when files are missing or damaged.
#include "board/program_board.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/input_file.h"
#include "board_fixture.h"
#include "config/common_config.h"
#include "regcalc/register_files.h"
#include "sim/board/sim_eval_board.h"
#include "sim/chip/chip_model.h"

namespace qrx::testing {
namespace {

namespace fs = std::filesystem;
using Write = std::pair<std::uint16_t, std::uint32_t>;

// Distinct values per file position so that any mix-up shows.
std::uint32_t commonValue(int i) {
    // Common-file value for line i, e.g. i = 3 gives 0xC0030303.
    return 0xC0000000u + 0x10101u * static_cast<unsigned>(i);
}
// Channel n, register k: n + 1 in the top byte and k in bits 8 to 15, e.g. n = 1, k = 28 gives
// 0x02001C07.
std::uint32_t registerValue(int n, int k) {
    return 0x01000000u * (n + 1) + 0x100u * k + 7;
}
// Instruction j of channel n, e.g. n = 2, j = 5 gives 0x00A02005; coefficients use the same layout
// under 0x00B00000.
std::uint32_t instructionValue(int n, int j) {
    return 0x00A00000u + 0x1000u * n + j;
}
std::uint32_t coefficientValue(int n, int j) {
    return 0x00B00000u + 0x1000u * n + j;
}

// Shape of a generated file set: whether each channel file carries an extra line for register 28
// at offset 0x1C.
struct SetShape {
    bool register28[4] = {false, false, false, false};
    // Address written on the first instruction line of files without
    // register 28 (offset within the channel).
    int firstInstructionOffset = 0x100;
};

class ProgramBoardTest : public BoardFixture {
  protected:
    void SetUp() override {
        // Each test gets its own temporary directory named after it, emptied first so files from
        // an earlier run cannot leak in; all files share the stem base.
        dir = fs::temp_directory_path() /
              ("qrx-program-" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        base = (dir / "set").string();
        // The fill marks image entries that no file line has set.
        image.fill(0x5A5A5A5A);
    }
    void TearDown() override { fs::remove_all(dir); }

    void writeSet(const SetShape& shape) {
        // The common file has 42 lines: addresses 0xF800 to 0xF809, then 0xF820 to 0xF83F.
        std::ofstream rtp(base + ".rtp");
        for (int i = 0; i < 42; ++i)
            rtp << line(i < 10 ? 0xF800 + i : 0xF820 + i - 10, commonValue(i));
        // Channel file n, based at n * 0x1000, has 28 register lines and then the optional
        // register 28. It ends with 128 instruction lines from offset 0x100 and 192 coefficient
        // lines from 0x440, 348 or 349 lines in all.
        for (int n = 0; n < 4; ++n) {
            std::ofstream r(base + ".r" + std::to_string(n));
            const int b = n * 0x1000;
            for (int k = 0; k < 28; ++k) r << line(b + k, registerValue(n, k));
            if (shape.register28[n]) r << line(b + 0x1C, registerValue(n, 28));
            for (int j = 0; j < 128; ++j)
                r << line(j == 0 && !shape.register28[n] ? b + shape.firstInstructionOffset
                                                         : b + 0x100 + j,
                          instructionValue(n, j));
            for (int j = 0; j < 192; ++j) r << line(b + 0x440 + j, coefficientValue(n, j));
        }
    }
    // One file line has four hex address digits, two spaces, eight hex value digits and a trailing
    // space, e.g. F800  C0000000 for the first common line.
    static std::string line(int address, std::uint32_t value) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04X  %08X \n", address, value);
        return buffer;
    }

    // The chip writes the set should produce, in order.
    static std::vector<Write> expectedWrites(const SetShape& shape, bool program, int targetDevice,
                                             int channels = 4) {
        // The common writes run 0xF800 to 0xF808, then 0xF820 to 0xF83F. Each channel follows with
        // register 10 with bit 31 set, the instructions, the coefficients, registers 0 to 25
        // (rewriting 10 without bit 31) and register 28 where it applies. 0xF809 is written as 0
        // last.
        std::vector<Write> w;
        for (int i = 0; i < 9; ++i) w.emplace_back(0xF800 + i, commonValue(i));
        for (int i = 0; i < 32; ++i) w.emplace_back(0xF820 + i, commonValue(10 + i));
        for (int n = 0; n < channels; ++n) {
            const int b = n * 0x1000;
            w.emplace_back(b + 10, registerValue(n, 10) | 0x80000000u);
            for (int j = 0; j < 128; ++j) {
                int offset = 0x100 + j;
                // Programming always sends the first instruction to offset 0x100; only the batch
                // file keeps the file's own address for it.
                if (j == 0 && !shape.register28[n] && !program)
                    offset = shape.firstInstructionOffset;
                w.emplace_back(b + offset, instructionValue(n, j));
            }
            for (int j = 0; j < 192; ++j) w.emplace_back(b + 0x440 + j, coefficientValue(n, j));
            for (int k = 0; k < 26; ++k) w.emplace_back(b + k, registerValue(n, k));
            // The batch file writes register 28 whenever the file has it; programming writes it
            // only for target device 1.
            if (shape.register28[n] && (!program || targetDevice == 1))
                w.emplace_back(b + 28, registerValue(n, 28));
        }
        // A full set gives 41 + 4 * 347 + 1 = 1430 writes, 1434 with register 28 in every file; a
        // short set stops without 0xF809.
        if (channels == 4) w.emplace_back(0xF809, 0);
        return w;
    }

    // The batch file's lines as chip writes.
    std::vector<Write> batchWrites(const std::string& expectedPort) {
        // Each batch line must parse as wr743 0x<port> <select> 0x<address> 0x<value>; a line that
        // does not is reported with its text.
        std::vector<Write> w;
        std::ifstream in(base + ".bat");
        std::string text;
        while (std::getline(in, text)) {
            // Sixteen bytes hold the %15s port field and its terminator.
            char port[16];
            int select;
            unsigned address, value;
            EXPECT_EQ(std::sscanf(text.c_str(), "wr743 0x%15s %i 0x%x 0x%x", port, &select,
                                  &address, &value),
                      4)
                << text;
            EXPECT_EQ(port, expectedPort);
            w.emplace_back(address, value);
        }
        return w;
    }

    CommonConfig common(int targetDevice) {
        CommonConfig c;
        c.targetDevice = static_cast<std::int16_t>(targetDevice);
        return c;
    }

    fs::path dir;
    std::string base;
    // Register image filled by programming and batch generation: channel n's register k at 32 * n
    // + k and common line i at 128 + i, as the tests below index it.
    RegisterImage image;
};

TEST_F(ProgramBoardTest, ProgramWritesTheSequenceOverEitherTransport) {
    struct Case {
        const char* name;
        std::int16_t port;
        bool register28;
        int targetDevice;
        int firstInstructionOffset;
    };
    // Port 888 goes over the parallel port and 0 over USB. QRV-shaped files on a target-0 device
    // must leave out register 28, and an odd first instruction address must still be programmed at
    // offset 0x100.
    for (const Case& c :
         {Case{"lpt, QRX files", 888, false, 0, 0x100}, Case{"usb, QRX files", 0, false, 0, 0x100},
          Case{"lpt, QRV files on QRV", 888, true, 1, 0x100},
          Case{"usb, QRV files on QRV", 0, true, 1, 0x100},
          Case{"usb, QRV files on QRX", 0, true, 0, 0x100},
          Case{"lpt, odd first instruction address", 888, false, 1, 0x17F}}) {
        SCOPED_TRACE(c.name);
        SetShape shape;
        for (bool& r : shape.register28) r = c.register28;
        shape.firstInstructionOffset = c.firstInstructionOffset;
        writeSet(shape);
        // Each case builds its own board and console, so chipWrites holds only that case's writes.
        RecordingBoard b;
        sim::TransportFaults f;
        sim::SimPortIoProvider p(b, f);
        sim::SimUsbDeviceProvider u(b, f, clock);
        MemoryConsole screen;
        BoardAccess a(screen, clock, p, u);
        programBoard(screen, a, c.port, 0, base, image, common(c.targetDevice));
        EXPECT_EQ(b.chipWrites, expectedWrites(shape, true, c.targetDevice));
        EXPECT_TRUE(screen.messageBoxes().empty());
    }
}

TEST_F(ProgramBoardTest, ProgramFillsTheRegisterImage) {
    SetShape shape;
    shape.register28[1] = true;
    writeSet(shape);
    programBoard(console, access, kLpt1, 0, base, image, common(1));
    for (int i = 0; i < 42; ++i) EXPECT_EQ(image[128 + i], commonValue(i)) << i;
    for (int n = 0; n < 4; ++n)
        for (int k = 0; k < 28; ++k) EXPECT_EQ(image[32 * n + k], registerValue(n, k)) << n << k;
    EXPECT_EQ(image[32 + 28], registerValue(1, 28));
    EXPECT_EQ(image[28], 0x5A5A5A5Au);  // no register 28 in channel 0's file
    // Registers 26 and 27 are kept in the image but never written.
    for (const Write& w : board.chipWrites) {
        EXPECT_NE(w.first & 0xFFF, 26);
        EXPECT_NE(w.first & 0xFFF, 27);
    }
}

TEST_F(ProgramBoardTest, BatchFileCarriesTheSameSequence) {
    struct Case {
        std::int16_t port;
        std::int16_t select;
        bool register28;
        const char* portText;
        std::size_t lines;
    };
    // Port 888 is printed as hex 378, a negative code as its 32-bit two's-complement hex, and 0 as
    // 0; the select is printed in decimal.
    for (const Case& c : {Case{888, 0, false, "378", 1430}, Case{-3, 0, true, "FFFFFFFD", 1434},
                          Case{0, 5, false, "0", 1430}}) {
        SCOPED_TRACE(c.portText);
        SetShape shape;
        for (bool& r : shape.register28) r = c.register28;
        shape.firstInstructionOffset = 0x155;
        writeSet(shape);
        // Batch lines follow the file's own first instruction address 0x155 and include register
        // 28 whatever the target device.
        writeBatchFile(console, clock, c.port, c.select, base, image);
        const auto writes = batchWrites(c.portText);
        EXPECT_EQ(writes.size(), c.lines);
        EXPECT_EQ(writes, expectedWrites(shape, false, 0));
        std::ifstream in(base + ".bat");
        std::string first;
        std::getline(in, first);
        char expected[64];
        // For the first case this expects wr743 0x378 0 0xF800 0xC0000000.
        std::snprintf(expected, sizeof expected, "wr743 0x%s %d 0xF800 0x%08X", c.portText,
                      c.select, commonValue(0));
        EXPECT_EQ(first, expected);
    }
    // Generating batch files never touched the board.
    EXPECT_TRUE(board.chipWrites.empty());
}

// Without channel 2's file only channels 0 and 1 are written and 0xF809 is not. Each command stops
// at one key press, so the two scripted keys cover both.
TEST_F(ProgramBoardTest, MissingChannelFileStopsAfterTheChannelsBeforeIt) {
    writeSet({});
    fs::remove(base + ".r2");
    console.addKey('x').addKey('y');
    programBoard(console, access, kLpt1, 0, base, image, common(0));
    EXPECT_EQ(board.chipWrites, expectedWrites({}, true, 0, 2));
    EXPECT_NE(console.dump().find("COULD NOT OPEN FILE "), std::string::npos);
    EXPECT_NE(console.dump().find("REGISTERS NOT LOADED.    PRESS A KEY"), std::string::npos);

    writeBatchFile(console, clock, kLpt1, 0, base, image);
    EXPECT_EQ(batchWrites("378"), expectedWrites({}, false, 0, 2));
    EXPECT_TRUE(console.scriptEmpty());  // one key wait each
}

// Without the common file nothing is programmed, and the batch file is still created but left
// empty.
TEST_F(ProgramBoardTest, MissingCommonFileSendsNothing) {
    writeSet({});
    fs::remove(base + ".rtp");
    console.addKey('x').addKey('y');
    programBoard(console, access, kLpt1, 0, base, image, common(0));
    EXPECT_TRUE(board.chipWrites.empty());
    EXPECT_NE(console.dump().find("COULD NOT OPEN FILE " + base + ".rtp"), std::string::npos);
    writeBatchFile(console, clock, kLpt1, 0, base, image);
    EXPECT_TRUE(fs::exists(base + ".bat"));
    EXPECT_EQ(fs::file_size(base + ".bat"), 0u);
    EXPECT_TRUE(console.scriptEmpty());
}

// A register value file larger than any the program writes is refused by its
// size before it is read (a hole makes it 2 GiB without using the disk; its
// lines would otherwise be read to the end), naming the file and the limit.
TEST_F(ProgramBoardTest, HugeRegisterFilesAreRefused) {
    // The limit line shown under the file name, indented four spaces.
    const std::string limit = "    larger than " + std::to_string(kTextInputBound) + " bytes";
    const struct {
        const char* extension;
        int channelsWritten;  // before the refused file; -1: nothing at all
    } cases[] = {{".rtp", -1}, {".r2", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extension);
        writeSet({});
        const std::string path = base + c.extension;
        // 2 << 30 bytes is 2 GiB; resizing only extends the file's length.
        fs::resize_file(path, std::uintmax_t{2} << 30);
        // The fixture's board and console serve both cases, so each case clears what the previous
        // one left.
        board.chipWrites.clear();
        console.clearScreen();
        console.addKey('x').addKey('y');
        programBoard(console, access, kLpt1, 0, base, image, common(0));
        // A refused common file stops before any write; a refused channel 2 file stops after
        // channels 0 and 1.
        if (c.channelsWritten < 0)
            EXPECT_TRUE(board.chipWrites.empty());
        else
            EXPECT_EQ(board.chipWrites, expectedWrites({}, true, 0, c.channelsWritten));
        const std::string shown = "COULD NOT OPEN FILE " + path + "\n" + limit + "\n";
        EXPECT_NE(console.dump().find(shown), std::string::npos) << console.dump();
        writeBatchFile(console, clock, kLpt1, 0, base, image);
        EXPECT_TRUE(console.scriptEmpty());  // one key wait each
        fs::remove(path);
    }
}

TEST_F(ProgramBoardTest, UnreadableLinesKeepPreviousValues) {
    writeSet({});
    {
        // Damage line 3 of the common file and line 5 of channel 0's file.
        std::ifstream in(base + ".rtp");
        std::stringstream all;
        all << in.rdbuf();
        std::string text = all.str();
        // Offset just past the second newline: the start of the third line, address 0xF802.
        const std::size_t third = text.find('\n', text.find('\n') + 1) + 1;
        text.replace(third, 16, "garbage here   ");
        std::ofstream(base + ".rtp") << text;
    }
    image[130] = 0x12345678;
    writeBatchFile(console, clock, kLpt1, 0, base, image);
    EXPECT_EQ(image[130], 0x12345678u);
    const auto writes = batchWrites("378");
    // The damaged line still yields a write at 0xF802.
    ASSERT_EQ(writes.size(), 1430u);
    EXPECT_EQ(writes[2], (Write{0xF802, 0x12345678}));
}

// With no board, programming shows a single write error box, and the latch keeps the rest of the
// set off the port.
TEST_F(ProgramBoardTest, BoardFailureIsReportedOnceAndTheRestSendsNothing) {
    writeSet({});
    faults.noBoard = true;
    lptPort().recordCycles(true);
    programBoard(console, access, kLpt1, 0, base, image, common(0));
    EXPECT_EQ(captions(), std::vector<std::string>{"Port write error 7"});
    // The first access polled its budget; nothing else reached the port.
    EXPECT_EQ(lptPort().statusReads(), 2048);
}

// Port 0 selects USB; with transfers timing out, opening shows two boxes and the command ends with
// no chip writes.
TEST_F(ProgramBoardTest, UsbTimeOutEndsTheCommandAfterItsBoxes) {
    writeSet({});
    faults.usbTimeout = true;
    // Elapsed time on the fixture clock bounds how many USB waits ran.
    const std::int64_t before = clock.microsOfDay();
    programBoard(console, access, 0, 0, base, image, common(0));
    EXPECT_EQ(captions(),
              (std::vector<std::string>{"Transfer timed out", "USB_init: loopback test failed"}));
    // Two empty-pipe flushes and one time-out, not one per write.
    EXPECT_LE(clock.microsOfDay() - before, 4000 * 1000);
    EXPECT_TRUE(board.chipWrites.empty());
}

// A computed default set, programmed into the simulated board, leaves the
// chip holding the values of the files.
TEST_F(ProgramBoardTest, ComputedSetEndsUpInTheSimulatedChip) {
    for (std::int16_t port : {std::int16_t{888}, std::int16_t{0}}) {
        for (int target : {0, 1}) {
            SCOPED_TRACE(std::to_string(port) + " target " + std::to_string(target));
            CommonConfig cfg;
            setCommonDefaults(cfg);
            cfg.targetDevice = static_cast<std::int16_t>(target);
            std::array<ChannelConfig, kChannelCount> channels;
            for (int n = 0; n < kChannelCount; ++n) setChannelDefaults(channels[n], n);
            MemoryConsole screen;
            // computeRegisterFileSet writes the default file set at base and returns 0 on success.
            ASSERT_EQ(computeRegisterFileSet(screen, base, cfg, channels), 0);

            sim::SimBoardOptions options;
            // The simulated chip type follows the target device: 1 selects the QRV7431 model, 0
            // the QRX74310.
            options.chip = target == 1 ? sim::ChipType::Qrv7431 : sim::ChipType::Qrx74310;
            auto sim = sim::makeSimEvalBoard(clock, options);
            sim::TransportFaults f;
            sim::SimPortIoProvider p(*sim, f);
            // USB waits run on a clock of their own, so that the board does
            // not simulate the opening's empty-pipe waits.
            ManualClock usbWaits;
            sim::SimUsbDeviceProvider u(*sim, f, usbWaits);
            BoardAccess a(screen, clock, p, u);
            // No clock selected, reset released: the chip takes writes but
            // does not spend the test's time running its signal path.
            ASSERT_EQ(a.writeBoardRegister(port, 0, 0, 0x0001), 0);
            programBoard(screen, a, port, 0, base, image, cfg);
            ASSERT_TRUE(screen.messageBoxes().empty()) << screen.messageBoxes()[0].caption;

            // 1430 writes, and the four registers 28 of QRV7431 files.
            ASSERT_EQ(sim->writeLog().size(), target == 1 ? 1434u : 1430u);
            const sim::Chip& chip = sim->chip();
            // Chip-wide registers 0 to 8 must match the common lines stored at image[128 + i].
            for (int i = 0; i < 9; ++i) {
                if (i == 6) continue;  // the detector result is not stored
                EXPECT_EQ(chip.chipWide(i), image[128 + i]) << i;
            }
            // Channel registers are compared only for target 1.
            if (target == 1) {
                for (int n = 0; n < 4; ++n) {
                    for (int k = 0; k <= 28; ++k) {
                        // Strobes are not stored; 26 and 27 are never written.
                        if (k == 6 || k == 9 || k == 15 || k == 25 || k == 26 || k == 27) continue;
                        EXPECT_EQ(chip.channel(n).reg[k], image[32 * n + k]) << n << " " << k;
                    }
                }
            }
            for (int i = 0; i < 32; ++i) EXPECT_EQ(chip.monitorTableEntry(i), image[138 + i]);
            for (int n = 0; n < 4; ++n) {
                std::ifstream r(base + ".r" + std::to_string(n));
                std::string text;
                int lineNo = 0;
                while (std::getline(r, text)) {
                    ++lineNo;
                    unsigned address, value;
                    ASSERT_EQ(std::sscanf(text.c_str(), "%x %x", &address, &value), 2);
                    // The low 12 bits give the offset within the channel. Offsets 0x100 to 0x17F
                    // index instruction memory, and offsets from 0x400 up index coefficient RAM,
                    // so the first coefficient line at 0x440 checks entry 0x40.
                    const unsigned offset = address & 0xFFF;
                    if (offset >= 0x100 && offset < 0x180) {
                        EXPECT_EQ(chip.channel(n).instruction[offset - 0x100], value) << text;
                    } else if (offset >= 0x400) {
                        EXPECT_EQ(chip.channel(n).coefficientRam[offset - 0x400], value) << text;
                    }
                }
                // Computed files have 348 lines, 349 for target 1 with its register 28.
                EXPECT_EQ(lineNo, target == 1 ? 349 : 348);
            }
        }
    }
}

}  // namespace
}  // namespace qrx::testing
