// Test doubles shared by the board tests: a clock that only moves when told
// (or when slept on), and a small board model that records what reaches it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "sim/board/sim_board.h"
#include "base/clock.h"

namespace qrx::testing {

// Time moves only through set, advanceMs or sleepMs. A sleep advances the clock at once instead of
// waiting, so polling loops end immediately with exact elapsed times.
class ManualClock : public Clock {
  public:
    explicit ManualClock(std::int64_t micros = 0) : micros_(micros) {}
    std::int64_t microsOfDay() override { return micros_; }
    void sleepMs(int milliseconds) override { micros_ += std::int64_t{milliseconds} * 1000; }
    void advanceMs(std::int64_t ms) { micros_ += ms * 1000; }
    void set(std::int64_t micros) { micros_ = micros; }

  private:
    std::int64_t micros_;
};

// Board registers as plain storage, chip registers in a map, a capture
// stream of consecutive words, and an FPGA that counts its bits.
class RecordingBoard : public sim::SimBoard {
  public:
    // Register 32 reads from the capture stream, and register 1 uses statusRegister when one is
    // set. Every other register reads its stored value, with the index masked to 0 to 63.
    std::uint16_t readRegister(unsigned reg) override {
        registerReads.push_back(reg);
        if (reg == 32) return nextCaptureWord();
        if (reg == 1 && statusRegister) return statusRegister();
        return regs[reg & 63];
    }
    // Every write is recorded and stored. A write to 18 writes the chip address given by the value
    // with the data in 17:16 (17 high, 16 low): 17 = 0x0001 and 16 = 0x2345 give 0x00012345. A
    // write to 19 reads that chip address back into 16 and 17.
    void writeRegister(unsigned reg, std::uint16_t value) override {
        registerWrites.emplace_back(reg, value);
        regs[reg & 63] = value;
        if (reg == 18) writeChip(value, (std::uint32_t{regs[17]} << 16) | regs[16]);
        if (reg == 19) {
            const std::uint32_t v = readChip(value);
            regs[16] = static_cast<std::uint16_t>(v);
            regs[17] = static_cast<std::uint16_t>(v >> 16);
        }
    }
    void writeChip(std::uint16_t address, std::uint32_t value) override {
        chipWrites.emplace_back(address, value);
        chip[address] = value;
    }
    // operator[] makes an address that was never written read as 0, and also adds it to the map.
    std::uint32_t readChip(std::uint16_t address) override { return chip[address]; }
    std::vector<std::uint16_t> readCaptureBlock(unsigned words) override {
        ++captureBlocks;
        std::vector<std::uint16_t> out;
        for (unsigned i = 0; i < words; ++i) out.push_back(nextCaptureWord());
        return out;
    }
    void beginFpgaLoad() override {
        configured = false;
        fpgaBits = 0;
        ++fpgaLoads;
    }
    void fpgaConfigBit(int) override { ++fpgaBits; }
    std::uint32_t fpgaBitsReceived() const override { return fpgaBits; }
    bool finishFpgaLoad() override {
        configured = true;
        return true;
    }
    bool fpgaConfigured() const override { return configured; }

    // Capture words count up from 0x0100 and wrap at 16 bits. Single reads and block reads share
    // the same sequence.
    std::uint16_t nextCaptureWord() { return captureWord++; }

    std::uint16_t regs[64] = {};
    std::map<std::uint16_t, std::uint32_t> chip;
    std::vector<std::pair<unsigned, std::uint16_t>> registerWrites;
    std::vector<unsigned> registerReads;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> chipWrites;
    std::function<std::uint16_t()> statusRegister;
    std::uint16_t captureWord = 0x0100;
    int captureBlocks = 0;
    // Starts configured, so tests that never load an FPGA see a ready board. beginFpgaLoad clears
    // this flag and finishFpgaLoad sets it again.
    bool configured = true;
    std::uint32_t fpgaBits = 0;
    int fpgaLoads = 0;
};

}  // namespace qrx::testing
