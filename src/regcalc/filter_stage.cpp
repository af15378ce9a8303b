#include "regcalc/filter_stage.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "base/number_line.h"
#include "regcalc/fixed_width.h"
#include "regcalc/text_file.h"

namespace qrx {

namespace {

struct RomFilter {
    std::int16_t taps;
    std::int16_t coefAddress;
};

// Halfbands HB1..HB5 in the coefficient ROM.
constexpr RomFilter kRomHalfbands[] = {{7, 6}, {11, 9}, {15, 13}, {19, 18}, {23, 24}};

void classify(const CoefficientFile& file, FilterStage& stage) {
    const std::vector<double>& r = file.real;
    const int n = static_cast<int>(r.size());
    stage.taps = static_cast<std::int16_t>(n);
    stage.evenLength = n % 2 == 0 ? 1 : 0;
    stage.complex = file.complex ? 1 : 0;

    // The chip folds a stage on the sign of its mirrored taps, so equal
    // magnitudes are not enough: every pair must be equal (even symmetry) or
    // every pair negated (odd symmetry; the centre tap of an odd length
    // pairs with nothing). Anything else is stored in full.
    bool even = true;
    bool odd = true;
    for (int i = 0; i < n - 1 - i; ++i) {
        if (r[i] != r[n - 1 - i]) even = false;
        if (r[i] != -r[n - 1 - i]) odd = false;
    }
    const bool symmetric = even || odd;
    stage.symmetric = symmetric ? 1 : 0;
    stage.evenSymmetric = even && n > 0 ? 1 : 0;

    // The zero taps of a halfband only have to vanish at 21 fractional bits.
    bool halfband = symmetric && stage.evenSymmetric && n % 2 == 1 && !file.complex;
    for (int i = 1; halfband && i < (n - 1) / 2; i += 2) {
        if (std::floor(r[i] * 2097152.0 + 0.5) != 0.0) halfband = false;
    }
    stage.halfband = halfband ? 1 : 0;
}

void store(CoefficientImage& image, std::int16_t& coefCursor, double value) {
    if (coefCursor < 0 || coefCursor >= kCoefficientWords) return;
    image[coefCursor] = quantizeCoefficient(value);
    ++coefCursor;
}

void storeTaps(const CoefficientFile& file, const FilterStage& stage, CoefficientImage& image,
               std::int16_t& coefCursor) {
    const std::vector<double>& r = file.real;
    const int n = static_cast<int>(r.size());
    if (stage.complex) {
        for (int i = 0; i < n; ++i) {
            // A pair goes in whole or not at all.
            if (coefCursor < 0 || coefCursor + 1 >= kCoefficientWords) break;
            store(image, coefCursor, r[i]);
            store(image, coefCursor, file.imag[i]);
        }
    } else if (stage.halfband) {
        const int centre = (n - 1) / 2;
        for (int i = 0; i < centre; i += 2) store(image, coefCursor, r[i]);
        store(image, coefCursor, r[centre]);
    } else if (stage.symmetric) {
        for (int i = 0; i < (n + 1) / 2; ++i) store(image, coefCursor, r[i]);
    } else {
        for (int i = 0; i < n; ++i) store(image, coefCursor, r[i]);
    }
}

}  // namespace

std::string filterSourceName(std::int16_t source, const std::string& coefFilePath) {
    if (source == kSourceImported) {
        const std::size_t slash = coefFilePath.find_last_of('/');
        return slash == std::string::npos ? coefFilePath : coefFilePath.substr(slash + 1);
    }
    if (source >= 1 && source <= static_cast<std::int16_t>(std::size(kRomHalfbands)))
        return "HB" + std::to_string(source);
    return "bypass";
}

std::uint32_t quantizeCoefficient(double x) {
    return wrapToU32(truncToInt64(x * 2147483648.0)) & 0xFFFFFC00u;
}

namespace {

bool isBlank(const std::string& line) {
    return line.find_first_not_of(" \t\r\n") == std::string::npos;
}

// A header line that starts like a number and is one ("Infinite ..." or
// "Nanosecond ..." would scan as one too).
bool readsAsNumber(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos ||
        std::string_view("+-.0123456789").find(line[first]) == std::string_view::npos)
        return false;
    return readNumberLine(line).count > 0;
}

}  // namespace

