// The USB transport against the simulated interface board: opening and
// checking the board, command splits, sample blocks, transfer failures.
#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include "board_fixture.h"

namespace qrx::testing {
namespace {

// Runs BoardAccess against the simulated USB board from BoardFixture; commands() gives the command
// payloads the simulated board has recorded since its traffic was last reset.
class UsbTransportTest : public BoardFixture {
  protected:
    // Instance 0. Some tests below pass a negative number instead, to pick a board by its board
    // number.
    static constexpr std::int16_t kUsb0 = 0;
    const std::vector<std::vector<std::uint8_t>>& commands() {
        return usbBoard().traffic().commands;
    }
    // Opens the board with a harmless access and forgets the traffic so far.
    void open() {
        // An ASSERT inside a void helper ends only the helper, so a test that calls open() goes on
        // even after a failed open. Resetting the traffic afterwards keeps the opening loopback
        // and commands out of later checks.
        ASSERT_EQ(access.writeBoardRegister(kUsb0, 0, 7, 0), 0);
        ASSERT_TRUE(access.usbOpen());
        usbBoard().traffic() = {};
    }
};

TEST_F(UsbTransportTest, FirstAccessFindsTheBoardAndRunsTheLoopback) {
    // The first access opens the transport. On the bulk-out pipe only the two loopback bytes
    // travel. The commands are 0x03, then 0x00, then the write itself, which carries register 2
    // and 0x1234 high byte first.
    ASSERT_EQ(access.writeBoardRegister(kUsb0, 0, 2, 0x1234), 0);
    EXPECT_TRUE(access.usbOpen());
    EXPECT_EQ(access.usbInstance(), 0);
    EXPECT_EQ(usbBoard().traffic().bulkOut, (std::vector<std::vector<std::uint8_t>>{{0xAA, 0x55}}));
    const std::vector<std::vector<std::uint8_t>> expected = {{0x03}, {0x00}, {0x05, 2, 0x12, 0x34}};
    EXPECT_EQ(commands(), expected);
    EXPECT_EQ(board.regs[2], 0x1234);
    EXPECT_TRUE(console.messageBoxes().empty());
}

TEST_F(UsbTransportTest, BoardIsFoundByTheNumberInBcdDevice) {
    // With the board numbered 5, instance -5 finds it. A second BoardAccess asking for -4 finds no
    // board, returns 1, sets its own latch and shows a single not-found box.
    usbBoard().setBoardNumber(5);
    EXPECT_EQ(access.writeBoardRegister(-5, 0, 1, 1), 0);
    EXPECT_TRUE(access.usbOpen());

    BoardAccess other(console, clock, ports, usb);
    EXPECT_EQ(other.writeBoardRegister(-4, 0, 1, 1), 1);
    EXPECT_FALSE(other.usbOpen());
    EXPECT_TRUE(other.boardErrorLatch());
    EXPECT_EQ(captions(), std::vector<std::string>{"USB interface board not found"});
}

TEST_F(UsbTransportTest, NoDeviceAtAllIsReportedOnceThroughTheLatch) {
    faults.noBoard = true;
    // With no device, a board read returns 0 rather than an error code. The chip write after it
    // finds the latch already set and returns 1 without a second box.
    EXPECT_EQ(access.readBoardRegister(kUsb0, 0, 1), 0);
    EXPECT_EQ(access.writeChipRegister(-3, 0, 1, 1), 1);
    EXPECT_EQ(captions(), std::vector<std::string>{"USB interface board not found"});
    EXPECT_EQ(console.messageBoxes()[0].text,
              "An error has occurred while accessing the eval board.  Check your connections "
              "and re-initialize the board (option 17 from main menu).");
}

// Wraps the simulated device to answer the loopback read with given bytes.
class LoopbackReply : public UsbDeviceProvider {
  public:
    // Forwards each open to the inner provider. Only devices that open there get the reply swap,
    // and a failed inner open yields no device.
    LoopbackReply(UsbDeviceProvider& inner, std::vector<std::uint8_t> reply)
        : inner_(inner), reply_(std::move(reply)) {}
    std::unique_ptr<UsbDevice> open(int instance) override {
        auto device = inner_.open(instance);
        if (!device) return nullptr;
        return std::make_unique<Device>(std::move(device), reply_);
    }

