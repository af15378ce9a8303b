/*
 * Reads the program's text result files, sorts each into a level sweep or response, a capture of
 * I/Q samples, or a set of filter taps, and turns one or more files of one kind into a plot
 * figure. readResultFile keeps a fixed number of header lines, then parses each later line as one
 * or two numbers into the parallel first and second columns, and chooses the kind from the header
 * and the shape of the values. figureForFiles refuses mixed kinds and builds one panel for levels
 * or two for captures and taps. Captures use capturedOutputs to split interleaved samples by
 * output and spectrumOf for their spectra; taps use tapResponse.
 */
#include "plot/result_file.h"

#include <fftw3.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <sstream>

#include "base/input_file.h"
#include "base/number_line.h"

namespace qrx {

namespace {

// Dividing a captured word by 2^31 maps the signed 32-bit range onto -1 to 1, so the time panel
// reads as a fraction of full scale.
constexpr double kCaptureFullScale = 2147483648.0;  // left-justified 32-bit words
// These are intervals, not points: tapResponse evaluates kResponsePoints + 1 frequencies so that
// both -1/2 and 1/2 are included.
constexpr int kResponsePoints = 1024;

// Curves are labelled by file name only, not by the whole path.
std::string nameOf(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// Magnitude spectrum of a complex sequence in dB relative to a full-scale
// tone, with a Blackman window, bins from -N/2 to N/2 - 1.
void spectrumOf(const std::vector<std::complex<double>>& x, std::vector<double>& bins,
                std::vector<double>& levels) {
    // Dividing each magnitude by the window's sum means a full-scale tone at a bin centre comes
    // out near 0 dB whatever the length. An empty input leaves both outputs empty.
    const std::size_t n = x.size();
    bins.clear();
    levels.clear();
    if (n == 0) return;
    // The transform runs in place in this one buffer, which is freed only after the levels are
    // read out.
    fftw_complex* buffer = fftw_alloc_complex(n);
    double windowSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
        // For one sample the Blackman formula gives 0.42 - 0.5 + 0.08 = 0, which would make
        // windowSum zero and every magnitude divide by zero, so the single sample gets weight 1.
        const double w = n == 1 ? 1.0 : 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2 * a);
        windowSum += w;
        buffer[i][0] = x[i].real() * w;
        buffer[i][1] = x[i].imag() * w;
    }
    fftw_plan plan =
        fftw_plan_dft_1d(static_cast<int>(n), buffer, buffer, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    for (std::size_t k = 0; k < n; ++k) {
        // This reorders FFTW's output so that negative frequencies come first. For n = 4, (n+1)/2
        // = 2, so k = 0..3 reads bins 2,3,0,1 and labels them -2,-1,0,1. For n = 5 it reads
        // 3,4,0,1,2, labelled -2..2.
        const std::size_t from = (k + (n + 1) / 2) % n;  // negative offsets first
        const double magnitude = std::hypot(buffer[from][0], buffer[from][1]) / windowSum;
        bins.push_back(static_cast<double>(k) - static_cast<double>(n / 2));
        // The 1e-10 floor keeps log10 finite on an exactly zero bin, which then reads -200 dB.
        levels.push_back(20 * std::log10(magnitude + 1e-10));
    }
    fftw_free(buffer);
    // Bin indices become fractions of the sample rate, from -1/2 up to just below 1/2;
    // figureForFiles may scale them to Hz.
    for (double& b : bins) b /= static_cast<double>(n);
}

// Response of taps over -1/2 .. 1/2 of the sample rate, in dB.
void tapResponse(const std::vector<double>& re, const std::vector<double>& im,
                 std::vector<double>& freqs, std::vector<double>& levels) {
    freqs.clear();
    levels.clear();
    // This is a direct sum over the taps at each frequency, not an FFT, so the cost is points
    // times taps. im is indexed by re's size, so both must be the same length.
    for (int k = 0; k <= kResponsePoints; ++k) {
        const double f = -0.5 + static_cast<double>(k) / kResponsePoints;
        std::complex<double> sum = 0;
        for (std::size_t i = 0; i < re.size(); ++i)
            sum += std::complex<double>(re[i], im[i]) *
                   std::polar(1.0, -2 * std::numbers::pi * f * static_cast<double>(i));
        freqs.push_back(f);
        levels.push_back(20 * std::log10(std::abs(sum) + 1e-10));
    }
}

// A sweep tunes the carrier to absolute frequencies; a predicted response
// is against the offset from it.
std::string levelsAxisLabel(const ResultFile& file) {
    // With an empty header, or any other first line, the label falls back to a plain frequency
    // axis. Each rfind(..., 0) == 0 is a starts-with test.
    const std::string first = file.header.empty() ? std::string() : file.header.front();
    if (first.rfind("% frequency sweep:", 0) == 0) return "NCO frequency";
    if (first.rfind("% predicted response", 0) == 0) return "Input frequency offset";
    return "Frequency";
}

}  // namespace

// On any failure this returns nullopt and sets error to a message that starts with the path. On
// success error is left untouched.
std::optional<ResultFile> readResultFile(const std::string& path, std::string& error) {
    // Far above any file the program writes (a whole capture is a few
    // megabytes); a larger file, or one that is not a regular file, is
    // refused before it is read.
    constexpr std::size_t kMaxResultFileBytes = std::size_t{64} << 20;
    InputFileProblem problem;
    int readError;
    // The size limit and the regular-file test are applied by readInputFile. Its problem code and
    // readError are only used to describe a failed read.
    const auto text = readInputFile(path, kMaxResultFileBytes, problem, readError);
    if (!text) {
        error = path + ": cannot be read (" +
                describeInputFileProblem(problem, readError, kMaxResultFileBytes) + ")";
        return std::nullopt;
    }
    std::istringstream in(*text);
    ResultFile file;
    file.path = path;
    std::string line;
    bool capture = false;
    // The program's own result files comment their header lines.
    bool commented = true;
    // Exactly kNumberFileHeaderLines lines are taken as header, whatever they contain. Only the
    // first decides capture, while commented needs every one of them to start with '%'.
    for (int i = 0; i < kNumberFileHeaderLines; ++i) {
        if (!std::getline(in, line)) {
            error = path + ": not a result file (fewer than seven header lines)";
            return std::nullopt;
        }
        if (i == 0) capture = line.rfind("% capture mode:", 0) == 0;
        file.header.push_back(line);
        commented = commented && line.rfind('%', 0) == 0;
    }
    bool anySingle = false, allWithinUnit = true, increasing = true;
    // Lines are read as compute reads a coefficient file's taps, so that
    // plot draws every file compute takes (text after the numbers too).
    TapLineCheck taps;
    int lineNumber = kNumberFileHeaderLines;
    while (std::getline(in, line)) {
        ++lineNumber;
        const NumberLine numbers = readNumberLine(line);
        // Lines that are empty or hold only whitespace are skipped. Any other line without a
        // number rejects the whole file, quoting at most 40 characters of it.
        if (numbers.count == 0) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            error = path + ": not a result file (line \"" + line.substr(0, 40) + "\")";
            return std::nullopt;
        }
        const double a = numbers.values[0];
        // Any count other than two leaves the second column at 0, so one-number tap files still
        // fill both columns.
        const double b = numbers.count == 2 ? numbers.values[1] : 0.0;
        anySingle = anySingle || numbers.count == 1;
        if (!std::isfinite(a) || !std::isfinite(b)) {
            error = path + ": not a result file (line \"" + line.substr(0, 40) + "\")";
            return std::nullopt;
        }
        // Every numeric line is checked as a tap line, whatever kind is chosen later. Its findings
        // are reported only if the file turns out to hold coefficients.
        taps.check(lineNumber, line, numbers);
        // The first column must rise strictly. A repeat such as 1, 2, 2 clears increasing.
        if (!file.first.empty() && !(a > file.first.back())) increasing = false;
        allWithinUnit = allWithinUnit && std::abs(a) <= 1.0 && std::abs(b) <= 1.0;
        file.first.push_back(a);
        file.second.push_back(b);
    }
    if (file.first.empty()) {
        error = path + ": not a result file (no values)";
        return std::nullopt;
    }
    // The program's own files hold numbers only; text after them, or one
    // number a line beyond -1 to 1, comes from another tool's taps.
    if (capture && !anySingle && !taps.textAfterNumbers()) {
        file.kind = ResultKind::Capture;
    } else if (allWithinUnit || anySingle || taps.textAfterNumbers()) {
        file.kind = ResultKind::Coefficients;
        taps.report(path, file.warnings);
    } else if (commented && increasing) {
        file.kind = ResultKind::Levels;
    } else {
        error = path + ": not a sweep, response, capture or coefficient file";
        return std::nullopt;
    }
    return file;
}

