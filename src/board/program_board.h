// Program Eval Board and Generate Batch File: bring the register value files
// <base>.rtp and <base>.r0 to <base>.r3 to the chip, or into <base>.bat.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "board/board_access.h"
#include "ui/console.h"

namespace qrx {

struct CommonConfig;

using RegisterImage = std::array<std::uint32_t, 170>;

// Writes every register and memory word of the set into the chip and keeps
// the values in registerImage. A missing file stops it after a console
// message and a key wait; what was written before stays.
void programBoard(Console& console, BoardAccess& board, std::int16_t port, std::int16_t select,
                  const std::string& basePath, RegisterImage& registerImage,
                  const CommonConfig& common);

// Same sequence as "wr743" lines in <base>.bat (created or replaced).
void writeBatchFile(Console& console, Clock& clock, std::int16_t port, std::int16_t select,
                    const std::string& basePath, RegisterImage& registerImage);

// The same, returning 0 when every file was read (and, for the batch file,
// written; for the board, every write done) and 1 otherwise; for commands
// without an operator.
int programBoardFromFiles(Console& console, BoardAccess& board, std::int16_t port,
                          std::int16_t select, const std::string& basePath,
                          RegisterImage& registerImage, const CommonConfig& common);
int writeBatchFileFromFiles(Console& console, Clock& clock, std::int16_t port, std::int16_t select,
                            const std::string& basePath, RegisterImage& registerImage);

}  // namespace qrx
