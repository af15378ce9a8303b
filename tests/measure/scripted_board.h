// A simulated board with scripted answers, for exact register-level checks:
// plain register storage, chip registers in a map, capture words from a list
// (then counting up), sync and capture-complete flags, and magnitude words for register 18.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "sim/board/sim_board.h"

namespace qrx::test {

class ScriptedBoard : public sim::SimBoard {
  public:
    std::uint16_t readRegister(unsigned reg) override {
        if (reg == 32) return nextCaptureWord();
        if (reg == 1) {
            ++statusReads;
            if (onStatusRead) onStatusRead(statusReads);
            return static_cast<std::uint16_t>((syncPresent ? 0 : 0x4) | (captureFills ? 0x2 : 0));
        }
        if (reg == 18) {
            ++magnitudeReads;
            if (magnitudes.empty()) return 0;
            std::uint16_t value = magnitudes.front();
            magnitudes.pop_front();
            return value;
        }
        return regs[reg & 63];
    }
    void writeRegister(unsigned reg, std::uint16_t value) override {
        registerWrites.emplace_back(reg, value);
        regs[reg & 63] = value;
        if (reg == 18) writeChip(value, (std::uint32_t{regs[17]} << 16) | regs[16]);
        if (reg == 19) {
            std::uint32_t v = readChip(value);
            regs[16] = static_cast<std::uint16_t>(v);
            regs[17] = static_cast<std::uint16_t>(v >> 16);
        }
    }
    void writeChip(std::uint16_t address, std::uint32_t value) override {
        chipWrites.emplace_back(address, value);
        chip[address] = value;
    }
    std::uint32_t readChip(std::uint16_t address) override { return chip[address]; }
    std::vector<std::uint16_t> readCaptureBlock(unsigned words) override {
        std::vector<std::uint16_t> out;
        for (unsigned i = 0; i < words; ++i) out.push_back(nextCaptureWord());
        return out;
    }
    void beginFpgaLoad() override {}
    void fpgaConfigBit(int) override {}
    std::uint32_t fpgaBitsReceived() const override { return 0; }
    bool finishFpgaLoad() override { return true; }
    bool fpgaConfigured() const override { return true; }

    std::uint16_t nextCaptureWord() {
        if (!captureWords.empty()) {
            std::uint16_t word = captureWords.front();
            captureWords.pop_front();
            return word;
        }
        return counter++;
    }
    std::vector<std::pair<unsigned, std::uint16_t>> writesTo(unsigned reg) const {
        std::vector<std::pair<unsigned, std::uint16_t>> out;
        for (const auto& w : registerWrites)
            if (w.first == reg) out.push_back(w);
        return out;
    }

    std::uint16_t regs[64] = {};
    std::map<std::uint16_t, std::uint32_t> chip;
    std::vector<std::pair<unsigned, std::uint16_t>> registerWrites;
    std::vector<std::pair<std::uint16_t, std::uint32_t>> chipWrites;
    std::deque<std::uint16_t> captureWords;
    std::deque<std::uint16_t> magnitudes;
    std::uint16_t counter = 0x0100;
    bool syncPresent = true;
    // Status bit 1: the capture armed last is complete.
    bool captureFills = true;
    int statusReads = 0;
    // Called on each status read with the count so far (an operator acting
    // while the program waits).
    std::function<void(int)> onStatusRead;
    int magnitudeReads = 0;
};

}  // namespace qrx::test
