#include "measure/run_display.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <vector>

#include "measure/analyser_view.h"
#include "measure/capture_wait.h"
#include "measure/frame_rate.h"
#include "measure/measurement_readout.h"
#include "measure/measurements_file.h"
#include "measure/peak_marker.h"
#include "measure/power_plot.h"
#include "measure/levels_csv.h"
#include "regcalc/channel_registers.h"
#include "regcalc/register_files.h"
#include "regcalc/signal_path.h"
#include "response/channel_model.h"
#include "response/channel_response.h"
#include "ui/canvas.h"
#include "ui/stream_console.h"

namespace qrx {

namespace {

constexpr double kNbwFactor = 0.006640625;  // 1.7 / 256
constexpr double kTwoTo32 = 4294967296.0;
constexpr int kRegSamplesToCapture = 2;
constexpr int kRegCaptureConfig = 3;
constexpr int kRegCaptureControl = 1;
constexpr int kRegChipReadAddress = 0x13;
constexpr int kRegChipHigh = 0x11;
constexpr int kRegChipLow = 0x10;
constexpr int kAgcRegister = 19;
constexpr std::uint32_t kAgcEnableBit = 1u << 9;
constexpr std::uint32_t kAgcSelectBit = 1u << 10;

// Extended keys as handlePlotKey combines them: 224 + 256 * scan code.
constexpr int kConsoleUp = 224 + 256 * 72;
constexpr int kConsoleDown = 224 + 256 * 80;
constexpr int kConsoleLeft = 224 + 256 * 75;
constexpr int kConsoleRight = 224 + 256 * 77;
constexpr int kConsolePageUp = 224 + 256 * 73;
constexpr int kConsolePageDown = 224 + 256 * 81;

std::uint16_t channelAddress(int channel, int reg) {
    return static_cast<std::uint16_t>(channel * 4096 + reg);
}

// Low 32 bits of trunc(x); 0 when x is not a finite number.
std::uint32_t lowWord(double x) {
    if (!std::isfinite(x)) return 0;
    double word = std::fmod(std::trunc(x), kTwoTo32);
    if (word < 0) word += kTwoTo32;
    return static_cast<std::uint32_t>(word);
}

class RunDisplay {
  public:
    RunDisplay(RunDisplayState& state, const RunDisplayConfig& config, RunDisplayDevices& devices)
        : s_(state),
          config_(config),
          common_(config.common),
          devices_(devices),
          board_(devices.board),
          plot_(devices.plot),
          context_{devices.plot.backBuffer(), devices.console, devices.directory} {}

    void run() {
        enter();
        while (!s_.exitRequest) {
            plot_.framePainted.wait(2000);
            plot_.frameReady.reset();
            if (frameDue() && !newFrame()) break;
            if (!batch()) break;
            if (frameDue()) {
                frameMeasured();
                plot_.frameReady.set();
                plot_.framePainted.reset();
                plot_.requestRepaint();
            }
        }
    }

  private:
    bool frameDue() const { return s_.sampleCount == -1 || s_.sampleCount >= kSpectrumLength; }

    // A status result or a read that found the latch set.
    bool ok(int status) const { return status == 0 && !board_.boardErrorLatch(); }

    std::int16_t port() const { return common_.boardPort; }
    std::int16_t select() const { return common_.boardSelect; }
    void waitMs(int ms) { board_.clock().sleepMs(ms); }

    // The output whose samples are shown: the selected one, or D (carrying
    // the interleaved outputs) in a polyphase mode.
    int displayedOutput() const { return common_.polyphaseMode != 0 ? 3 : s_.selectedOutput; }

    // Span and bin bandwidth follow from the displayed output's own rate.
    void setSpanFor(int output) {
        const double outputRate =
            channelOutputRate(devices_.console, output, common_, config_.channels);
        s_.span = outputRate * polyphaseFactor(common_.polyphaseMode);
        s_.binNbw = s_.span * kNbwFactor;
    }

    // Peak and average of one output mean nothing for another: they restart
    // when the displayed output changes, also from one run to the next.
    void restartTracesOnOutputChange(int output) {
        if (s_.tracesOutput == output) return;
        if (s_.tracesOutput >= 0) {
            resetPeakHold(s_.spectrum);
            s_.spectrum.resetAverage = true;
        }
        s_.tracesOutput = output;
    }

