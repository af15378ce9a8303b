// Input source and number format texts, shown alike by the data path menu
// and the input level detector menu.
#pragma once

#include <array>

namespace qrx {

// Indexed by the stored source code 0 to 6, in the same order as kSourceList. Callers read it
// through menu::pick, so a code outside 0 to 6 gets the caller's own "undefined" text instead.
inline constexpr std::array<const char*, 7> kSourceCurrent{
    "Current Input Source:  AIN",
    "Current Input Source:  BIN",
    "Current Input Source:  CIN",
    "Current Input Source:  DIN",
    "Current Input Source:  uP (ENI bit, enabled)",
    "Current Input Source:  uP (ENI bit, disabled)",
    "Current Input Source:  uP (ENI pulse)"};
// The choice list for the source prompt, one code per entry. The level detector's source item
// draws it at column 5 from row 6, which fills rows 6 to 12, and puts the prompt at row 15.
inline constexpr std::array<const char*, 7> kSourceList{"0 = AIN",
                                                        "1 = BIN",
                                                        "2 = CIN",
                                                        "3 = DIN",
                                                        "4 = uP (ENI bit, enabled)",
                                                        "5 = uP (ENI bit, disabled)",
                                                        "6 = uP (ENI pulse)"};

// Codes 4 (on QRV7431) to 10 are followed by "(set for %d dB)".
inline constexpr std::array<const char*, 11> kModeCurrent{
    "Current Mode:  Fixed Point",
    "Current Mode:  11 mant, 3 exp, 30 dB range",
    "Current Mode:  12 mant, 3 exp, 24 dB range",
    "Current Mode:  13 mant, 3 exp, 18 dB range",
    "Current Mode:  14 mant, 2 exp, 18 dB maximum range ",
    "Current Mode:  11 mant, 3 exp, 42 dB maximum range ",
    "Current Mode:  12 mant, 3 exp, 42 dB maximum range ",
    "Current Mode:  13 mant, 3 exp, 42 dB maximum range ",
    "Current Mode:  14 mant, 3 exp, 42 dB maximum range ",
    "Current Mode:  15 mant, 2 exp, 18 dB maximum range ",
    "Current Mode:  16 mant, 1 exp,  6 dB maximum range "};
// Codes 0 to 3 are offered on every model. The level detector draws them at rows 6 to 9, and the
// model-specific codes follow from row 10.
inline constexpr std::array<const char*, 4> kModeListCommon{
    " 0 = Fixed Point", " 1 = Floating Point--11b/3b, 30 dB exponent range",
    " 2 = Floating Point--12b/3b, 24 dB exponent range",
    " 3 = Floating Point--13b/3b, 18 dB exponent range"};
// Drawn only when targetDevice is nonzero. Otherwise the level detector draws a single code 4 line
// that reads 12 dB, and it caps the prompt at 4.
inline constexpr std::array<const char*, 7> kModeListQrv{
    " 4 = Floating Point--14b/2b, 18 dB maximum exponent range",
    " 5 = Floating Point--11b/3b, 42 dB maximum exponent range",
    " 6 = Floating Point--12b/3b, 42 dB maximum exponent range",
    " 7 = Floating Point--13b/3b, 42 dB maximum exponent range",
    " 8 = Floating Point--14b/3b, 42 dB maximum exponent range",
    " 9 = Floating Point--15b/2b, 18 dB maximum exponent range",
    "10 = Floating Point--16b/1b,  6 dB maximum exponent range"};

}  // namespace qrx
