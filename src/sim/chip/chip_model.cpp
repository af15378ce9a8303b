/*
 * Models the chip's host-visible memory map and routes accesses into it. write and read split a
 * 16-bit address into a digit (0-3 for one channel, F for broadcast and chip-wide space) and an
 * offset. Accesses then go to per-channel memories, chip-wide registers or the monitor table.
 * Strobe registers and some chip-wide writes are not stored but trigger actions on the owned
 * SignalPath, which also supplies the live values some reads return. Configured faults are applied
 * as instruction words are stored and ROM words are read.
 */
#include "sim/chip/chip_model.h"

#include "chip/coefficient_rom.h"
#include "sim/chip/signal_path.h"

namespace qrx::sim {

namespace {

constexpr unsigned kRegNcoLoad = 6;
constexpr unsigned kRegTimingLoad = 9;
constexpr unsigned kRegAgcSnapshot = 15;
constexpr unsigned kRegSoftReset = 25;
constexpr unsigned kRegPhaseOffset = 28;

constexpr unsigned kInstructionBase = 0x100;
constexpr unsigned kPointerBase = 0x180;
constexpr unsigned kCoefficientBase = 0x400;
constexpr unsigned kBank1Base = 0x400;
constexpr std::uint32_t kPointerMask = 0x7FFFFFFFu;
constexpr std::uint32_t kCoefficientRamMask = 0xFFFFFF00u;
constexpr std::uint32_t kDataMask = 0x00FFFFFFu;

// Strobe registers act on the signal path when written and are never stored.
bool isStrobe(unsigned reg) {
    return reg == kRegNcoLoad || reg == kRegTimingLoad || reg == kRegAgcSnapshot ||
           reg == kRegSoftReset;
}

bool isCoefficientRam(unsigned a) {
    return a >= 64 && a < 256;
}

std::int32_t sext24(std::uint32_t v) {
    // Shifts the 24-bit value to the top and back arithmetically, so 0x800000 becomes -8388608 and
    // 0x7FFFFF stays 8388607.
    return static_cast<std::int32_t>(v << 8) >> 8;
}

}  // namespace

Chip::Chip(ChipType type, const SimFaults& faults, InputGenerator& inputs)
    : type_(type), faults_(faults), path_(std::make_unique<SignalPath>(*this, inputs)) {}

Chip::~Chip() = default;

void Chip::clearRegisters() {
    for (auto& ch : channels_) ch.reg.fill(0);
    wide_.fill(0);
    // The monitor table starts as the identity, entry i selecting item i.
    for (unsigned i = 0; i < table_.size(); ++i) table_[i] = i;
    monitorIndex_ = 0;
    monitorSnapshot_.fill(0);
}

void Chip::powerUp(std::int64_t boardTime) {
    clearRegisters();
    for (auto& ch : channels_) {
        // Filled through the instruction fault so a stuck-at-1 bit shows even in the power-up
        // contents; the channel index comes from the element's position in channels_.
        ch.instruction.fill(
            applyInstructionFault(static_cast<unsigned>(&ch - channels_.data()), 0));
        ch.pointer.fill(0);
        ch.coefficientRam.fill(0);
        for (auto& bank : ch.data) bank.fill(0);
    }
    path_->powerUp(boardTime);
    // Each channel is told its memories changed, since its instructions and coefficient RAM were
    // just cleared.
    for (unsigned c = 0; c < 4; ++c) path_->memoryChanged(c);
}

void Chip::resetRelease(std::int64_t boardTime) {
    // Unlike powerUp, a reset release keeps the instruction, pointer, coefficient and data
    // memories.
    clearRegisters();
    path_->resetRelease(boardTime);
}

std::uint32_t Chip::applyInstructionFault(unsigned c, std::uint32_t value) const {
    // A negative bit number means no instruction fault; only the named channel is affected.
    if (faults_.stuckInstructionBit < 0 || faults_.stuckInstructionChannel != static_cast<int>(c))
        return value;
    std::uint32_t bit = 1u << (faults_.stuckInstructionBit & 31);
    return faults_.stuckInstructionLevel ? (value | bit) : (value & ~bit);
}

std::uint32_t Chip::coefficientWord(unsigned c, unsigned a) const {
    // ROM is checked first, so a ROM address never reaches the RAM array; addresses that are
    // neither ROM nor RAM read as 0.
    a %= kCoefficientSpace;
    if (isRomAddress(a)) {
        if (faults_.wrongRomAddress == static_cast<int>(a)) return faults_.wrongRomWord;
        return romWord(a);
    }
    if (isCoefficientRam(a)) return channels_[c].coefficientRam[a];
    return 0;
}

void Chip::write(std::uint16_t address, std::uint32_t value, std::int64_t boardTime) {
    // Any write restarts the monitor sequence, so the next readMonitor takes a fresh snapshot.
    monitorIndex_ = 0;
    unsigned digit = address >> 12;
    unsigned offset = address & 0xFFFu;
    if (digit < 4) {
        if (offset < 0x800) writeChannel(digit, offset, value, boardTime);
    } else if (digit == 0xF) {
        if (offset < 0x800) {
            // Digit F below 0x800 is a broadcast: the same word goes to all four channels, each
            // with its own strobe actions.
            for (unsigned c = 0; c < 4; ++c) writeChannel(c, offset, value, boardTime);
        } else if (offset <= 0x809) {
            writeChipWide(offset - 0x800, value, boardTime);
        } else if (offset >= 0x820 && offset <= 0x83F) {
            table_[offset - 0x820] = value;
        }
    }
}

std::uint32_t Chip::read(std::uint16_t address, std::int64_t /*boardTime*/) {
    unsigned digit = address >> 12;
    unsigned offset = address & 0xFFFu;
    if (digit < 4) return offset < 0x800 ? readChannel(digit, offset) : 0;
    if (digit != 0xF) return 0;
    // A broadcast address reads from channel 0.
    if (offset < 0x800) return readChannel(0, offset);
    if (offset <= 0x809) return readChipWide(offset - 0x800);
    if (offset >= 0x820 && offset <= 0x83F) return table_[offset - 0x820];
    return 0;
}

void Chip::writeChannel(unsigned c, unsigned offset, std::uint32_t value, std::int64_t boardTime) {
    ChannelMemory& ch = channels_[c];
    // In data memory mode the offsets address the two data banks instead of registers and
    // memories: bank 0 at 0-767 and bank 1 at 0x400-0x6FF. Values are kept to 24 bits and
    // sign-extended.
    if (dataMemoryMode()) {
        if (offset < kDataWords) {
            ch.data[0][offset] = sext24(value & kDataMask);
        } else if (offset >= kBank1Base && offset < kBank1Base + kDataWords) {
            ch.data[1][offset - kBank1Base] = sext24(value & kDataMask);
        }
        return;
    }
    if (offset < kControlRegisters) {
        writeControl(c, offset, value, boardTime);
    } else if (offset >= kInstructionBase && offset < kPointerBase) {
        unsigned j = offset - kInstructionBase;
        ch.instruction[j] = applyInstructionFault(c, value);
        path_->memoryChanged(c);
        // Word 1 of an instruction also sets the stage's live buffer pointer.
        if (j % 4 == 1) {
            unsigned i = j / 4;
            // Only the low 13 bits of the pointer word are replaced; the bits above keep their
            // value.
            ch.pointer[i] = (ch.pointer[i] & ~0x1FFFu) | (ch.instruction[j] & 0x1FFFu);
        }
    } else if (offset >= kPointerBase && offset < 0x200) {
        // Pointer words sit at every fourth address; writes between them are dropped, and each
        // stored value is kept to 31 bits.
        if ((offset - kPointerBase) % 4 == 0)
            ch.pointer[(offset - kPointerBase) / 4] = value & kPointerMask;
    } else if (offset >= kCoefficientBase && offset < kCoefficientBase + kCoefficientSpace) {
        unsigned a = offset - kCoefficientBase;
        if (isCoefficientRam(a)) {
            // Writes to ROM addresses are ignored; RAM keeps only the upper 24 bits of the word.
            ch.coefficientRam[a] = value & kCoefficientRamMask;
            path_->memoryChanged(c);
        }
    }
}

std::uint32_t Chip::readChannel(unsigned c, unsigned offset) const {
    const ChannelMemory& ch = channels_[c];
    if (dataMemoryMode()) {
        // Returned as the low 24 bits of the two's-complement value, so -1 reads as 0x00FFFFFF.
        if (offset < kDataWords) return static_cast<std::uint32_t>(ch.data[0][offset]) & kDataMask;
        if (offset >= kBank1Base && offset < kBank1Base + kDataWords)
            return static_cast<std::uint32_t>(ch.data[1][offset - kBank1Base]) & kDataMask;
        return 0;
    }
    if (offset < kControlRegisters) return readControl(c, offset);
    if (offset >= kInstructionBase && offset < kPointerBase)
        return ch.instruction[offset - kInstructionBase];
    if (offset >= kPointerBase && offset < 0x200)
        return (offset - kPointerBase) % 4 == 0 ? ch.pointer[(offset - kPointerBase) / 4] : 0;
    if (offset >= kCoefficientBase && offset < kCoefficientBase + kCoefficientSpace)
        return coefficientWord(c, offset - kCoefficientBase);
    return 0;
}

void Chip::writeControl(unsigned c, unsigned reg, std::uint32_t value, std::int64_t boardTime) {
    // Register 28 exists only on the QRV type; on the other type it is neither stored nor read
    // back.
    if (reg == kRegPhaseOffset && !isQrv()) return;
    if (!isStrobe(reg)) channels_[c].reg[reg] = value;
    switch (reg) {
        case kRegNcoLoad:
            path_->loadNcoWord(c);
            break;
        case kRegTimingLoad:
            path_->loadTimingStep(c);
            break;
        case kRegAgcSnapshot:
            path_->snapshotAgcGain(c);
            break;
        case kRegSoftReset:
            path_->softReset(c, boardTime);
            break;
        default:
            break;
    }
}

std::uint32_t Chip::readControl(unsigned c, unsigned reg) const {
    // These two strobe addresses read back live values from the signal path rather than from
    // storage.
    if (reg == kRegNcoLoad) return path_->activeNcoWord(c);
    if (reg == kRegAgcSnapshot) return path_->agcSnapshot(c);
    // On the other type, every remaining control register reads as 0.
    if (!isQrv()) return 0;
    if (reg == kRegTimingLoad || reg == kRegSoftReset) return 0;
    return channels_[c].reg[reg];
}

void Chip::writeChipWide(unsigned offset, std::uint32_t value, std::int64_t boardTime) {
    switch (offset) {
        case kDetectorResult:
            // A write to the detector result register restarts detection; the value itself is not
            // stored.
            path_->restartDetector();
            return;
        case kSoftwareSync:
            // The signal path receives bit 7 of the sync control register along with the time.
            path_->softwareSync(boardTime, (wide_[kSyncControl] & 0x80u) != 0);
            return;
        default:
            break;
    }
    wide_[offset] = value;
    if (offset == kUpInput) path_->upInputWritten();
}

std::uint32_t Chip::readChipWide(unsigned offset) const {
    if (offset == kDetectorResult) return path_->detectorResult();
    if (offset == kSoftwareSync) return 0;
    return wide_[offset];
}

std::uint16_t Chip::readMonitor() {
    unsigned k = monitorIndex_;
    monitorIndex_ = (monitorIndex_ + 1) % 32;
    // The snapshot is taken on the first read of each cycle of 32, so all items read in one cycle
    // come from one moment.
    if (k == 0) path_->monitorItems(monitorSnapshot_);
    // On the QRV type the first read of a cycle returns 0, and reads 2-32 give table entries 0-30;
    // the other type gives entries 0-31. Each entry is kept to 5 bits to index the 32 items.
    if (isQrv()) return k == 0 ? 0 : monitorSnapshot_[table_[k - 1] & 31];
    return monitorSnapshot_[table_[k] & 31];
}

void Chip::run(std::int64_t from, std::int64_t to, double clkHz, bool framesWatched) {
    path_->run(from, to, clkHz, framesWatched);
}

}  // namespace qrx::sim
