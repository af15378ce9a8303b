// The result files the program writes, read back for pictures: a sweep or a
// predicted response (frequency, level), a capture (I, Q per sample) and a
// coefficient file (taps, real or complex). Each has seven header lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "plot/plot_figure.h"

namespace qrx {

enum class ResultKind { Levels, Capture, Coefficients };

// One output of a capture as its header names it. The lines of a capture of
// several outputs take turns, one line per output in the header's order.
struct CapturedOutput {
    std::string name;        // "D"; empty when the header names none
    double sampleRate = 0;   // Hz; 0 when the header does not give it
};

struct ResultFile {
    std::string path;
    ResultKind kind = ResultKind::Levels;
    // The header's lines, as written.
    std::vector<std::string> header;
    // Levels: frequency (Hz), level (dB). Capture: I, Q. Coefficients: real,
    // imaginary (0 for a real tap).
    std::vector<double> first;
    std::vector<double> second;
    // What was odd about a coefficient file (text after a tap's numbers, a
    // tap the chip cannot hold), each naming the file and its first line.
    std::vector<std::string> warnings;
};

// The outputs of a capture from its "% sample rate: D 250000 Hz, C ..."
// line; one output of unknown rate when the header has no such line.
std::vector<CapturedOutput> capturedOutputs(const ResultFile& file);

// Reads and recognises a file. Empty with a one-line reason naming the file
// when it cannot be read or is none of the kinds.
std::optional<ResultFile> readResultFile(const std::string& path, std::string& error);

// The picture of one or more files: files of one kind overlay in the same
// panels, with their names in the legend. Empty with a reason when the
// files are of different kinds.
std::optional<PlotFigure> figureForFiles(const std::vector<ResultFile>& files, std::string& error);

}  // namespace qrx