    void enter() {
        s_.selectedOutput = 3;
        s_.requestedOutput = 3;
        s_.saveRequest = false;
        s_.stepUp = false;
        s_.stepDown = false;
        s_.stepDivisor = 16;
        plot_.keySlot.store(0);
        s_.spectrum.waterfallRow = -1;

        setSpanFor(displayedOutput());

        s_.exitRequest = false;
        s_.spectrum.showResponse = false;
        responseInputs_.reset();
        s_.spectrum.fillIndex = 0;
        if (s_.firstRun) {
            resetSpectrum(s_.spectrum);
            s_.agcSelect.fill(false);
            s_.agcApplied.fill(false);
            s_.firstRun = false;
        }
        s_.sampleCount = -1;

        // A failed write only ends this loop; the next access ends the run.
        for (int n = 0; n < kChannelCount; ++n)
            if (!writeAgcRegister(n)) break;

        waitMs(10);
        plot_.backBuffer().fill(kWhite);
        plot_.frameReady.reset();
        plot_.framePainted.reset();
        plot_.frameReady.set();
        plot_.framePainted.set();
        plot_.show();
        plot_.bringToFront();

        frameRate_.restart();
        readout_.invalidate();
        blocksMeasured_ = s_.spectrum.blocksComputed;
        // The entry's white is the classic picture's; an analyser frame
        // draws all of its own.
        frameView_ = PlotView::Classic;
    }

    // The view a frame is drawn in is the one asked for when it began. The
    // classic picture is drawn in parts that each frame only partly redraws,
    // so coming back to it starts from white as on entry.
    void beginFrameView() {
        const PlotView previous = frameView_;
        frameView_ = s_.analyser.view;
        context_.drawClassic = frameView_ == PlotView::Classic;
        if (frameView_ == PlotView::Classic && previous != PlotView::Classic) {
            plot_.backBuffer().fill(kWhite);
            s_.spectrum.waterfallRow = -1;
        }
    }

    // Key N: the delta marker's reference at the marker's place now, or
    // cleared; the marker is turned on with it.
    void applyDeltaToggle(const SpectrumMeasurements& measured) {
        AnalyserSettings& a = s_.analyser;
        if (!a.deltaToggle) return;
        a.deltaToggle = false;
        if (a.delta) {
            a.delta.reset();
        } else if (std::isfinite(measured.peakDbfs)) {
            a.delta = DeltaReference{measured.peakFrequency, measured.peakDbfs};
            s_.showMarker = true;
        }
    }

    // After a frame's block: the readout on the console, the marker on the
    // spectrum, and measurements.txt beside the other save files.
    void frameMeasured() {
        if (s_.spectrum.blocksComputed == blocksMeasured_) {
            // The block was dropped: output.dat failed, its message is on screen.
            if (s_.saveRequest) readout_.invalidate();
            return;
        }
        blocksMeasured_ = s_.spectrum.blocksComputed;
        const std::int64_t now = board_.clock().microsOfDay();
        frameRate_.frameDone(now);
        s_.analyser.history.add(s_.spectrum.measuredPower, now);

        ReadoutFigures figures;
        figures.outputLabel = header_.outputLabel;
        figures.centreFrequency = -header_.ncoFrequency;
        figures.span = s_.span;
        figures.ncoStep = ncoStep_;
        figures.agcGainDb = header_.agcGainDb;
        figures.framesPerSecond = frameRate_.framesPerSecond();
        measureTraces(s_.spectrum, figures);
        applyDeltaToggle(figures.current);
        figures.markerOn = s_.showMarker;
        if (frameView_ == PlotView::Analyser) {
            if (!s_.analyser.scaleSet)
                fitScale(s_.analyser, figures.current.peakBinDb, figures.current.noiseDbfsPerBin);
            drawAnalyserView(plot_.backBuffer(), s_.analyser,
                             AnalyserFrame{s_.spectrum, figures, s_.stepDivisor, header_.agcFlag,
                                           now});
        } else if (s_.showMarker) {
            drawPeakMarker(plot_.backBuffer(), figures.current);
        }

        // The save request is served by the block that completes after it,
        // whenever in the frame the key came: this block, if output.dat and
        // spectrum.dat were written from it. Keys are only taken before a
        // block's samples are read, so a request still on here is one whose
        // file failed, its message printed over the readout.
        Console& console = devices_.console;
        if (s_.spectrum.savedBlock == s_.spectrum.blocksComputed) {
            if (!writeMeasurementsFile(figures, savePath("measurements.txt")) ||
                !writeSpectrumCsv(s_.spectrum, figures.centreFrequency, s_.span,
                                  savePath("spectrum.csv"))) {
                reportFileError(console);
                s_.saveRequest = true;  // all of them again from the next block
                readout_.invalidate();
            }
        } else if (s_.saveRequest) {
            readout_.invalidate();
        }
        if (devices_.frameMeasured) {
            devices_.frameMeasured(figures);
            return;
        }
        readout_.show(console, figures);
        console.present();
    }