// The first header line starting "% sample rate:" is split at commas, and each entry is an
// optional name starting with a letter, a number and "Hz". For example, "% sample rate: A 1e6 Hz,
// B 2e6 Hz" gives two named outputs. An entry whose rate does not parse still adds an output whose
// rate stays at its default.
std::vector<CapturedOutput> capturedOutputs(const ResultFile& file) {
    static const std::string kRateLine = "% sample rate:";
    std::vector<CapturedOutput> outputs;
    for (const std::string& line : file.header) {
        if (line.rfind(kRateLine, 0) != 0) continue;
        std::istringstream entries(line.substr(kRateLine.size()));
        for (std::string entry; std::getline(entries, entry, ',');) {
            std::istringstream words(entry);
            CapturedOutput output;
            std::string word, unit;
            // Blank entries, such as one after a trailing comma, add no output.
            if (!(words >> word)) continue;
            if (std::isalpha(static_cast<unsigned char>(word[0]))) {
                output.name = word;
                if (!(words >> word)) word.clear();
            }
            char* end = nullptr;
            const double rate = std::strtod(word.c_str(), &end);
            // The rate counts only if strtod consumed the whole word, the next word is exactly
            // "Hz", and the value is finite and positive.
            if (end != word.c_str() && *end == '\0' && (words >> unit) && unit == "Hz" &&
                std::isfinite(rate) && rate > 0)
                output.sampleRate = rate;
            outputs.push_back(output);
        }
        // Only the first matching header line is used.
        break;
    }
    // With no rate line, one unnamed output is returned, so callers always see at least one
    // output.
    if (outputs.empty()) outputs.emplace_back();
    return outputs;
}

