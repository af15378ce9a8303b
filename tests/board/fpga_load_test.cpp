// FPGA bitstream loading: locating the configuration data, the USB buffering
// and bit count reply, the parallel-port count check, and the synthetic
// bitstream the simulated board is initialized with.
#include "board/fpga_load.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "board_fixture.h"
#include "sim/board/sim_eval_board.h"

namespace qrx::testing {
namespace {

namespace fs = std::filesystem;

// Hands the bytes out one at a time as int values and returns -1 once they run out.
std::optional<FpgaPreamble> locate(const std::vector<int>& bytes) {
    std::size_t at = 0;
    return locateConfigurationData([&] { return at < bytes.size() ? bytes[at++] : -1; });
}

TEST(FpgaPreambleTest, FindsTheLengthCountAfterTheFirstValidPreamble) {
    struct Case {
        const char* name;
        std::vector<int> bytes;
        std::optional<std::uint32_t> length;
    };
    // A preamble is 0xFF followed by a byte with high nibble 2. The 24-bit count takes its low
    // nibble for bits 23 to 20, the next byte for bits 19 to 12, the next for 11 to 4, and the
    // high nibble of the fourth for 3 to 0. For example 20 00 3E 80 gives 0x3E0 + 0x8 = 1000. In
    // "b1 with wrong high bits", 0xFF 0x30 is skipped and 01 0xFF 21 00 01 00 gives 0x100000 +
    // 0x10.
    const std::vector<Case> cases = {
        {"plain", {0xFF, 0x20, 0x00, 0x3E, 0x80}, 1000},
        {"header skipped", {0x00, 0x09, 0x0F, 0xF0, 0xFF, 0x20, 0x00, 0x3E, 0x80}, 1000},
        {"top length bits", {0xFF, 0x2A, 0x00, 0x00, 0x00}, 0xA00000},
        {"all fields", {0xFF, 0x2F, 0xFF, 0xFF, 0xF0}, 0xFFFFFF},
        {"b1 with wrong high bits", {0xFF, 0x30, 0x01, 0xFF, 0x21, 0x00, 0x01, 0x00}, 0x100010},
        // The second 0xFF is taken as b1; 0x2A is then not seen as a preamble.
        {"doubled 0xFF", {0xFF, 0xFF, 0x2A, 0x00, 0x3E, 0x80}, std::nullopt},
        {"doubled 0xFF, later preamble",
         {0xFF, 0xFF, 0x2A, 0x00, 0x3E, 0x80, 0xFF, 0x20, 0x00, 0x01, 0x00},
         0x10},
        {"no preamble", {0x12, 0x34, 0xFE, 0x20, 0x00}, std::nullopt},
        {"empty", {}, std::nullopt},
        {"ends inside the count", {0xFF, 0x20, 0x00}, std::nullopt},
        {"ends after 0xFF", {0x00, 0xFF}, std::nullopt},
    };
    // Only the length count is compared; whether a preamble was found must match in every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = locate(c.bytes);
        ASSERT_EQ(found.has_value(), c.length.has_value());
        if (found) {
            EXPECT_EQ(found->lengthBits, *c.length);
        }
    }
}

// The folder name joins the random seed and the test name, so runs do not share files.
class FpgaLoadTest : public BoardFixture {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("qrx-fpga-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A bitstream with the given length count and data bytes after the
    // five header bytes.
    std::string bitstream(std::uint32_t lengthBits, int dataBytes) {
        // The file holds the text "header", then five bytes that encode lengthBits the way locate
        // reads them, then dataBytes bytes of i * 7 taken modulo 256.
        const std::string path = (dir / "a009.bit").string();
        std::ofstream out(path, std::ios::binary);
        out << "header";
        // This is the reverse of the locate encoding: 1000 becomes FF 20 00 3E 80.
        const unsigned char head[] = {0xFF, static_cast<unsigned char>(0x20 | (lengthBits >> 20)),
                                      static_cast<unsigned char>(lengthBits >> 12),
                                      static_cast<unsigned char>(lengthBits >> 4),
                                      static_cast<unsigned char>((lengthBits & 0xF) << 4)};
        out.write(reinterpret_cast<const char*>(head), 5);
        for (int i = 0; i < dataBytes; ++i) out.put(static_cast<char>(i * 7));
        return path;
    }

    fs::path dir;
};

TEST_F(FpgaLoadTest, UsbLoadStopsAtTheLengthCountAndChecksTheBitReply) {
    const std::string path = bitstream(1000, 400);
    // This register write opens the USB board. The traffic is cleared afterwards, so the 2-byte
    // loopback pattern sent when the board opens is not counted below.
    ASSERT_EQ(access.writeBoardRegister(0, 0, 7, 0), 0);
    usbBoard().traffic() = {};
    EXPECT_EQ(access.loadFpga(0, path), 0);
    const auto& out = usbBoard().traffic().bulkOut;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (std::vector<std::uint8_t>{0xFF, 0x20, 0x00, 0x3E, 0x80}));
    // 1000 bits are 125 bytes. With 5 bytes in the header, only 120 of the 400 data bytes are
    // sent.
    EXPECT_EQ(out[1].size(), 120u);
    EXPECT_EQ(board.fpgaBits, 1000u);
    EXPECT_TRUE(console.messageBoxes().empty());
    const auto& commands = usbBoard().traffic().commands;
    EXPECT_EQ(commands.front(), std::vector<std::uint8_t>{0x01});
    EXPECT_EQ(commands.back(), std::vector<std::uint8_t>{0x00});
    EXPECT_TRUE(board.configured);
}

TEST_F(FpgaLoadTest, UsbLoadSendsFullBuffersOf256Bytes) {
    // 8 * 605 bits covers the header and all 600 data bytes, which go out as 256, 256 and 88.
    const std::string path = bitstream(8 * (5 + 600), 600);
    EXPECT_EQ(access.loadFpga(0, path), 0);
    std::vector<std::size_t> sizes;
    for (const auto& w : usbBoard().traffic().bulkOut) sizes.push_back(w.size());
    // The loopback pattern, the header, then 256, 256 and the rest.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{2, 5, 256, 256, 88}));
    EXPECT_TRUE(console.messageBoxes().empty());
}

// A wrong bit count reply closes USB, shows the load error box and sets the board error latch. The
// last command still returns the board to normal mode.
TEST_F(FpgaLoadTest, UsbLoadReportsAWrongBitCountAndStillReturnsToNormalMode) {
    const std::string path = bitstream(1000, 400);
    faults.wrongFpgaBitCount = true;
    EXPECT_EQ(access.loadFpga(0, path), 0);  // the status of the return to normal mode
    EXPECT_FALSE(access.usbOpen());
    EXPECT_EQ(captions(),
              std::vector<std::string>{"Error in FPGA load -- FPGA Configuration Error"});
    EXPECT_EQ(usbBoard().traffic().commands.back(), std::vector<std::uint8_t>{0x00});
    EXPECT_TRUE(access.boardErrorLatch());
}

TEST_F(FpgaLoadTest, MissingOrEmptyBitstreamIsReportedOverBothTransports) {
    struct Case {
        std::int16_t port;
        bool create;
        const char* textStart;
    };
    for (const Case& c : {Case{888, false, "Unable to open FPGA bitstream: "},
                          Case{0, false, "Unable to open FPGA bitstream: "},
                          Case{888, true, "No FPGA configuration data found in "},
                          Case{0, true, "No FPGA configuration data found in "}}) {
        SCOPED_TRACE(c.port);
        MemoryConsole boxes;
        BoardAccess a(boxes, clock, ports, usb);
        const std::string path = (dir / "x.bit").string();
        // This text has no 0xFF byte, so no preamble can be found in it.
        if (c.create) std::ofstream(path) << "no configuration data here";
        a.loadFpga(c.port, path);
        ASSERT_EQ(boxes.messageBoxes().size(), 1u) << boxes.messageBoxes()[1].caption;
        EXPECT_EQ(boxes.messageBoxes()[0].caption, "FPGA Configuration Error");
        EXPECT_EQ(boxes.messageBoxes()[0].text, std::string(c.textStart) + path + "\n");
        // A missing or empty bitstream is reported in a box but does not set the board error
        // latch.
        EXPECT_FALSE(a.boardErrorLatch());
        fs::remove(path);
    }
}

// A file far larger than any bitstream is refused before a byte of it is
// shifted: a good bitstream followed by a hole of 2 GiB (no disk used).
TEST_F(FpgaLoadTest, HugeBitstreamIsRefusedBySizeOverBothTransports) {
    for (std::int16_t port : {std::int16_t{888}, std::int16_t{0}}) {
        SCOPED_TRACE(port);
        MemoryConsole boxes;
        BoardAccess a(boxes, clock, ports, usb);
        const std::string path = bitstream(1000, 400);
        // The header stays valid, so only the size makes the load fail. The text names the
        // 67108864-byte bound.
        fs::resize_file(path, std::uintmax_t{2} << 30);
        a.loadFpga(port, path);
        ASSERT_EQ(boxes.messageBoxes().size(), 1u) << boxes.messageBoxes()[1].caption;
        EXPECT_EQ(boxes.messageBoxes()[0].caption, "FPGA Configuration Error");
        EXPECT_EQ(boxes.messageBoxes()[0].text,
                  "Unable to open FPGA bitstream: " + path + "\n(larger than 67108864 bytes)\n");
        fs::remove(path);
    }
}

TEST_F(FpgaLoadTest, ParallelLoadEndsWhenTheBoardPullsStatusLow) {
    struct Case {
        const char* name;
        int dataBytes;
        bool earlyDone;
        bool errorBox;
    };
    // The length count of 1000 bits is 125 bytes. 119 data bytes bring the file to 124 bytes, one
    // short, with no box; 60 bytes bring it to 65 and give a box. With the early-done fault, the
    // board stops 2 bytes (16 bits) early and a box is shown.
    for (const Case& c : {Case{"done after the last byte", 300, false, false},
                          Case{"file exactly as long", 120, false, false},
                          Case{"file one byte short", 119, false, false},
                          Case{"file much too short", 60, false, true},
                          Case{"board done two bytes early", 300, true, true}}) {
        SCOPED_TRACE(c.name);
        RecordingBoard b;
        sim::TransportFaults f;
        f.wrongFpgaBitCount = c.earlyDone;
        sim::SimPortIoProvider p(b, f);
        MemoryConsole boxes;
        BoardAccess a(boxes, clock, p, usb);
        p.port(0x378).recordCycles(true);
        EXPECT_EQ(a.loadFpga(888, bitstream(1000, c.dataBytes)), 0);
        // For example, 60 data bytes give 8 * 65 = 520 bits, and 300 bytes with an early done give
        // 8 * 125 - 16 = 984 bits.
        const std::uint32_t sent = 8 * std::min(125, 5 + c.dataBytes) - (c.earlyDone ? 16 : 0);
        EXPECT_EQ(b.fpgaBits, sent);
        EXPECT_EQ(b.fpgaLoads, 1);
        EXPECT_TRUE(b.configured);
        EXPECT_EQ(boxes.messageBoxes().size(), c.errorBox ? 1u : 0u);
        if (c.errorBox) {
            EXPECT_EQ(boxes.messageBoxes()[0].text,
                      "Error in FPGA load -- check connection and parallel port settings");
        }
        // Every case ends with a write of 0x05 at offset 2.
        EXPECT_EQ(p.port(0x378).cycles().back(), (sim::PortCycle{true, 2, 0x05}));
    }
}

TEST_F(FpgaLoadTest, ShiftedBitsGoMostSignificantFirst) {
    lptPort().recordCycles(true);
    access.loadFpga(888, bitstream(1000, 200));
    // After the set-up cycles, 0xFF's bits, then b1 = 0x20: 0, 0, 1, 0, ...
    std::vector<int> dataBits;
    // Only writes at offset 0 are kept. In them, bit 0 carries the data bit on top of the 0x08
    // base value.
    for (const auto& cycle : lptPort().cycles())
        if (cycle.write && cycle.offset == 0) dataBits.push_back(cycle.value);
    ASSERT_GE(dataBits.size(), 17u);
    EXPECT_EQ(dataBits[0], 0x08);  // set-up value before the PROG pulse
    const std::vector<int> expected = {0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09, 0x09,
                                       0x08, 0x08, 0x09, 0x08, 0x08, 0x08, 0x08, 0x08};
    // 0xFF gives eight writes of 0x09. Then 0x20, which is 00100000, gives 0x08, 0x08, 0x09 and
    // five writes of 0x08, most significant bit first.
    EXPECT_EQ(std::vector<int>(dataBits.begin() + 1, dataBits.begin() + 17), expected);
}

TEST_F(FpgaLoadTest, SyntheticBitstreamConfiguresAColdSimulatedBoard) {
    const std::string path = (dir / "a009.bit").string();
    ASSERT_TRUE(writeSyntheticBitstream(path));
    for (std::int16_t port : {std::int16_t{888}, std::int16_t{0}}) {
        SCOPED_TRACE(port);
        sim::SimBoardOptions options;
        options.cold = true;
        // A cold simulated board starts unconfigured, so only the synthetic bitstream can make
        // fpgaConfigured true, over either transport.
        auto simBoard = sim::makeSimEvalBoard(clock, options);
        ASSERT_FALSE(simBoard->fpgaConfigured());
        sim::TransportFaults f;
        sim::SimPortIoProvider p(*simBoard, f);
        sim::SimUsbDeviceProvider u(*simBoard, f, clock);
        MemoryConsole boxes;
        BoardAccess a(boxes, clock, p, u);
        EXPECT_EQ(a.loadFpga(port, path), 0);
        EXPECT_TRUE(simBoard->fpgaConfigured());
        EXPECT_TRUE(boxes.messageBoxes().empty()) << boxes.messageBoxes()[0].caption;
    }
}

TEST_F(FpgaLoadTest, SyntheticBitstreamIsNotWrittenIntoAMissingDirectory) {
    // With the parent folder missing, writeSyntheticBitstream reports failure instead of creating
    // the folder.
    EXPECT_FALSE(writeSyntheticBitstream((dir / "missing" / "a009.bit").string()));
}

}  // namespace
}  // namespace qrx::testing
