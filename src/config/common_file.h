// The chip-wide file <base>.top of a configuration set.
#pragma once

#include <string>
#include <vector>

#include "config/common_config.h"
#include "config/value_lines.h"
#include "ui/console.h"

namespace qrx {

// The 69 value lines of the .top file, in file order, pointing into `common`.
std::vector<ValueLine> commonFileLines(CommonConfig& common);

// Writes <base>.top. Returns 0 when written; 1 when it could not be written,
// after "COULD NOT OPEN FILE" (no key wait; the old file stays).
int saveCommonFile(Console& console, const CommonConfig& common, const std::string& base);

// Defaults overlaid with what <base>.top supplies; an empty base gives the
// defaults silently, a missing file after a message and a key wait.
void loadCommonFile(Console& console, CommonConfig& common, const std::string& base);

// What loadCommonFile would give, without a word to the operator: the
// defaults where <base>.top cannot be read (or base is empty).
CommonConfig storedCommonConfig(const std::string& base);

}  // namespace qrx