  private:
    class Device : public UsbDevice {
      public:
        Device(std::unique_ptr<UsbDevice> inner, std::vector<std::uint8_t> reply)
            : inner_(std::move(inner)), reply_(std::move(reply)) {}
        UsbStatus readDeviceDescriptor(UsbDeviceDescriptor& d, int t) override {
            return inner_->readDeviceDescriptor(d, t);
        }
        UsbStatus bulkWrite(int pipe, const std::uint8_t* data, std::size_t n, int t) override {
            // Every write sets or clears the flag, so only a read that directly follows a write on
            // pipe 1 counts as the loopback answer.
            loopbackPending_ = pipe == 1;
            return inner_->bulkWrite(pipe, data, n, t);
        }
        UsbStatus bulkRead(int pipe, std::uint8_t* buffer, std::size_t capacity,
                           std::size_t& received, int t) override {
            const UsbStatus status = inner_->bulkRead(pipe, buffer, capacity, received, t);
            // The reply replaces the data only after a successful inner read, so transfer failures
            // still pass through unchanged. received is set to the reply length, which lets the
            // tests try short and long echoes.
            if (pipe == 0 && loopbackPending_ && status == UsbStatus::Ok) {
                loopbackPending_ = false;
                std::copy(reply_.begin(), reply_.end(), buffer);
                received = reply_.size();
            }
            return status;
        }
        UsbAbortResult abortPipe(int pipe, int grace) override {
            return inner_->abortPipe(pipe, grace);
        }
        bool resetPipe(int pipe) override { return inner_->resetPipe(pipe); }

