// Reals as people type them: the menus' value prompts, the command line's
// frequencies, the simulator's signal file and the remote commands all read
// "150k", "10.7MHz" and "65 MHz" alike.
#pragma once

#include <optional>
#include <string_view>

namespace qrx {

// scanf "%lg", independent of the process locale.
std::optional<double> scanReal(std::string_view text);
// A real as typed at a value prompt: a number, optionally followed by an SI
// prefix k, M or G and/or "Hz" ("65 MHz", "5M", "2.5kHz"), blanks around
// them allowed. Anything else after the number makes it no entry at all.
std::optional<double> scanRealWithUnit(std::string_view text);
// The same, but only a finite number: what a frequency option or setting
// takes ("nan" and "inf" are no frequency).
std::optional<double> scanFrequency(std::string_view text);

}  // namespace qrx
