/*
 * Holds the chip's ROM words in two constant tables and answers address lookups. Addresses 0-63
 * come straight from a 64-word table. Addresses 288-479 come from a 192-tap symmetric resampler
 * prototype built from 95 stored words, one centre word and their mirror image. isRomAddress and
 * romWord use the same bounds, so every address that isRomAddress accepts gets a table word from
 * romWord, and every other address gives 0.
 */
#include "chip/coefficient_rom.h"

#include <array>

namespace qrx {

namespace {

// Indexed directly by coefficient address. The groups fill addresses 0-40, zeros hold 41-47, and
// the eight phasor pairs fill 48-63, for 64 entries.
constexpr std::array<std::uint32_t, 64> kLowRom = {
    // bypass, inverting bypass, half-gain bypass
    0x00000000, 0x7FFFFC00, 0x00000000, 0x80000400, 0x00000000, 0x40000000,
    // HB1
    0xFBFE4000, 0x24010000, 0x3FFE8000,
    // HB2
    0x00C25000, 0xF9B93000, 0x25840000, 0x3FFF0000,
    // HB3
    0xFFD53800, 0x0195A800, 0xF83FE000, 0x26548000, 0x3FFE8000,
    // HB4
    0x000C6800, 0xFF832000, 0xFD896000, 0xF70D6000, 0x26EC8000, 0x40000000,
    // HB5
    0xFFF4A000, 0x00525800, 0xFEB32000, 0x03E92000, 0xF581A000, 0x279B0000, 0x40000000,
    // IHB1 outer words
    0xFFE94400, 0x00A4B400, 0xFD664000, 0x07D24000, 0xEB034000, 0x4F360000,
    // IHB2 outer words
    0xFFAA2400, 0x032B6000, 0xF07F4000, 0x4CAB3C00,
    // 41-47 unused
    0, 0, 0, 0, 0, 0, 0,
    // (cos, sin) of k * 45 degrees
    0x7FFFFC00, 0x00000000, 0x5A827800, 0x5A827800, 0x00000000, 0x7FFFFC00, 0xA57D8800, 0x5A827800,
    0x80000400, 0x00000000, 0xA57D8800, 0xA57D8800, 0x00000000, 0x80000400, 0x5A827800, 0xA57D8800};

// First half of the even-symmetric resampler prototype.
constexpr std::array<std::uint32_t, 95> kResamplerHalf = {
    0x00400000, 0x00691000, 0x007A9000, 0x008C9000, 0x009ED000, 0x00B0E000, 0x00C23000, 0x00D24000,
    0x00E09000, 0x00ECC000, 0x00F62000, 0x00FBC000, 0x00FCB000, 0x00F97000, 0x00EFF000, 0x00E05000,
    0x00C98000, 0x00AAD000, 0x0083B000, 0x00537000, 0x0019A000, 0xFFD59000, 0xFF86F000, 0xFF2D9000,
    0xFEC93000, 0xFE59C000, 0xFDDF8000, 0xFD5A6000, 0xFCCB0000, 0xFC31F000, 0xFB900000, 0xFAE60000,
    0xFA354000, 0xF97F0000, 0xF8C4C000, 0xF8088000, 0xF74C4000, 0xF691C000, 0xF5DB8000, 0xF52C0000,
    0xF4860000, 0xF3EC0000, 0xF3614000, 0xF2E88000, 0xF284C000, 0xF2398000, 0xF2094000, 0xF1F7C000,
    0xF2080000, 0xF23C8000, 0xF298C000, 0xF31F0000, 0xF3D28000, 0xF4B50000, 0xF5C90000, 0xF7104000,
    0xF88C4000, 0xFA3E8000, 0xFC27C000, 0xFE48C000, 0x00A14000, 0x03314000, 0x05F7C000, 0x08F40000,
    0x0C240000, 0x0F860000, 0x13170000, 0x16D40000, 0x1ABA0000, 0x1EC50000, 0x22F10000, 0x273A0000,
    0x2B990000, 0x300A0000, 0x34880000, 0x390C0000, 0x3D910000, 0x420F0000, 0x46820000, 0x4AE20000,
    0x4F2A0000, 0x53520000, 0x57540000, 0x5B2B0000, 0x5ED00000, 0x623E0000, 0x656E0000, 0x685D0000,
    0x6B050000, 0x6D620000, 0x6F700000, 0x712C0000, 0x72920000, 0x73A10000, 0x74560000};

// The resampler window covers 192 addresses, 288 to 479; the end bound is exclusive.
constexpr unsigned kResamplerBase = 288;
constexpr unsigned kResamplerEnd = 480;
// Both middle taps, offsets 95 and 96, use this word, because the 95-word half table stops at
// index 94.
constexpr std::uint32_t kResamplerCentre = 0x74B08000;

}  // namespace

// Addresses 64-287 and 480 upward fall between or past the two tables and are not ROM.
bool isRomAddress(unsigned address) {
    return address < kLowRom.size() || (address >= kResamplerBase && address < kResamplerEnd);
}

std::uint32_t romWord(unsigned address) {
    if (address < kLowRom.size()) return kLowRom[address];
    // Gaps between the tables and addresses past them return 0, the same value romWord gives
    // outside the ROM.
    if (address < kResamplerBase || address >= kResamplerEnd) return 0;
    unsigned i = address - kResamplerBase;
    // Offsets i and 191 - i map to the same tap. For example, address 478 gives i = 190, which
    // mirrors to 1 and reads kResamplerHalf[1]; addresses 288 and 479 both read index 0.
    if (i > 191 - i) i = 191 - i;  // mirror image of the second half
    // Offset 95 stays at 95 and offset 96 mirrors to 95; both are past the half table, so both
    // take the centre word.
    return i < kResamplerHalf.size() ? kResamplerHalf[i] : kResamplerCentre;
}

}  // namespace qrx
