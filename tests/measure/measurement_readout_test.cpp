/*
 * Checks the console measurement readout and the frame-rate meter. Readout cases fill
 * ReadoutFigures, call show on a MemoryConsole, and then find each value by scanning for its row
 * label at fixed columns, so a change to the table layout must keep labels at column 3 or 43 and
 * trace cells 20 columns apart from column 22. A subclass that logs every write shows that showing
 * the same figures again writes nothing, and that invalidate forces a full redraw with a new
 * clear. Meter cases feed frame end times in microseconds and compare the rate it computes.
 */
#include "measure/measurement_readout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "measure/frame_rate.h"
#include "ui/memory_console.h"
#include "frame_values.h"

namespace qrx {
namespace {

// The console row that has a label at column 3 (or, in the header, 43).
int rowOf(const MemoryConsole& console, const std::string& label) {
    // Every row from 1 to kRows is tried, and each label is read 18 characters wide and trimmed;
    // the first row whose label matches at either column wins.
    for (int row = 1; row <= Console::kRows; ++row)
        for (int column : {3, 43})
            if (trimmed(console.text(column, row, 18)) == label) return row;
    // -1 means no row has the label; cellValue turns it into a readable placeholder so a failed
    // lookup shows up in the assertion message.
    return -1;
}

// Value of a table row in a trace column (0 current, 1 peak, 2 average); a
// header figure's value is in column 0 or 2 beside its label.
std::string cellValue(const MemoryConsole& console, const std::string& label, int trace) {
    int row = rowOf(console, label);
    if (row < 0) return "<no row " + label + ">";
    // Trace cells start at column 22 and are 20 apart: trace 0 at 22, 1 at 42, 2 at 62, which is
    // also where a header value sits beside its label at 43.
    return trimmed(console.text(22 + 20 * trace, row, 18));
}

// Records each text written and where, besides keeping the screen.
class WriteLogConsole : public MemoryConsole {
  public:
    struct Write {
        int column, row;
        std::string text;
    };
    void write(std::string_view text) override {
        // The cursor is read before the base write runs, so each entry records where the text
        // began.
        writes.push_back({cursorColumn(), cursorRow(), std::string(text)});
        MemoryConsole::write(text);
    }
    std::vector<Write> writes;
};

ReadoutFigures sampleFigures() {
    ReadoutFigures f;
    f.outputLabel = "Output D";
    f.centreFrequency = -9999.997;
    f.span = 1083333.3;
    f.agcGainDb = 0;
    f.current.peakBin = 2;
    f.current.peakBinDb = -9.4;
    f.current.peakOffset = 10000.0;
    f.current.peakFrequency = 0.003;
    f.current.peakDbfs = -8.83;
    f.current.noiseDbfsPerBin = -137.25;
    f.current.noiseDbfsPerHz = -175.9;
    f.current.snrDb = 107.1;
    f.current.sfdrDb = 118.0;
    f.current.spurOffset = -250000.0;
    f.current.totalDbfs = -8.83;
    return f;
}

TEST(MeasurementReadout, TableOfTheShownTraces) {
    MemoryConsole console;
    MeasurementReadout readout;
    ReadoutFigures f = sampleFigures();
    f.averageShown = true;
    f.average = f.current;
    f.average.snrDb = std::numeric_limits<double>::quiet_NaN();
    readout.show(console, f);

    EXPECT_EQ(console.text(36, 4, 12), "MEASUREMENTS");
    EXPECT_EQ(cellValue(console, "Output", 0), "Output D");
    EXPECT_EQ(cellValue(console, "Centre frequency", 0), "-9999.997 Hz");
    EXPECT_EQ(cellValue(console, "Frame rate", 2), "---");  // not known yet
    EXPECT_EQ(cellValue(console, "Peak offset", 0), "+10000.0 Hz");
    EXPECT_EQ(cellValue(console, "Peak bin", 0), "+2: -9.40 dB");
    EXPECT_EQ(cellValue(console, "Noise floor", 0), "-137.25 dBFS/bin");
    EXPECT_EQ(cellValue(console, "Noise density", 0), "-175.90 dBFS/Hz");
    // Peak hold is never enabled in these figures, so its column is expected to stay blank.
    EXPECT_EQ(cellValue(console, "Peak offset", 1), "");  // peak hold off
    EXPECT_EQ(cellValue(console, "Peak offset", 2), "+10000.0 Hz");
    EXPECT_EQ(cellValue(console, "SNR", 2), "---");
    EXPECT_NE(console.dump().find("Peak hold: off"), std::string::npos);
    EXPECT_NE(console.dump().find("(M) Marker at the peak: OFF"), std::string::npos);
    // Everything within the 80 x 25 screen, the frame's version line kept.
    EXPECT_NE(console.rowText(25).find("Version 1.21"), std::string::npos);
    // Column 80 must stay blank in rows 4 to 24, so no cell text may run to the screen's right
    // edge.
    for (int row = 4; row <= 24; ++row) EXPECT_EQ(console.text(80, row, 1), " ") << row;
}

TEST(MeasurementReadout, RewritesOnlyTheCellsThatChanged) {
    WriteLogConsole console;
    MeasurementReadout readout;
    ReadoutFigures f = sampleFigures();
    readout.show(console, f);
    // Only the first show clears the console; later shows are expected to rewrite cells in place.
    EXPECT_EQ(console.clearCount(), 1);

    console.writes.clear();
    readout.show(console, f);
    // The same figures shown a second time must cause no writes at all.
    EXPECT_TRUE(console.writes.empty());

    f.current.snrDb = 99.5;
    f.markerOn = true;
    readout.show(console, f);
    // Two changes, the SNR and the marker line, must give exactly two writes, and the first of
    // them lands on the SNR row.
    ASSERT_EQ(console.writes.size(), 2u);
    EXPECT_EQ(console.writes[0].row, rowOf(console, "SNR"));
    EXPECT_EQ(cellValue(console, "SNR", 0), "99.50 dB");
    EXPECT_NE(console.dump().find("(M) Marker at the peak: ON"), std::string::npos);
    EXPECT_EQ(console.clearCount(), 1);

    // A shorter text leaves nothing of the longer one behind.
    f.current.peakOffset = 5.0;
    readout.show(console, f);
    // "+5.0 Hz" is shorter than "+10000.0 Hz", so a trimmed cell equal to the short text shows the
    // old characters were overwritten.
    EXPECT_EQ(cellValue(console, "Peak offset", 0), "+5.0 Hz");

    // After something else wrote on the screen, all of it again.
    readout.invalidate();
    readout.show(console, f);
    // After invalidate, the next show clears again and brings the count to 2.
    EXPECT_EQ(console.clearCount(), 2);
}

TEST(FrameRateMeter, FramesPerSecondOverTheLastFrames) {
    // Microseconds in a day; in the midnight case the end times wrap from day - 10000 to 30000,
    // which is 40 ms later.
    const std::int64_t day = 86400LL * 1000000;
    const struct {
        const char* name;
        std::vector<std::int64_t> ends;  // microseconds of day
        double perSecond;
    } cases[] = {
        {"none", {}, 0.0},
        {"one frame", {1000}, 0.0},
        {"steady 25/s", {0, 40000, 80000, 120000}, 25.0},
        {"across midnight", {day - 50000, day - 10000, 30000}, 25.0},
        // Only the last 16 frames count: 4 slow ones first, then fast.
        {"recent frames",
         {0, 1000000, 2000000, 3000000, 3010000, 3020000, 3030000, 3040000, 3050000, 3060000,
          3070000, 3080000, 3090000, 3100000, 3110000, 3120000, 3130000, 3140000, 3150000},
         100.0},
        {"same time", {500, 500}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameRateMeter meter;
        for (auto t : c.ends) meter.frameDone(t);
        // The rates follow from the spans: 4 ends over 120000 us give 3 intervals, or 25/s; the
        // last 16 ends run from 3000000 to 3150000, giving 15 intervals of 10 ms, or 100/s; one
        // frame, or equal times, give 0.
        EXPECT_NEAR(meter.framesPerSecond(), c.perSecond, 1e-9);
    }
    FrameRateMeter meter;
    meter.frameDone(0);
    meter.frameDone(100000);
    meter.restart();
    meter.frameDone(5000000);
    // restart drops the earlier frames, so a single frame after it reads 0, just as the "one
    // frame" case does.
    EXPECT_EQ(meter.framesPerSecond(), 0.0);
}

}  // namespace
}  // namespace qrx