    std::filesystem::path savePath(const char* name) const {
        return devices_.directory.empty() ? std::filesystem::path(name) : devices_.directory / name;
    }

    // Register 19 of a channel as last programmed, or as the configuration
    // gives it when nothing has been programmed in this session.
    std::uint32_t agcRegisterBase(int channel) const {
        const auto& image = config_.registerImage;
        bool programmed = std::any_of(image.begin(), image.end(), [](auto v) { return v != 0; });
        if (programmed) return image[32 * channel + kAgcRegister];
        ChannelConfig record = config_.channels[channel];
        ChannelRegisterImage computed;
        computeControlRegisters(record, common_, computed);
        return computed.registers[kAgcRegister];
    }

    bool writeAgcRegister(int channel) {
        std::uint32_t value = agcRegisterBase(channel) | kAgcEnableBit;
        value = s_.agcSelect[channel] ? value | kAgcSelectBit : value & ~kAgcSelectBit;
        if (!ok(board_.writeChipRegister(port(), select(), channelAddress(channel, kAgcRegister),
                                         value)))
            return false;
        s_.agcApplied[channel] = s_.agcSelect[channel];
        return true;
    }

    // Chip register through the board's read-back registers, as a signed word.
    bool readChip(std::uint16_t address, std::int32_t& value) {
        if (!ok(board_.writeBoardRegister(port(), select(), kRegChipReadAddress, address)))
            return false;
        std::uint32_t high = board_.readBoardRegister(port(), select(), kRegChipHigh);
        std::uint32_t low = board_.readBoardRegister(port(), select(), kRegChipLow);
        value = static_cast<std::int32_t>(high << 16 | low);
        return ok(0);
    }

    // One whole step of the NCO word up or down, so that the two undo each
    // other exactly.
    bool stepNco(int source, int ncoReadBack, std::uint32_t stepWord, bool up) {
        std::int32_t v = 0;
        if (!readChip(channelAddress(source, ncoReadBack), v)) return false;
        const std::uint32_t from = static_cast<std::uint32_t>(v);
        const std::uint32_t word = up ? from + stepWord : from - stepWord;
        if (!ok(board_.writeChipRegister(port(), select(), channelAddress(source, 5), word)))
            return false;
        if (!ok(board_.writeChipRegister(port(), select(), channelAddress(source, 6), word)))
            return false;
        waitMs(10);
        return true;
    }