std::optional<PlotFigure> figureForFiles(const std::vector<ResultFile>& files, std::string& error) {
    if (files.empty()) {
        error = "no files to draw";
        return std::nullopt;
    }
    // Every file must match the first file's kind. The error names the first file that does not.
    const ResultKind kind = files.front().kind;
    for (const auto& f : files) {
        if (f.kind != kind) {
            error = f.path + ": a different kind of file than " + files.front().path;
            return std::nullopt;
        }
    }
    PlotFigure figure;
    switch (kind) {
        case ResultKind::Levels: {
            PlotPanel panel;
            panel.title = "Level against frequency";
            // The axis label comes from the first file only.
            panel.xLabel = levelsAxisLabel(files.front());
            panel.yLabel = "Level (dB)";
            panel.frequencyAxis = true;
            for (const auto& f : files)
                panel.curves.push_back({nameOf(f.path), f.first, f.second, false, false});
            figure.panels.push_back(std::move(panel));
            break;
        }
        case ResultKind::Capture: {
            PlotPanel time, spectrum;
            time.title = "Captured samples";
            time.xLabel = "Sample";
            time.yLabel = "Fraction of full scale";
            spectrum.title = "Spectrum (Blackman window)";
            spectrum.yLabel = "Level (dB)";
            // In Hz when every output's rate is known; overlaid captures of
            // other rates then still line up.
            bool allRatesKnown = true;
            // A single unknown rate in any output of any file puts every spectrum in fractions of
            // the sample rate, so all curves share one axis.
            for (const auto& f : files)
                for (const CapturedOutput& o : capturedOutputs(f))
                    allRatesKnown = allRatesKnown && o.sampleRate > 0;
            spectrum.frequencyAxis = allRatesKnown;
            spectrum.xLabel =
                allRatesKnown ? "Frequency offset" : "Frequency (fraction of the sample rate)";
            for (const auto& f : files) {
                const std::vector<CapturedOutput> outputs = capturedOutputs(f);
                // Rows are interleaved round-robin across the outputs, and output n takes rows n,
                // n+turns, and so on. With two outputs, rows 0,2,4 go to the first and rows 1,3,5
                // to the second. Each output's sample index restarts at 0.
                const std::size_t turns = outputs.size();
                for (std::size_t n = 0; n < turns; ++n) {
                    std::vector<double> index, i, q;
                    std::vector<std::complex<double>> x;
                    for (std::size_t k = n; k < f.first.size(); k += turns) {
                        index.push_back(static_cast<double>(index.size()));
                        i.push_back(f.first[k] / kCaptureFullScale);
                        q.push_back(f.second[k] / kCaptureFullScale);
                        x.emplace_back(i.back(), q.back());
                    }
                    std::string name = nameOf(f.path);
                    if (!outputs[n].name.empty()) name += " " + outputs[n].name;
                    time.curves.push_back({name + " I", index, i, false, false});
                    time.curves.push_back({name + " Q", index, q, true, false});
                    std::vector<double> bins, levels;
                    spectrumOf(x, bins, levels);
                    if (allRatesKnown)
                        for (double& b : bins) b *= outputs[n].sampleRate;
                    spectrum.curves.push_back({name, bins, levels, false, false});
                }
            }
            figure.panels.push_back(std::move(time));
            figure.panels.push_back(std::move(spectrum));
            figure.height = 900;
            break;
        }
        case ResultKind::Coefficients: {
            PlotPanel taps, response;
            taps.title = "Taps";
            taps.xLabel = "Tap";
            taps.yLabel = "Value";
            response.title = "Frequency response of the taps";
            response.xLabel = "Frequency (fraction of the sample rate)";
            response.yLabel = "Level (dB)";
            for (const auto& f : files) {
                const std::string name = nameOf(f.path);
                std::vector<double> index;
                // A file counts as complex if any second-column value is non-zero. Only then are
                // the real and imaginary parts drawn as separate curves.
                bool complex = false;
                for (std::size_t k = 0; k < f.first.size(); ++k) {
                    index.push_back(static_cast<double>(k));
                    complex = complex || f.second[k] != 0;
                }
                taps.curves.push_back(
                    {complex ? name + " real" : name, index, f.first, false, false});
                if (complex)
                    taps.curves.push_back({name + " imaginary", index, f.second, true, false});
                std::vector<double> freqs, levels;
                // The response always uses both columns, and for real taps the second column is
                // all zeros.
                tapResponse(f.first, f.second, freqs, levels);
                response.curves.push_back({name, freqs, levels, false, false});
            }
            figure.panels.push_back(std::move(taps));
            figure.panels.push_back(std::move(response));
            figure.height = 900;
            break;
        }
    }
    return figure;
}

}  // namespace qrx
