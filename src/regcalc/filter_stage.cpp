#include "regcalc/filter_stage.h"

#include <cmath>
#include <cstdio>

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

    bool symmetric = true;
    for (int i = 0; i < n && symmetric; ++i) {
        if (std::fabs(r[i]) != std::fabs(r[n - 1 - i])) symmetric = false;
    }
    stage.symmetric = symmetric ? 1 : 0;
    stage.evenSymmetric = symmetric && n > 0 && r[0] == r[n - 1] ? 1 : 0;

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

std::uint32_t quantizeCoefficient(double x) {
    return wrapToU32(truncToInt64(x * 2147483648.0)) & 0xFFFFFC00u;
}

bool readCoefficientFile(const std::string& path, CoefficientFile& file) {
    file = CoefficientFile{};
    LinePieceReader reader(path);
    if (!reader.isOpen()) return false;
    std::string line;
    for (int i = 0; i < 7; ++i) {
        if (!reader.next(line)) return true;
    }
    while (static_cast<int>(file.real.size()) < kMaxImportedTaps && reader.next(line)) {
        double re = 0.0;
        double im = 0.0;
        const int fields = std::sscanf(line.c_str(), "%lg %lg", &re, &im);
        if (fields < 1) break;
        if (fields == 2) file.complex = true;
        file.real.push_back(re);
        file.imag.push_back(fields == 2 ? im : 0.0);
    }
    return true;
}

int loadFilterStage(Console& console, FilterStage& stage, std::int16_t source,
                    const std::string& coefFilePath, CoefficientImage& image,
                    std::int16_t& coefCursor) {
    if (source == kSourceImported) {
        const std::string path = coefFilePath + ".imp";
        CoefficientFile file;
        if (!readCoefficientFile(path, file)) {
            reportFileNotOpened(console, path);
            return 1;
        }
        classify(file, stage);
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

void reportFileNotOpened(Console& console, const std::string& path) {
    console.print("COULD NOT OPEN FILE %s \n", path.c_str());
    console.print("    PRESS A KEY \n");
    console.readKey();
}

}  // namespace qrx