    bool newFrame() {
        handlePlotKey(s_, devices_.console, plot_);
        if (devices_.beforeFrame) devices_.beforeFrame(s_);
        if (s_.exitRequest || board_.boardErrorLatch()) return false;

        if (s_.requestedOutput != s_.selectedOutput) {
            s_.selectedOutput = s_.requestedOutput;
            setSpanFor(displayedOutput());
        }
        const int w = displayedOutput();
        restartTracesOnOutputChange(w);
        CompositeDecimation path =
            compositeDecimation(devices_.console, w, common_, config_.channels, false);
        const int source = path.sourceChannel;
        const int ncoReadBack = common_.targetDevice == 0 ? 6 : 5;

        const double sourceRate = config_.channels[source].sampleRate;
        const std::uint32_t stepWord = ncoStepWord(s_.span / s_.stepDivisor, sourceRate);
        ncoStep_ = ncoStepHz(stepWord, sourceRate);
        if (s_.stepUp) {
            if (!stepNco(source, ncoReadBack, stepWord, true)) return false;
            s_.stepUp = false;
        }
        if (s_.stepDown) {
            if (!stepNco(source, ncoReadBack, stepWord, false)) return false;
            s_.stepDown = false;
        }

        std::int32_t v = 0;
        if (!readChip(channelAddress(source, ncoReadBack), v)) return false;
        const double ncoFrequency = v * config_.channels[source].sampleRate / kTwoTo32;

        if (!ok(board_.writeChipRegister(port(), select(), 0xF00F, 0))) return false;
        waitMs(1);
        if (!ok(board_.writeBoardRegister(port(), select(), kRegChipReadAddress,
                                          channelAddress(w, 15))))
            return false;
        std::uint16_t snapshot = board_.readBoardRegister(port(), select(), kRegChipLow);
        if (!ok(0)) return false;

        if (s_.agcSelect[w] != s_.agcApplied[w] && !writeAgcRegister(w)) return false;

        if (s_.spectrum.showResponse)
            fillResponseOverlay(common_.polyphaseMode != 0 ? 3 : s_.selectedOutput);

        PlotHeaderFigures figures;
        figures.agcGainDb = agcGainDb(snapshot);
        figures.outputLabel = outputLabel(common_.polyphaseMode, s_.selectedOutput);
        figures.ncoFrequency = ncoFrequency;
        figures.span = s_.span;
        figures.binNbw = s_.binNbw;
        figures.showPeak = s_.spectrum.showPeak;
        figures.showAverage = s_.spectrum.showAverage;
        figures.showCurrent = s_.spectrum.showCurrent;
        figures.agcFlag = s_.agcApplied[w];
        beginFrameView();
        if (frameView_ == PlotView::Classic) drawPlotHeader(plot_.backBuffer(), figures);
        header_ = figures;

        // Capture set-up: one block of 256 samples.
        if (!ok(board_.writeBoardRegister(port(), select(), kRegSamplesToCapture,
                                          kSpectrumLength - 1)))
            return false;
        s_.captureWord = static_cast<std::uint32_t>(common_.captureBytesPerSample * 16 - 16) |
                         runCaptureOutputBits(common_.polyphaseMode, s_.selectedOutput);
        if (!ok(board_.writeBoardRegister(port(), select(), kRegCaptureConfig,
                                          static_cast<std::uint16_t>(s_.captureWord))))
            return false;
        waitMs(1);
        if (!ok(board_.writeBoardRegister(port(), select(), kRegCaptureControl, 0))) return false;
        if (!ok(board_.writeBoardRegister(port(), select(), kRegCaptureControl, 1))) return false;
        s_.sampleCount = 0;
        SampleSlots slots{};
        if (!ok(board_.readSamples(port(), select(), common_.captureBytesPerSample, 0, slots,
                                   true)))
            return false;

        if (frameView_ == PlotView::Classic) drawPlotFrame(plot_.backBuffer());

        if (board_.waitForSync(port(), select(), 3000) != 0) return false;
        if (!ok(board_.writeBoardRegister(port(), select(), kRegCaptureControl, 0))) return false;
        if (!ok(board_.writeBoardRegister(port(), select(), kRegCaptureControl, 2))) return false;
        waitMs(1);
        return blockCaptured();
    }

    // Waits until the board holds the whole block, answering keys meanwhile:
    // an output that carries no data would otherwise hold every sample read.
    // A block that does not come ends the run with its message.
    bool blockCaptured() {
        Console& console = devices_.console;
        // Keys typed at a terminal or in the window; a script's lines stay
        // one per frame.
        const auto keyWaiting = [&] {
            if (console.abortKeyAvailable())
                handlePlotKey(s_, console, plot_);
            else if (const int k = plot_.keySlot.exchange(0))
                applyPlotKey(s_, k);
            return s_.exitRequest;
        };
        const int mask = static_cast<int>((s_.captureWord >> 10) & 0xF);
        switch (waitForCaptureComplete(board_, port(), select(),
                                       captureWaitLimitMs(kSpectrumLength, s_.span), keyWaiting)) {
            case CaptureWaitResult::Complete:
                return true;
            case CaptureWaitResult::TimedOut:
                reportCaptureNotFilled(console, mask);
                return false;
            default:
                return false;
        }
    }