bool readCoefficientFile(const std::string& path, CoefficientFile& file) {
    file = CoefficientFile{};
    LinePieceReader reader(path, kTextInputBound);
    if (!reader.isOpen()) {
        file.openProblem = reader.openProblem();
        return false;
    }
    std::string line;
    int lineNumber = 0;
    // The header lines are lines whatever their length (a long one read in
    // pieces would push the taps a line down). A file without its header
    // would lose its first taps there unnoticed.
    for (; lineNumber < kNumberFileHeaderLines && reader.nextLine(line); ++lineNumber) {
        if (readsAsNumber(line))
            file.warnings.push_back(path + ": header line " + std::to_string(lineNumber + 1) +
                                    " reads as a number (" + quotedLine(line) +
                                    "); the first 7 lines are skipped as the header");
    }
    TapLineCheck odd;
    while (static_cast<int>(file.real.size()) < kMaxImportedTaps && reader.next(line)) {
        ++lineNumber;
        const NumberLine numbers = readNumberLine(line);
        if (numbers.count == 0) {
            // Blank lines at the end are no loss; anything else ends the taps early.
            bool restBlank = isBlank(line);
            for (std::string rest; restBlank && reader.next(rest);) restBlank = isBlank(rest);
            if (!restBlank)
                file.warnings.push_back(path + ": line " + std::to_string(lineNumber) +
                                        " is not a number (" + quotedLine(line) +
                                        "); the taps end before it");
            break;
        }
        const double re = numbers.values[0];
        const double im = numbers.count == 2 ? numbers.values[1] : 0.0;
        odd.check(lineNumber, line, numbers);
        if (numbers.count == 2) file.complex = true;
        file.real.push_back(re);
        file.imag.push_back(im);
    }
    odd.report(path, file.warnings);
    if (file.real.empty()) file.warnings.push_back(path + ": no taps after the 7 header lines");
    return true;
}

int loadFilterStage(Console& console, FilterStage& stage, std::int16_t source,
                    const std::string& coefFilePath, CoefficientImage& image,
                    std::int16_t& coefCursor) {
    if (source == kSourceImported) {
        const std::string path = coefFilePath + ".imp";
        CoefficientFile file;
        if (!readCoefficientFile(path, file)) {
            reportFileNotOpened(console, path, file.openProblem);
            return 1;
        }
        classify(file, stage);
        stage.warnings = file.warnings;
        stage.coefAddress = static_cast<std::int16_t>(kCoefficientRamStart + coefCursor);
        storeTaps(file, stage, image, coefCursor);
        return 0;
    }
    stage.complex = 0;
    if (source >= 1 && source <= 5) {
        const RomFilter& rom = kRomHalfbands[source - 1];
        stage.taps = rom.taps;
        stage.coefAddress = rom.coefAddress;
        stage.symmetric = 1;
        stage.evenSymmetric = 1;
        stage.evenLength = 0;
        stage.halfband = 1;
        return 0;
    }
    // Bypass: the two-tap unit impulse at ROM address 0.
    stage.taps = 2;
    stage.coefAddress = 0;
    stage.symmetric = 0;
    stage.evenSymmetric = 0;
    stage.evenLength = 1;
    stage.halfband = 0;
    return 0;
}

void reportFileNotOpened(Console& console, const std::string& path, const std::string& reason) {
    console.print("COULD NOT OPEN FILE %s \n", path.c_str());
    if (!reason.empty()) console.print("    %s \n", reason.c_str());
    console.print("    PRESS A KEY \n");
    console.readKey();
}

}  // namespace qrx
