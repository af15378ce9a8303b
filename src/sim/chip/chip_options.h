// Settings of the simulated chip that are not part of its registers: which
// model it is, and the faults tests can switch on.
#pragma once

#include <cstdint>

namespace qrx::sim {

// Same numbering as the configuration's target device.
enum class ChipType { Qrx74310 = 0, Qrv7431 = 1 };

struct SimFaults {
    // One line of the chip data bus stuck at a level (bit 0..31, -1 = none);
    // affects every chip write and read, over both transports.
    int stuckDataBit = -1;
    int stuckDataLevel = 0;
    // One bit of one channel's instruction memory stuck (all words of it).
    int stuckInstructionChannel = -1;
    int stuckInstructionBit = -1;
    int stuckInstructionLevel = 0;
    // One coefficient ROM address answering a wrong word (-1 = none).
    int wrongRomAddress = -1;
    std::uint32_t wrongRomWord = 0;
    // The board never sees a sync start on any output.
    bool noSync = false;
};

}  // namespace qrx::sim