    // The predicted response of a channel on the spectrum's bins: the
    // display is centred on the carrier, so bin b lies b * span / 256 from it.
    void fillResponseOverlay(int channel) {
        if (!responseInputs_) {
            // Messages about the set's files belong to Compute; nobody is
            // asked to press a key for them here.
            std::ostringstream ignored;
            StreamConsole quiet(ignored);
            responseInputs_ = responseInputs(
                computeSetImages(quiet, config_.setBase, common_, config_.channels));
        }
        std::vector<double> offsets(kSpectrumLength);
        for (int k = 0; k < kSpectrumLength; ++k)
            offsets[k] =
                (k < kSpectrumLength / 2 ? k : k - kSpectrumLength) * s_.span / kSpectrumLength;
        const ChannelModel model = modelChannel(*responseInputs_, channel);
        if (!model.complete) {
            s_.spectrum.responseDb.fill(levelDb(0));
            return;
        }
        // The level a full-scale tone of the input's own kind shows: a real
        // input's tone has half its amplitude at each of +f and -f.
        const ResponseCurves curves = evaluateResponse(model, offsets);
        const double toneDb = inputToneDb(model);
        for (int k = 0; k < kSpectrumLength; ++k)
            s_.spectrum.responseDb[k] = curves.cascade[k] + toneDb;
    }

    bool batch() {
        s_.outputMask = static_cast<int>((s_.captureWord >> 10) & 0xF);
        SampleSlots slots{};
        if (!ok(board_.readSamples(common_.boardPort, common_.boardSelect,
                                   common_.captureBytesPerSample, s_.outputMask, slots, false)))
            return false;
        for (int slot = 3; slot >= 0; --slot) {
            if ((s_.outputMask & (1 << (3 - slot))) == 0) continue;
            if (++s_.sampleCount > kSpectrumLength) break;
            plotSample(s_.spectrum, context_, s_.sampleCount,
                       static_cast<std::int32_t>(slots[slot][0]),
                       static_cast<std::int32_t>(slots[slot][1]), s_.saveRequest);
        }
        return true;
    }

    RunDisplayState& s_;
    const RunDisplayConfig& config_;
    const CommonConfig& common_;
    RunDisplayDevices& devices_;
    BoardAccess& board_;
    PlotSurface& plot_;
    PlotContext context_;
    // Figures of the frame in progress, for the readout.
    PlotHeaderFigures header_;
    PlotView frameView_ = PlotView::Classic;
    double ncoStep_ = 0;  // Hz a cursor key moves the NCO by
    long blocksMeasured_ = 0;
    FrameRateMeter frameRate_;
    MeasurementReadout readout_;
    // The set's register images, computed when the overlay is first shown.
    std::optional<ResponseInputs> responseInputs_;
};

// Hides the window and puts the hand-over in a state no painter waits on,
// also when the run ends through an exception (end of console input).
class LeaveRun {
  public:
    explicit LeaveRun(RunDisplayDevices& devices) : devices_(devices) {}
    ~LeaveRun() {
        devices_.plot.hide();
        devices_.plot.frameReady.set();
        devices_.plot.framePainted.set();
    }