      private:
        std::unique_ptr<UsbDevice> inner_;
        std::vector<std::uint8_t> reply_;
        bool loopbackPending_ = false;
    };
    UsbDeviceProvider& inner_;
    std::vector<std::uint8_t> reply_;
};

TEST_F(UsbTransportTest, LoopbackMustEchoExactlyTheTwoBytes) {
    struct Case {
        std::vector<std::uint8_t> reply;
        bool passes;
    };
    // Only the exact two bytes in order pass. A missing byte, a changed second byte, an extra
    // third byte or swapped order each fail the open.
    for (const Case& c : {Case{{0xAA, 0x55}, true}, Case{{0xAA}, false}, Case{{0xAA, 0x56}, false},
                          Case{{0xAA, 0x55, 0x00}, false}, Case{{0x55, 0xAA}, false}}) {
        // The trace label is the reply length, so the three two-byte replies share a label; the
        // pass flag in the checks tells them apart.
        SCOPED_TRACE(c.reply.size());
        MemoryConsole boxes;
        LoopbackReply provider(usb, c.reply);
        // Each case gets its own console and BoardAccess, so message boxes and the latch do not
        // carry over between replies.
        BoardAccess a(boxes, clock, ports, provider);
        const int status = a.writeBoardRegister(kUsb0, 0, 1, 1);
        EXPECT_EQ(a.usbOpen(), c.passes);
        EXPECT_EQ(a.boardErrorLatch(), !c.passes);
        if (c.passes) {
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(boxes.messageBoxes().empty());
        } else {
            EXPECT_EQ(status, 1);
            ASSERT_EQ(boxes.messageBoxes().size(), 1u);
            EXPECT_EQ(boxes.messageBoxes()[0].caption, "USB_init: loopback test failed");
            EXPECT_EQ(boxes.messageBoxes()[0].text,
                      "An error has occurred while accessing the eval board.");
        }
    }
}

TEST_F(UsbTransportTest, BadLoopbackLeavesTheBoardClosedAndRetriesNextCommand) {
    faults.badLoopback = true;
    // The failed loopback returns 1 and shows one box. While the latch stays set, the next write
    // sends no command at all.
    EXPECT_EQ(access.writeBoardRegister(kUsb0, 0, 1, 1), 1);
    // The rest of the command leaves the board alone.
    usbBoard().traffic() = {};
    EXPECT_EQ(access.writeBoardRegister(kUsb0, 0, 1, 1), 1);
    EXPECT_TRUE(commands().empty());
    // Clearing the latch makes the next command try the open again. It fails again and adds the
    // second loopback caption.
    access.clearBoardErrorLatch();
    EXPECT_EQ(access.writeBoardRegister(kUsb0, 0, 1, 1), 1);
    EXPECT_EQ(captions(), (std::vector<std::string>{"USB_init: loopback test failed",
                                                    "USB_init: loopback test failed"}));
    faults.badLoopback = false;
    access.clearBoardErrorLatch();
    // With the fault gone and the latch cleared, the open succeeds and the write returns 0.
    EXPECT_EQ(access.writeBoardRegister(kUsb0, 0, 1, 1), 0);
    EXPECT_TRUE(access.usbOpen());
}

TEST_F(UsbTransportTest, ChipWritesGoInCommandsOfTenEntries) {
    open();
    std::vector<std::uint16_t> addresses(25);
    std::vector<std::uint32_t> values(25);
    for (int i = 0; i < 25; ++i) {
        addresses[i] = static_cast<std::uint16_t>(0x0100 + i);
        values[i] = 0x11000000u + static_cast<std::uint32_t>(i);
    }
    ASSERT_EQ(access.writeChipRegisters(kUsb0, addresses.data(), values.data(), 25), 0);
    // 25 entries split as 10, 10 and 5. Each entry is a 2-byte address and a 4-byte value after a
    // 2-byte head of 0x06 and the count, so the sizes are 2 + 10 * 6 = 62 and 2 + 5 * 6 = 32.
    ASSERT_EQ(commands().size(), 3u);
    const std::size_t sizes[] = {62, 62, 32};
    const std::uint8_t counts[] = {10, 10, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(commands()[i].size(), sizes[i]);
        EXPECT_EQ(commands()[i][0], 0x06);
        EXPECT_EQ(commands()[i][1], counts[i]);
    }
    // First entry of the third command: entry 20, address then value, MSB first.
    EXPECT_EQ(std::vector<std::uint8_t>(commands()[2].begin() + 2, commands()[2].begin() + 8),
              (std::vector<std::uint8_t>{0x01, 0x14, 0x11, 0x00, 0x00, 0x14}));
    // The simulated chip saw all 25 writes in order. The last one is address 0x0100 + 24 = 0x0118
    // with value 0x11000000 + 24 = 0x11000018.
    ASSERT_EQ(board.chipWrites.size(), 25u);
    EXPECT_EQ(board.chipWrites[24], (std::pair<std::uint16_t, std::uint32_t>{0x0118, 0x11000018}));
}

TEST_F(UsbTransportTest, ChipReadsGoInCommandsOfFifteenEntries) {
    open();
    std::vector<std::uint16_t> addresses(40);
    for (int i = 0; i < 40; ++i) {
        addresses[i] = static_cast<std::uint16_t>(0x0400 + i);
        board.chip[addresses[i]] = 0xA0B0C000u + static_cast<std::uint32_t>(i);
    }
    std::vector<std::uint32_t> values(40);
    ASSERT_EQ(access.readChipRegisters(kUsb0, addresses.data(), values.data(), 40), 0);
    // 40 reads split as 15, 15 and 10. Only the 2-byte addresses travel after the head, so the
    // sizes are 2 + 15 * 2 = 32 and 2 + 10 * 2 = 22.
    ASSERT_EQ(commands().size(), 3u);
    const std::size_t sizes[] = {32, 32, 22};
    const std::uint8_t counts[] = {15, 15, 10};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(commands()[i].size(), sizes[i]);
        EXPECT_EQ(commands()[i][0], 0x08);
        EXPECT_EQ(commands()[i][1], counts[i]);
    }
    // Values come back in request order across all three commands.
    for (int i = 0; i < 40; ++i) EXPECT_EQ(values[i], 0xA0B0C000u + i) << i;
}

TEST_F(UsbTransportTest, NothingToSendSendsNothing) {
    open();
    // A count of zero with null arrays returns 0 and sends nothing, so the arrays are never
    // touched.
    EXPECT_EQ(access.writeChipRegisters(kUsb0, nullptr, nullptr, 0), 0);
    EXPECT_EQ(access.readChipRegisters(kUsb0, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(commands().empty());
}

TEST_F(UsbTransportTest, BoardRegisterCommandsByteByByte) {
    open();
    board.regs[19] = 0x0ABC;
    // Board number 3 is passed to all three calls, yet it appears in none of the commands checked
    // below.
    EXPECT_EQ(access.readBoardRegister(kUsb0, 3, 19), 0x0ABC);
    EXPECT_EQ(access.writeBoardRegister(kUsb0, 3, 0, 0xC3C2), 0);
    EXPECT_EQ(access.writeChipRegister(kUsb0, 3, 0xF809, 0x01020304), 0);
    // A board read carries only the register. A board write adds a 16-bit value. A chip write
    // carries a count of 1, a 16-bit address and a 32-bit value, all high byte first.
    const std::vector<std::vector<std::uint8_t>> expected = {
        {0x04, 19}, {0x05, 0, 0xC3, 0xC2}, {0x06, 1, 0xF8, 0x09, 0x01, 0x02, 0x03, 0x04}};
    EXPECT_EQ(commands(), expected);
}

TEST_F(UsbTransportTest, NonZeroStatusByteSetsTheLatch) {
    struct Case {
        const char* name;
        std::function<int(BoardAccess&)> op;
        const char* caption;
    };
    // Kept outside the lambda so that the chip read can take its address by reference.
    const std::uint16_t address = 5;
    const std::vector<Case> cases = {
        {"board read", [](BoardAccess& a) { return int(a.readBoardRegister(0, 0, 1)); },
         "Port read error"},
        {"board write", [](BoardAccess& a) { return a.writeBoardRegister(0, 0, 1, 1); },
         "Port write error"},
        {"chip write", [](BoardAccess& a) { return a.writeChipRegister(0, 0, 1, 1); },
         "Port write error"},
        {"chip read",
         [&address](BoardAccess& a) {
             std::uint32_t v;
             return a.readChipRegisters(0, &address, &v, 1);
         },
         "Port read error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryConsole boxes;
        sim::TransportFaults f;
        // Each case gets a fresh simulated provider with its own fault switches on the same board,
        // so one case's status error cannot leak into the next.
        sim::SimUsbDeviceProvider provider(board, f, clock);
        BoardAccess a(boxes, clock, ports, provider);
        // The board is opened before the fault is switched on, so only the operation under test
        // meets the bad status byte.
        ASSERT_EQ(a.writeBoardRegister(0, 0, 7, 0), 0);
        f.statusError = true;
        const int result = c.op(a);
        EXPECT_TRUE(a.boardErrorLatch());
        // A bad status byte sets the latch but, unlike a transfer failure, leaves the board open.
        EXPECT_TRUE(a.usbOpen());
        ASSERT_EQ(boxes.messageBoxes().size(), 1u);
        EXPECT_EQ(boxes.messageBoxes()[0].caption, c.caption);
        // A board read reports failure by returning 0; the other three operations return 1.
        EXPECT_TRUE(std::string(c.name) == "board read" ? result == 0 : result == 1);
    }
}

TEST_F(UsbTransportTest, TimedOutReadAbortsThePipeAndClosesTheBoard) {
    open();
    faults.usbTimeout = true;
    const std::int64_t before = clock.microsOfDay();
    // The timed-out read returns 0, aborts the pipe once, shows the timeout caption, closes the
    // board and sets the latch.
    EXPECT_EQ(access.readBoardRegister(kUsb0, 0, 1), 0);
    EXPECT_EQ(captions(), std::vector<std::string>{"Transfer timed out"});
    EXPECT_EQ(usbBoard().traffic().aborts, 1);
    // The simulated clock moved by 3000 * 1000 microseconds, that is three seconds, while the
    // transfer waited.
    EXPECT_EQ(clock.microsOfDay() - before, 3000 * 1000);
    EXPECT_FALSE(access.usbOpen());
    EXPECT_TRUE(access.boardErrorLatch());

    // The next command opens the board afresh, loopback included.
    faults.usbTimeout = false;
    access.clearBoardErrorLatch();
    usbBoard().traffic() = {};
    EXPECT_EQ(access.writeBoardRegister(kUsb0, 0, 1, 1), 0);
    // After the latch is cleared, reopening starts again with command 0x03, as in the first open.
    EXPECT_EQ(commands().front(), std::vector<std::uint8_t>{0x03});
}

// A device whose every transfer ends the given way.
class FailingDevices : public UsbDeviceProvider {
  public:
    // status_ may be empty, so a case can let writes pass and fail only the pipe abort. abort_ is
    // what every abort returns while armed.
    FailingDevices(UsbDeviceProvider& inner, std::optional<UsbStatus> status, UsbAbortResult abort)
        : inner_(inner), status_(status), abort_(abort) {}
    std::unique_ptr<UsbDevice> open(int instance) override {
        auto device = inner_.open(instance);
        if (!device) return nullptr;
        // Devices keep a reference to this provider, so setting armed after the open changes how
        // devices already open behave. The provider must outlive them.
        return std::make_unique<Device>(std::move(device), *this);
    }
    // Off while the board is opened, so the setup access succeeds; once it is set, writes and
    // aborts fail as configured.
    bool armed = false;

  private:
    class Device : public UsbDevice {
      public:
        Device(std::unique_ptr<UsbDevice> inner, FailingDevices& owner)
            : inner_(std::move(inner)), owner_(owner) {}
        UsbStatus readDeviceDescriptor(UsbDeviceDescriptor& d, int t) override {
            return inner_->readDeviceDescriptor(d, t);
        }
        UsbStatus bulkWrite(int pipe, const std::uint8_t* data, std::size_t n, int t) override {
            // Only writes fail; reads still reach the simulated device, so the failure shows on
            // the command write.
            if (owner_.armed && owner_.status_) return *owner_.status_;
            return inner_->bulkWrite(pipe, data, n, t);
        }
        UsbStatus bulkRead(int pipe, std::uint8_t* b, std::size_t c, std::size_t& r,
                           int t) override {
            return inner_->bulkRead(pipe, b, c, r, t);
        }
        UsbAbortResult abortPipe(int pipe, int grace) override {
            if (owner_.armed) return owner_.abort_;
            return inner_->abortPipe(pipe, grace);
        }
        bool resetPipe(int pipe) override { return inner_->resetPipe(pipe); }

      private:
        std::unique_ptr<UsbDevice> inner_;
        FailingDevices& owner_;
    };
    UsbDeviceProvider& inner_;
    std::optional<UsbStatus> status_;
    UsbAbortResult abort_;
};

TEST_F(UsbTransportTest, EveryTransferOutcomeHasItsCaption) {
    struct Case {
        UsbStatus status;
        UsbAbortResult abort;
        const char* caption;
    };
    // A timed-out transfer reports how the pipe abort ended: Done gives the plain timeout caption,
    // while Lingering and OpenFailed each give their own.
    for (const Case& c :
         {Case{UsbStatus::OpenFailed, UsbAbortResult::Done, "Unable to open USB driver"},
          Case{UsbStatus::Failed, UsbAbortResult::Done, "Transfer failed (result = FALSE)"},
          Case{UsbStatus::TimedOut, UsbAbortResult::Done, "Transfer timed out"},
          Case{UsbStatus::TimedOut, UsbAbortResult::Lingering,
               "Transfer timed out -- ABORTPIPE timed out"},
          Case{UsbStatus::TimedOut, UsbAbortResult::OpenFailed,
               "send_abort_pipe: failed to open driver"}}) {
        SCOPED_TRACE(c.caption);
        MemoryConsole boxes;
        FailingDevices provider(usb, c.status, c.abort);
        BoardAccess a(boxes, clock, ports, provider);
        ASSERT_EQ(a.writeBoardRegister(0, 0, 7, 0), 0);
        provider.armed = true;
        // The armed write returns 1, shows one box and closes the board.
        EXPECT_EQ(a.writeBoardRegister(0, 0, 7, 0), 1);
        ASSERT_EQ(boxes.messageBoxes().size(), 1u);
        EXPECT_EQ(boxes.messageBoxes()[0].caption, c.caption);
        EXPECT_FALSE(a.usbOpen());
        EXPECT_TRUE(a.boardErrorLatch());
    }
}

TEST_F(UsbTransportTest, BoardIsCheckedAtMostOncePerSecond) {
    open();
    // 100 ms past a whole second: 800 ms later is still the same second, and 200 ms more crosses
    // into the next.
    clock.set(11 * 3600 * 1000000LL + 100000);  // a new second
    access.writeBoardRegister(kUsb0, 0, 1, 1);
    clock.advanceMs(800);
    access.writeBoardRegister(kUsb0, 0, 1, 2);
    // Two writes within one second read the device descriptor only once.
    EXPECT_EQ(usbBoard().traffic().descriptorReads, 1);
    clock.advanceMs(200);
    access.writeBoardRegister(kUsb0, 0, 1, 3);
    // At 1.1 s the clock is in a new second, so the next write checks the board again.
    EXPECT_EQ(usbBoard().traffic().descriptorReads, 2);
    // Sample reads between arming skip the check.
    clock.advanceMs(1000);
    SampleSlots slots{};
    // A non-arming sample read a full second later still reads no descriptor.
    access.readSamples(kUsb0, 0, 1, 1, slots, false);
    EXPECT_EQ(usbBoard().traffic().descriptorReads, 2);
}

TEST_F(UsbTransportTest, ChangedDescriptorReopensTheBoard) {
    open();
    clock.advanceMs(1000);
    // A second later the next access checks the descriptor again. The board now reports number 1,
    // the check treats it as not found, and the write returns 1 with that caption.
    usbBoard().setBoardNumber(1);
    EXPECT_EQ(access.writeBoardRegister(kUsb0, 0, 1, 1), 1);
    EXPECT_EQ(captions(), std::vector<std::string>{"USB interface board not found"});
}

TEST_F(UsbTransportTest, SampleBlocksHoldWholeSamples) {
    struct Case {
        int bytes;
        int mask;
        unsigned blockWords;
        int samplesPerBlock;
    };
    // The cases fit this rule: samples per block is 256 divided by the channel count in the mask,
    // rounded down, and block words is samples times channels times bytes. For 3 bytes and mask
    // 0b0111 that is 256 / 3 = 85 samples, and 85 * 3 * 3 = 765 words.
    for (const Case& c :
         {Case{3, 0b0111, 765, 85}, Case{3, 0b0001, 768, 256}, Case{2, 0b0011, 512, 128},
          Case{4, 0b1111, 1024, 64}, Case{1, 0b1101, 255, 85}}) {
        SCOPED_TRACE(c.mask);
        MemoryConsole boxes;
        RecordingBoard b;
        sim::TransportFaults f;
        sim::SimUsbDeviceProvider provider(b, f, clock);
        BoardAccess a(boxes, clock, ports, provider);
        SampleSlots slots{};
        // One arming read, then samplesPerBlock plain reads, use a single captured block; the next
        // plain read captures a second one.
        ASSERT_EQ(a.readSamples(0, 0, c.bytes, c.mask, slots, true), 0);
        for (int s = 0; s < c.samplesPerBlock; ++s)
            ASSERT_EQ(a.readSamples(0, 0, c.bytes, c.mask, slots, false), 0);
        EXPECT_EQ(b.captureBlocks, 1);
        // The last command asks for the block size in words, high byte first; for example, 765 is
        // 0x02FD, sent as 0x02 and 0xFD.
        const auto& cmd = provider.usbBoard().traffic().commands.back();
        EXPECT_EQ(cmd,
                  (std::vector<std::uint8_t>{0x07, static_cast<std::uint8_t>(c.blockWords >> 8),
                                             static_cast<std::uint8_t>(c.blockWords)}));
        ASSERT_EQ(a.readSamples(0, 0, c.bytes, c.mask, slots, false), 0);
        EXPECT_EQ(b.captureBlocks, 2);
        EXPECT_TRUE(boxes.messageBoxes().empty());
    }
}

TEST_F(UsbTransportTest, SampleBytesTravelHighByteFirstInOutputOrder) {
    open();
    // Successive words of the captured block count up from 0x1020.
    board.captureWord = 0x1020;
    SampleSlots slots;
    // Every slot starts at {1, 1}, so the result shows that slots outside the mask are set to zero
    // rather than left alone.
    for (auto& s : slots) s = {1, 1};
    ASSERT_EQ(access.readSamples(kUsb0, 0, 2, 0b0110, slots, true), 0);
    ASSERT_EQ(access.readSamples(kUsb0, 0, 2, 0b0110, slots, false), 0);
    // Words 1020 (C, byte 0), 1021 (B, byte 0), 1022 (C, byte 1), 1023 (B, byte 1).
    EXPECT_EQ(slots[2], (std::array<std::uint32_t, 2>{0x20220000, 0x10100000}));
    // In each slot, element 0 packs the low bytes of its words from the top byte down and element
    // 1 packs their high bytes. Slot 1 takes words 0x1021 and 0x1023, which gives 0x21230000 and
    // 0x10100000.
    EXPECT_EQ(slots[1], (std::array<std::uint32_t, 2>{0x21230000, 0x10100000}));
    EXPECT_EQ(slots[0], (std::array<std::uint32_t, 2>{0, 0}));
    EXPECT_EQ(slots[3], (std::array<std::uint32_t, 2>{0, 0}));
}

TEST_F(UsbTransportTest, BadCaptureStatusReportsSramError) {
    open();
    faults.statusError = true;
    SampleSlots slots{};
    access.readSamples(kUsb0, 0, 3, 1, slots, true);
    // The arming call's result is not checked. The plain read after it returns 1, reports the SRAM
    // error and, unlike a register status error, closes the board.
    EXPECT_EQ(access.readSamples(kUsb0, 0, 3, 1, slots, false), 1);
    EXPECT_EQ(captions(), std::vector<std::string>{"Error in SRAM transfer"});
    EXPECT_TRUE(access.boardErrorLatch());
    EXPECT_FALSE(access.usbOpen());
}

TEST_F(UsbTransportTest, StaleRepliesAreFlushedBeforeTheLoopback) {
    // Leftover data waits on pipes 0 and 2 before the open, yet the open still succeeds, the
    // register reads back correctly and no box appears.
    usbBoard().queueStale(0, {1, 2, 3});
    usbBoard().queueStale(2, {9});
    EXPECT_EQ(access.readBoardRegister(kUsb0, 0, 0), board.regs[0]);
    EXPECT_TRUE(access.usbOpen());
    EXPECT_TRUE(console.messageBoxes().empty());
}

}  // namespace
}  // namespace qrx::testing
