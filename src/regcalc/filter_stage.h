// One stage of a channel's filter engine chain, the sources of its taps and
// the coefficient RAM image that imported taps are laid into.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/console.h"

namespace qrx {

struct FilterStage {
    // What was odd about the stage's coefficient file (each names the file);
    // the report lists them.
    std::vector<std::string> warnings;

    std::int16_t symmetric = 0;      // |taps| symmetric about the centre
    std::int16_t evenSymmetric = 0;  // symmetric and first tap == last (0: antisymmetric)
    std::int16_t evenLength = 0;
    std::int16_t complex = 0;
    std::int16_t halfband = 0;  // every other tap zero
    std::int16_t resampler = 0;
    std::int16_t taps = 0;
    std::int16_t coefAddress = 0;  // in the engine's coefficient address space
    std::int16_t firstStage = 0;
    std::int16_t fir1Active = 0;
    std::int16_t outputDestination = 0;
    std::int16_t nextInstruction = 0;
    std::int16_t decimating = 0;
    double decimation = 1.0;
    std::int16_t outputsPerRun = 1;
    std::int16_t serialFlag = 0;
};

// Coefficient RAM: word k holds coefficient address 64 + k.
inline constexpr int kCoefficientWords = 192;
inline constexpr int kCoefficientRamStart = 64;
using CoefficientImage = std::array<std::uint32_t, kCoefficientWords>;

// Tap source codes of fir1Source..fir3Source; 6 and any unknown code bypass.
inline constexpr std::int16_t kSourceImported = 0;
inline constexpr std::int16_t kSourceBypass = 6;

// What a FIR stage filters with, in a few characters: "HB1" to "HB5" for the
// ROM halfbands, the coefficient file's name without folder or extension,
// "bypass".
std::string filterSourceName(std::int16_t source, const std::string& coefFilePath);

// Left-aligned 22-bit two's complement word of a coefficient in [-1, 1).
std::uint32_t quantizeCoefficient(double x);

// An imported .imp file as read: real parts and, for a complex filter, the
// imaginary parts (0 on a one-number line).
struct CoefficientFile {
    std::vector<double> real;
    std::vector<double> imag;
    bool complex = false;
    // A header line that reads as a number, no taps at all, a line after
    // the header that is not a number: each is named here, with the file.
    std::vector<std::string> warnings;
    // Why a file that is there was not read ("larger than N bytes", ...).
    std::string openProblem;
};

inline constexpr int kMaxImportedTaps = 255;

// Reads the taps after the 7 header lines, up to the first line that is not
// a number. False when the file cannot be opened or is larger than any
// coefficient file (kTextInputBound): nothing of it is read then.
bool readCoefficientFile(const std::string& path, CoefficientFile& file);

// Sets the tap-source fields of the stage for `source`; for an imported
// source also reads "<coefFilePath>.imp" and appends its words to the image
// at coefCursor. Returns 0, or 1 when the coefficient file could not be
// opened (reported on the console; the stage then keeps its description).
int loadFilterStage(Console& console, FilterStage& stage, std::int16_t source,
                    const std::string& coefFilePath, CoefficientImage& image,
                    std::int16_t& coefCursor);

// "COULD NOT OPEN FILE" with the path, then a key wait. A reason other than
// the file's absence ("larger than N bytes") goes on a line of its own.
void reportFileNotOpened(Console& console, const std::string& path, const std::string& reason = {});

}  // namespace qrx