  private:
    RunDisplayDevices& devices_;
};

}  // namespace

double channelOutputRate(Console& console, int channel, const CommonConfig& common,
                         const std::array<ChannelConfig, kChannelCount>& channels) {
    const CompositeDecimation path = compositeDecimation(console, channel, common, channels, false);
    return channels[path.sourceChannel].sampleRate / path.decimation;
}

int polyphaseFactor(int polyphaseMode) {
    switch (polyphaseMode) {
        case 1:
        case 4:
            return 2;
        case 2:
        case 5:
            return 3;
        case 3:
        case 6:
            return 4;
        default:
            return 1;
    }
}

const char* outputLabel(int polyphaseMode, int selectedOutput) {
    static constexpr const char* kOutputs[] = {"Output A", "Output B", "Output C", "Output D"};
    switch (polyphaseMode) {
        case 0:
            return kOutputs[selectedOutput & 3];
        case 1:
            return "Output D C";
        case 2:
            return "Output D C B";
        case 3:
            return "Output D C B A";
        case 4:
            return "Output D: 2 ch";
        case 5:
            return "Output D: 3 ch";
        case 6:
            return "Output D: 4 ch";
        default:
            return "Output UNDEF";
    }
}

std::uint32_t runCaptureOutputBits(int polyphaseMode, int selectedOutput) {
    switch (polyphaseMode) {
        case 0:
            return 1u << (13 - (selectedOutput & 3));
        case 1:
            return 0x0C00;
        case 2:
            return 0x1C00;
        case 3:
            return 0x3C00;
        default:
            return 0x0400;
    }
}

std::uint32_t ncoStepWord(double stepHz, double sampleRate) {
    if (!(sampleRate > 0)) return 0;
    return lowWord(std::round(stepHz * kTwoTo32 / sampleRate));
}

double ncoStepHz(std::uint32_t word, double sampleRate) {
    return word * sampleRate / kTwoTo32;
}

double agcGainDb(std::uint16_t snapshot) {
    return 20.0 * std::log10(1.0 + (snapshot & 0x7FF) / 2048.0) +
           6.020599913 * ((snapshot >> 11) & 0xF);
}

void handlePlotKey(RunDisplayState& state, Console& console, PlotSurface& plot) {
    int k = 0;
    if (console.keyAvailable()) {
        k = console.readKey();
        if (k == 0 || k == 224) k += 256 * console.readKey();
        switch (k) {
            case kConsoleUp:
                k = kPlotKeyUp;
                break;
            case kConsoleDown:
                k = kPlotKeyDown;
                break;
            case kConsoleLeft:
                k = kPlotKeyLeft;
                break;
            case kConsoleRight:
                k = kPlotKeyRight;
                break;
            case kConsolePageUp:
                k = kPlotKeyPageUp;
                break;
            case kConsolePageDown:
                k = kPlotKeyPageDown;
                break;
            default:
                break;
        }
    } else {
        k = plot.keySlot.exchange(0);
    }
    applyPlotKey(state, k);
}

void applyPlotKey(RunDisplayState& state, int k) {
    switch (k & 0xFF) {
        case kPlotKeyRight:
            state.stepDown = true;
            break;
        case kPlotKeyLeft:
            state.stepUp = true;
            break;
        case kPlotKeyUp:
            state.stepDivisor = std::max(state.stepDivisor / 2, 1);
            break;
        case kPlotKeyDown:
            state.stepDivisor = std::min(state.stepDivisor * 2, 256);
            break;
        case '1':
            state.spectrum.showPeak = !state.spectrum.showPeak;
            break;
        case '2':
            state.spectrum.showAverage = !state.spectrum.showAverage;
            break;
        case '3':
            state.spectrum.showCurrent = !state.spectrum.showCurrent;
            break;
        case '4':
            resetPeakHold(state.spectrum);
            break;
        case '5':
            state.spectrum.resetAverage = true;
            break;
        case '6':
            state.agcSelect[state.selectedOutput & 3] = !state.agcSelect[state.selectedOutput & 3];
            break;
        case '9':
            state.exitRequest = true;
            break;
        case 'A':
        case 'a':
            state.requestedOutput = 0;
            break;
        case 'B':
        case 'b':
            state.requestedOutput = 1;
            break;
        case 'C':
        case 'c':
            state.requestedOutput = 2;
            break;
        case 'D':
        case 'd':
            state.requestedOutput = 3;
            break;
        case 'S':
        case 's':
            state.saveRequest = true;
            break;
        case 'M':
        case 'm':
            state.showMarker = !state.showMarker;
            break;
        case 'R':
        case 'r':
            state.spectrum.showResponse = !state.spectrum.showResponse;
            break;
        case 'V':
        case 'v':
            state.analyser.view = state.analyser.view == PlotView::Classic ? PlotView::Analyser
                                                                           : PlotView::Classic;
            break;
        case kPlotKeyPageUp:
            stepReference(state.analyser, 1);
            break;
        case kPlotKeyPageDown:
            stepReference(state.analyser, -1);
            break;
        case '+':
        case '=':
            stepRange(state.analyser, 1);
            break;
        case '-':
            stepRange(state.analyser, -1);
            break;
        case 'F':
        case 'f':
            state.analyser.absoluteFrequency = !state.analyser.absoluteFrequency;
            break;
        case 'N':
        case 'n':
            state.analyser.deltaToggle = true;
            break;
        default:
            break;
    }
}

int runAndDisplay(RunDisplayState& state, const RunDisplayConfig& config,
                  RunDisplayDevices& devices) {
    {
        LeaveRun leave(devices);
        RunDisplay(state, config, devices).run();
    }
    // Keys typed for the plot are not menu input.
    Console& console = devices.console;
    console.discardPendingInput();
    return 100;
}

}  // namespace qrx
