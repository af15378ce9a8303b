#pragma once

#include "diag/diag_target.h"

namespace qrx {

// Raw register items of the test menu. Entries are not limited: whatever
// converts is sent to the board; an empty entry (or one that does not convert)
// returns to the menu without an access.
void pokeChipRegister(DiagTarget& target);
void peekChipRegister(DiagTarget& target);
void pokeBoardRegister(DiagTarget& target);
void peekBoardRegister(DiagTarget& target);

// Pulses the chip's reset line (board register 0, bit 0).
void hardwareReset(DiagTarget& target);
// Soft reset of one channel (0 to 3) or, for any other number, of all four.
void softwareReset(DiagTarget& target);
// One SyncO pulse.
void sendSyncO(DiagTarget& target);

}  // namespace qrx
