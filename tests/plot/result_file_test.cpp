/*
 * Reads result files back and checks the kind, the values and the one-line errors that
 * readResultFile reports, then drives runPlotCommand and figureForFiles on files made in a
 * TempDir. It also checks the output format chosen from the extension, the units of the frequency
 * axes, how the outputs of one capture are split, and where writePlot puts a curve in the PNG it
 * writes. The PNG is read back through the helpers in png_pixels.h. Each test builds its own
 * files, so no test depends on another test's output.
 */
#include "plot/result_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/temp_dir.h"
#include "plot/plot_command.h"
#include "plot/plot_figure.h"
#include "png_pixels.h"

namespace qrx {
namespace {

using testing::TempDir;

const std::string kSevenComments =
    "% comment\n% comment\n% comment\n% comment\n% comment\n% comment\n% comment\n";

TEST(ResultFiles, KindsAreRecognised) {
    TempDir dir;
    // Rising first-column numbers after a plain header make a sweep (Levels); file->first holds
    // one value per data row, so three rows give 3.
    dir.write(
        "sweep.imp",
        kSevenComments + "           0   -8.823 \n       10000  -8.8243\n       20000 -8.8291\n");
    // The "capture mode" first line makes this a Capture even though both rows repeat the same
    // numbers.
    dir.write("data.imp",
              "% capture mode: D 24 bits per sample\n% comment\n% comment\n% comment\n% comment\n"
              "% comment\n% comment\n   777586688            0\n   777586688            0\n");
    const struct {
        std::string path;
        ResultKind kind;
        std::size_t values;
    } cases[] = {
        {dir.path("sweep.imp"), ResultKind::Levels, 3},
        {dir.path("data.imp"), ResultKind::Capture, 2},
        {std::string(QRX_TEST_DATA_DIR) + "/regcalc/lowpass15.imp", ResultKind::Coefficients, 15},
        {std::string(QRX_TEST_DATA_DIR) + "/regcalc/complex5.imp", ResultKind::Coefficients, 5},
    };
    for (const auto& c : cases) {
        std::string error;
        auto file = readResultFile(c.path, error);
        // ASSERT rather than EXPECT, because the next lines dereference file.
        ASSERT_TRUE(file) << c.path << ": " << error;
        EXPECT_EQ(file->kind, c.kind) << c.path;
        EXPECT_EQ(file->first.size(), c.values) << c.path;
    }
}

TEST(ResultFiles, UnreadableOrUnrecognisedFilesAreNamed) {
    TempDir dir;
    dir.write("short.imp", "% one\n% two\n1 2\n");
    dir.write("words.imp", kSevenComments + "0 -3\nnot a number\n");
    dir.write("empty.imp", kSevenComments);
    // Each file below fails in a different way; the loop checks that each error is one line naming
    // the full path.
    dir.write("descending.imp", kSevenComments + "10 -3\n5 -4\n");
    // Increasing numbers after a header that is not the program's (a
    // configuration file's numbered lines).
    dir.write("set.top",
              "Configuration File\n\n\n  1 6.5e+07\n  2 1\n  3 1\n  4 0\n  5 0\n  6 0\n  7 2\n");
    // A good sweep with a hole that makes it 2 GiB (no disk used): refused
    // by its size before it is read.
    dir.write("huge.imp", kSevenComments + "0 -8.8\n10000 -9\n");
    // 2 << 30 is 2 GiB; resize_file extends the file with a hole, so its contents past the two
    // rows are zeros.
    std::filesystem::resize_file(dir.path("huge.imp"), std::uintmax_t{2} << 30);
    for (const std::string name : {"missing.imp", "short.imp", "words.imp", "empty.imp",
                                   "descending.imp", "set.top", "huge.imp"}) {
        std::string error;
        EXPECT_FALSE(readResultFile(dir.path(name), error)) << name;
        // The error must contain the path exactly as it was passed in, not just the file name.
        EXPECT_NE(error.find(dir.path(name)), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    std::string error;
    readResultFile(dir.path("huge.imp"), error);
    // 67108864 is 64 × 1024 × 1024; the huge file is refused by size, before any parsing error
    // could be reported.
    EXPECT_NE(error.find("larger than 67108864 bytes"), std::string::npos) << error;
}

// Taps from a spreadsheet or another design tool: read as compute reads
// them, with the same warnings, not refused.
TEST(ResultFiles, CoefficientFilesFromOtherToolsAreTaps) {
    // "Exported " is 9 characters, so this header line is 300 characters long and still counts as
    // only one of the seven header lines.
    const std::string longHeader = "Exported " + std::string(291, '-') + "\n";
    const struct {
        const char* name;
        std::string text;
        std::vector<double> first, second;
        std::size_t warnings;
    } cases[] = {
        {"IndexCommaValue", kSevenComments + "0,0.25\n1,0.5\n2,0.25\n", {0, 1, 2}, {0, 0, 0}, 2},
        {"DecimalCommas", "a\nb\nc\nd\ne\nf\ng\n-0,0012\n0,5\n", {-0.0, 0}, {0, 0}, 1},
        {"LongHeaderLine", longHeader + "b\nc\nd\ne\nf\ng\n0.25\n0.5\n", {0.25, 0.5}, {0, 0}, 0},
        {"ScaledIntegers", "a\nb\nc\nd\ne\nf\ng\n-120\n32767\n-120\n", {-120, 32767, -120},
         {0, 0, 0}, 1},
        {"ComplexWithComment", kSevenComments + "0.5 -0.25 tap 0\n0.125 0\n", {0.5, 0.125},
         {-0.25, 0}, 1},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file name is rewritten for each case, so a case never sees the previous case's
        // text.
        dir.write("t.imp", c.text);
        std::string error;
        auto file = readResultFile(dir.path("t.imp"), error);
        ASSERT_TRUE(file) << error;
        EXPECT_EQ(file->kind, ResultKind::Coefficients);
        EXPECT_EQ(file->first, c.first);
        EXPECT_EQ(file->second, c.second);
        ASSERT_EQ(file->warnings.size(), c.warnings);
        for (const std::string& warning : file->warnings)
            EXPECT_EQ(warning.rfind(dir.path("t.imp") + ": line ", 0), 0u) << warning;
    }
}

TEST(PlotCommand, ErrorsGiveOneLineAndExitOne) {
    TempDir dir;
    dir.write("sweep.imp", kSevenComments + "0 -8.8\n10000 -9\n");
    const std::string coefficients = std::string(QRX_TEST_DATA_DIR) + "/regcalc/lowpass15.imp";
    const struct {
        std::vector<std::string> files;
        std::string out, mentions;
    } cases[] = {
        {{dir.path("nothing.imp")}, "", "nothing.imp"},
        {{dir.path("sweep.imp")}, dir.path("sweep.gif"), "sweep.gif"},
        {{dir.path("sweep.imp"), coefficients}, "", "lowpass15.imp"},
    };
    for (const auto& c : cases) {
        std::ostringstream messages;
        EXPECT_EQ(runPlotCommand(c.files, c.out, messages), 1) << c.mentions;
        const std::string text = messages.str();
        EXPECT_NE(text.find(c.mentions), std::string::npos) << text;
        // The first newline must be the last character. For an empty text both sides would be
        // npos, which the find on 255 rules out.
        EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    }
    // A refused extension leaves no file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path("sweep.gif")));
}

TEST(PlotCommand, FormatFollowsTheExtension) {
    TempDir dir;
    dir.write("a.imp", kSevenComments + "0 -8.8\n500000 -15.9\n1000000 -120\n");
    dir.write("b.imp", kSevenComments + "0 -9.8\n500000 -16.9\n1000000 -121\n");
    const struct {
        std::string out;
        std::string magic;
    } cases[] = {{"", "\x89PNG"},
                 {dir.path("x.svg"), "<?xml"},
                 {dir.path("x.pdf"), "%PDF"},
                 {dir.path("X.PNG"), "\x89PNG"}};
    for (const auto& c : cases) {
        std::ostringstream messages;
        ASSERT_EQ(runPlotCommand({dir.path("a.imp"), dir.path("b.imp")}, c.out, messages), 0)
            << messages.str();
        const std::string written = c.out.empty() ? dir.path("a.imp.png") : c.out;
        EXPECT_EQ(TempDir::readFile(written).substr(0, c.magic.size()), c.magic) << written;
    }
}

// A capture's header gives its outputs' rates: the spectrum's axis is then
// in Hz, kHz or MHz from the carrier; without them it is in fractions of
// the sample rate. Sweep and response files are in Hz already.
TEST(PlotFigures, FrequencyAxesCarryAUnitWhereTheRateIsKnown) {
    TempDir dir;
    auto capture = [](const std::string& rateLine) {
        std::string text = "% capture mode: channel D, 24 bits per sample\n" + rateLine;
        // The header stays at seven lines: 6 comment lines without a rate line, or 5 with one.
        for (int line = rateLine.empty() ? 1 : 2; line < 7; ++line) text += "% comment\n";
        for (int k = 0; k < 256; ++k) text += std::to_string(1000 * (k % 7)) + " 0\n";
        return text;
    };
    dir.write("rated.imp", capture("% sample rate: D 250000 Hz\n"));
    dir.write("unrated.imp", capture(""));
    dir.write("fast.imp", capture("% sample rate: D 65000000 Hz\n"));
    dir.write("sweep.imp",
              "% frequency sweep: level of output D in dB\n% c\n% c\n% c\n% c\n% c\n% c\n"
              "0 -8.8\n500000 -15.9\n1000000 -120\n");
    dir.write("rx.3.resp.imp",
              "% predicted response of rx channel 3\n% c\n% c\n% c\n% c\n% c\n% c\n"
              "0 -2.8\n5000 -2.9\n");
    const struct {
        std::string file;
        std::size_t panel;
        std::string label;
        double hi;  // the axis's upper end in its unit
    } cases[] = {
        {"rated.imp", 1, "Frequency offset (kHz)", 125 - 250.0 / 256},
        {"fast.imp", 1, "Frequency offset (MHz)", 32.5 - 65.0 / 256},
        {"unrated.imp", 1, "Frequency (fraction of the sample rate)", 0.5 - 1.0 / 256},
        {"sweep.imp", 0, "NCO frequency (MHz)", 1},
        {"rx.3.resp.imp", 0, "Input frequency offset (kHz)", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        const auto file = readResultFile(dir.path(c.file), error);
        ASSERT_TRUE(file) << error;
        const auto figure = figureForFiles({*file}, error);
        ASSERT_TRUE(figure) << error;
        ASSERT_GT(figure->panels.size(), c.panel);
        const HorizontalAxis axis = horizontalAxisOf(figure->panels[c.panel]);
        EXPECT_EQ(axis.label, c.label);
        EXPECT_NEAR(axis.hi, c.hi, 1e-9);
    }
    // Overlaid with a capture of unknown rate, none of them can be in Hz.
    std::string error;
    const auto rated = readResultFile(dir.path("rated.imp"), error);
    const auto unrated = readResultFile(dir.path("unrated.imp"), error);
    ASSERT_TRUE(rated && unrated);
    const auto both = figureForFiles({*rated, *unrated}, error);
    ASSERT_TRUE(both) << error;
    // Panel 1 is the spectrum; one capture of unknown rate forces the whole overlay back to
    // fractions of the sample rate.
    EXPECT_FALSE(both->panels[1].frequencyAxis);
}

// The lines of a capture of several outputs take turns; each output is
// drawn apart, against its own sample rate.
TEST(PlotFigures, OutputsOfOneCaptureAreDrawnApart) {
    TempDir dir;
    std::string text =
        "% capture mode: channels D and C, 24 bits per sample\n"
        "% sample rate: D 250000 Hz, C 125000 Hz\n"
        "% comment\n% comment\n% comment\n% comment\n% comment\n";
    // The 128 data lines alternate D then C, giving 64 samples per output. Values are divided by
    // 2^31: 2147483648 becomes 1.0, -1073741824 becomes -0.5 and 536870912 becomes 0.25.
    for (int k = 0; k < 64; ++k) text += "2147483648 0\n-1073741824 536870912\n";
    dir.write("two.imp", text);
    std::string error;
    const auto file = readResultFile(dir.path("two.imp"), error);
    ASSERT_TRUE(file) << error;
    const auto outputs = capturedOutputs(*file);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[1].name, "C");
    EXPECT_EQ(outputs[1].sampleRate, 125000);
    const auto figure = figureForFiles({*file}, error);
    ASSERT_TRUE(figure) << error;
    const auto& time = figure->panels[0].curves;
    ASSERT_EQ(time.size(), 4u);
    const struct {
        std::string label;
        double value;
    } expected[] = {{"two.imp D I", 1.0}, {"two.imp D Q", 0.0}, {"two.imp C I", -0.5},
                    {"two.imp C Q", 0.25}};
    for (std::size_t c = 0; c < time.size(); ++c) {
        EXPECT_EQ(time[c].label, expected[c].label);
        EXPECT_EQ(time[c].y.size(), 64u) << expected[c].label;
        for (double v : time[c].y) EXPECT_EQ(v, expected[c].value) << expected[c].label;
    }
    const auto& spectra = figure->panels[1].curves;
    ASSERT_EQ(spectra.size(), 2u);
    EXPECT_EQ(spectra[1].label, "two.imp C");
    // Each spectrum starts at minus half its own rate: -250000/2 for D and -125000/2 for C.
    EXPECT_DOUBLE_EQ(spectra[0].x.front(), -125000);
    EXPECT_DOUBLE_EQ(spectra[1].x.front(), -62500);
}

// The measured curve is drawn where its values put it: a flat level of
// -20 dB on an axis from -40 to 10 dB crosses the middle column at 40 % of
// the axes box's height.
TEST(PlotPicture, CurveLiesWhereItsValuesPutIt) {
    TempDir dir;
    PlotPanel panel;
    panel.frequencyAxis = true;
    panel.yMin = -40;
    panel.yMax = 10;
    // The axis spans 50 dB, so -20 dB sits 20 dB above the bottom, which is 20/50 = 0.4 of the box
    // height.
    panel.curves.push_back({"flat", {0, 1e6}, {-20, -20}, false, true});
    PlotFigure figure;
    figure.panels.push_back(panel);
    std::string error;
    ASSERT_TRUE(writePlot(figure, dir.path("flat.png"), error)) << error;
    const auto picture = test::readRgbPng(dir.path("flat.png"));
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.width, figure.width);
    const int x =
        static_cast<int>(picture.width * (kPanelViewport.left + kPanelViewport.right) / 2);
    const double fromBottom =
        kPanelViewport.bottom + (kPanelViewport.top - kPanelViewport.bottom) * (20.0 / 50.0);
    // Pixel rows count from the top, while the viewport fractions count from the bottom, hence 1 -
    // fromBottom.
    const int y = static_cast<int>(picture.height * (1 - fromBottom));
    const PlotColour colour = curveColour(0);
    auto isCurve = [&](int px, int py) {
        const auto* p = picture.at(px, py);
        // A tolerance of 40 per channel allows for antialiasing, which blends the curve colour
        // with the background.
        return std::abs(p[0] - colour.r) < 40 && std::abs(p[1] - colour.g) < 40 &&
               std::abs(p[2] - colour.b) < 40;
    };
    bool found = false;
    // Searching ±2 rows absorbs rounding in the viewport arithmetic and the curve's thickness.
    for (int dy = -2; dy <= 2; ++dy) found = found || isCurve(x, y + dy);
    EXPECT_TRUE(found) << "no curve at " << x << "," << y;
    // No curve 30 rows above or below shows that the match is the flat line and not some wider
    // coloured area.
    EXPECT_FALSE(isCurve(x, y - 30));
    EXPECT_FALSE(isCurve(x, y + 30));
}

}  // namespace
}  // namespace qrx
