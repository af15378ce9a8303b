/*
 * Implements the remote command table: each row pairs a header pattern and its access kind with a
 * handler that runs on a RemoteCall. Handlers check their parameters through the RemoteCall
 * helpers, which queue an SCPI error on the session and mark the call failed. Setting rows are
 * generated from a member pointer into ChannelConfig or CommonConfig and checked against the same
 * lower and upper records the menus use. Board work goes through onBoard, which judges success by
 * the operation's result, the console's failure count and the board error latch. The table is
 * built on the first call to remoteCommands and kept for the life of the process.
 */
#include "app/remote_commands.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <type_traits>

#include "app/config_set_commands.h"
#include "app/program_eval_board.h"
#include "board/program_board.h"
#include "board/register_files_check.h"
#include "config/channel_file.h"
#include "config/common_file.h"
#include "config/config_set.h"
#include "config/config_set_paths.h"
#include "measure/data_capture.h"
#include "measure/measure_subcommands.h"
#include "measure/run_display.h"
#include "regcalc/register_files.h"
#include "response/channel_model.h"
#include "response/channel_response.h"
#include "ui/screen_furniture.h"
#include "ui/stream_console.h"

namespace qrx {

namespace e = scpi::error;

// Marks the call as failed before queuing the error with the session; the flag stays set for the
// rest of this call.
void RemoteCall::fail(int code, std::string_view detail) {
    failed = true;
    session.fail(code, detail);
}

namespace {

// A setting takes exactly one parameter: none queues a missing-parameter error, two or more queue
// parameter-not-allowed. The returned pointer points into the command's own parameter list.
const scpi::Parameter* onlyParameter(RemoteCall& call) {
    const auto& p = call.command.parameters;
    if (p.empty()) {
        call.fail(e::kMissingParameter);
        return nullptr;
    }
    if (p.size() > 1) {
        call.fail(e::kParameterNotAllowed, "one parameter only");
        return nullptr;
    }
    return &p.front();
}

}  // namespace

// Only the parameter's kind is checked here; each caller applies its own range check afterwards.
bool RemoteCall::number(double& value) {
    const scpi::Parameter* p = onlyParameter(*this);
    if (!p) return false;
    if (p->kind != scpi::Parameter::Kind::Number) {
        fail(e::kDataType, "a number is wanted");
        return false;
    }
    value = p->number;
    return true;
}

// The text is stored as parsed, with no name check; callers such as loadSet apply plainName
// themselves.
bool RemoteCall::string(std::string& value) {
    const scpi::Parameter* p = onlyParameter(*this);
    if (!p) return false;
    if (p->kind != scpi::Parameter::Kind::String) {
        fail(e::kDataType, "a quoted string is wanted");
        return false;
    }
    value = p->text;
    return true;
}

// The word is upper-cased in place so that callers can compare it against fixed upper-case
// spellings; for example "ascii" becomes "ASCII".
bool RemoteCall::word(std::string& value) {
    const scpi::Parameter* p = onlyParameter(*this);
    if (!p) return false;
    if (p->kind != scpi::Parameter::Kind::Word) {
        fail(e::kDataType, "a word is wanted");
        return false;
    }
    value = p->text;
    for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return true;
}

// Rejects any parameter at all, so queries and parameterless commands refuse extra arguments.
bool RemoteCall::none() {
    if (command.parameters.empty()) return true;
    fail(e::kParameterNotAllowed);
    return false;
}

// Only the first header suffix is used. A missing suffix counts as -1, so it falls into the same
// out-of-range error as a suffix that is too large.
bool RemoteCall::channel(int& channel) {
    const long n = suffixes.empty() ? -1 : suffixes.front();
    if (n < 0 || n >= kChannelCount) {
        fail(e::kHeaderSuffixOutOfRange, "channels are 0 to 3");
        return false;
    }
    channel = static_cast<int>(n);
    return true;
}

// Rejects names that are empty, longer than 100 characters, "." or "..", or that contain a slash,
// a backslash, a control character or DEL. Any ".." inside the name is also rejected, for example
// "a..b".
bool plainName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name == "." || name == "..") return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) return false;
    }
    return name.find("..") == std::string_view::npos;
}

namespace {

// A number as a response: integers as integers, reals with all their
// digits; no value (not a number) as SCPI's 9.91E37, infinities as 9.9E37.
std::string numberText(double value) {
    // NaN and the infinities get fixed SCPI codes because %g would print "nan" or "inf".
    // Infinities keep their sign.
    if (std::isnan(value)) return "9.91E37";
    if (std::isinf(value)) return value > 0 ? "9.9E37" : "-9.9E37";
    char text[40];
    // %.15g keeps up to 15 significant digits and drops trailing zeros, so 2.0 prints as "2" and
    // 0.1 as "0.1".
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Each embedded double quote is doubled, so a"b becomes "a""b" including the outer quotes.
std::string quotedText(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + '"';
}

// Settings: one row per field of a record. Numbers keep the field's own
// type and bounds (those of the menus); a bound pair of zeros means none.
template <typename Record, typename T>
void runSetting(RemoteCall& call, Record& record, const Record& lower, const Record& upper,
                T Record::*field) {
    // A query takes no parameter. String fields are answered quoted, and numeric fields go through
    // double so that numberText formats integer and real fields alike.
    if (call.command.query) {
        if (!call.none()) return;
        if constexpr (std::is_same_v<T, std::string>)
            call.response = quotedText(record.*field);
        else
            call.response = numberText(static_cast<double>(record.*field));
        return;
    }
    // String fields hold file names. An empty string is accepted and clears the field; any other
    // name must pass plainName.
    if constexpr (std::is_same_v<T, std::string>) {
        std::string name;
        if (!call.string(name)) return;
        if (!name.empty() && !plainName(name)) {
            call.fail(e::kFileName, "a plain file name in the working folder");
            return;
        }
        record.*field = name;
    } else {
        double value = 0;
        if (!call.number(value)) return;
        const double lo = static_cast<double>(lower.*field);
        const double hi = static_cast<double>(upper.*field);
        // Integer fields reject fractions such as 2.5 before the range check, so nothing is
        // silently truncated.
        if (std::is_integral_v<T> && value != std::floor(value)) {
            call.fail(e::kDataOutOfRange, "a whole number is wanted");
            return;
        }
        // A field counts as bounded when either limit is non-zero. With both limits at zero only
        // the type's own range applies.
        const bool bounded = lo != 0 || hi != 0;
        const double typeLow = std::is_integral_v<T>
                                   ? static_cast<double>(std::numeric_limits<T>::lowest())
                                   : -1e300;
        const double typeHigh = std::is_integral_v<T>
                                    ? static_cast<double>(std::numeric_limits<T>::max())
                                    : 1e300;
        // For example, an int16_t field with limits 0 and 0 given 40000 fails with "-32768 to
        // 32767", and a field with limits 1 to 8 given 9 fails with "1 to 8".
        if ((bounded && (value < lo || value > hi)) || value < typeLow || value > typeHigh) {
            char range[96];
            std::snprintf(range, sizeof range, "%.10g to %.10g", bounded ? lo : typeLow,
                          bounded ? hi : typeHigh);
            call.fail(e::kDataOutOfRange, range);
            return;
        }
        // The checks above guarantee the value fits T, so the cast cannot overflow.
        record.*field = static_cast<T>(value);
    }
}

// The pattern is prefixed with "CHANnel#:", so the header's first suffix selects which of the
// channels the field belongs to.
template <typename T>
RemoteCommand channelSetting(const char* pattern, T ChannelConfig::*field) {
    return {std::string("CHANnel#:") + pattern, RemoteAccess::Both, [field](RemoteCall& call) {
                int n = 0;
                if (!call.channel(n)) return;
                ProgramState& s = *call.session.state;
                // runSetting queues its own errors. The pnEnable update below runs after every
                // call, whether it set a value, queried one or failed.
                runSetting(call, s.channels[static_cast<std::size_t>(n)], s.channelLower,
                           s.channelUpper, field);
                // The PN generator is on exactly when its level is above its floor.
                ChannelConfig& c = s.channels[static_cast<std::size_t>(n)];
                c.pnEnable = c.pnLevel > -108.37 ? 1 : 0;
            }};
}

// Chip-wide settings take no suffix and are bounded by commonLower and commonUpper.
template <typename T>
RemoteCommand commonSetting(const char* pattern, T CommonConfig::*field) {
    return {pattern, RemoteAccess::Both, [field](RemoteCall& call) {
                ProgramState& s = *call.session.state;
                runSetting(call, s.common, s.commonLower, s.commonUpper, field);
            }};
}

// A sweep figure; the sweep settings start from the set's the first time.
RemoteCommand sweepSetting(const char* pattern, double SweepSettings::*field) {
    // The sweep settings are created from the common configuration on first use, even by a query,
    // so every sweep command sees the same values afterwards.
    return {pattern, RemoteAccess::Both, [field](RemoteCall& call) {
                ProgramState& s = *call.session.state;
                if (!s.sweepSettings) s.sweepSettings = initialSweepSettings(s.common);
                if (call.command.query) {
                    if (call.none()) call.response = numberText((*s.sweepSettings).*field);
                    return;
                }
                double value = 0;
                if (!call.number(value)) return;
                // The same range of 0 to 1e9 applies to all four sweep fields, the dwell time
                // included.
                if (value < 0 || value > 1e9) {
                    call.fail(e::kDataOutOfRange, "0 to 1e9");
                    return;
                }
                (*s.sweepSettings).*field = value;
            }};
}

// The returned context refers to the session, its console and board, and the state's strings. The
// rate lambda captures session and state by reference, so it reads the settings current when it is
// called and must not outlive the session.
CaptureContext captureContext(RemoteSession& session) {
    ProgramState& s = *session.state;
    return CaptureContext{session.console,
                          session.board,
                          s.workingDir,
                          [&session, &s] {
                              return channelOutputRate(session.console, 3, s.common, s.channels);
                          },
                          s.configName,
                          &s.channels};
}

// Runs a board operation; false (the error queued, with what the board
// said) when it reported a failure.
template <typename Operation>
bool onBoard(RemoteCall& call, Operation operation) {
    // Clears the board's error latch and calls lastMessage before the operation, as loadSet,
    // saveSet and compute also do, ahead of reading lastMessage again for the error detail. The
    // operation counts as failed if it returns false, if the console recorded any new failure, or
    // if the board latched an error.
    RemoteSession& session = call.session;
    session.board.clearBoardErrorLatch();
    session.lastMessage();
    const int before = session.console.failures();
    const bool ok = operation() && session.console.failures() == before &&
                    !session.board.boardErrorLatch();
    if (!ok) call.fail(e::kHardware, session.lastMessage());
    return ok;
}

// One new frame of the selected output, measured as Run and Display does.
bool measureFrame(RemoteCall& call, ReadoutFigures& figures) {
    // Measures exactly one frame of the output selected with OUTPut:SELect, using the same state,
    // configuration and register image as Run and Display.
    if (!call.none()) return false;
    RemoteSession& session = call.session;
    ProgramState& s = *session.state;
    return onBoard(call, [&] {
        RunDisplayConfig config{s.common, s.channels, s.registerImage, s.configName};
        UnattendedMeasurement request;
        request.output = session.output;
        request.frames = 1;
        return session.measurer.measure(s.runDisplay, config, session.console, session.board,
                                        request, figures);
    });
}

RemoteCommand measurement(const char* pattern, double SpectrumMeasurements::*field) {
    // Query-only. The answer is one field of the current frame's figures; nothing is set when the
    // measurement failed.
    return {pattern, RemoteAccess::Query, [field](RemoteCall& call) {
                ReadoutFigures figures;
                if (measureFrame(call, figures)) call.response = numberText(figures.current.*field);
            }};
}

// Interleaves the two vectors into one flat comma list and stops at the shorter one; for example x
// {1,2} and y {3,4} give "1,3,2,4".
std::string pairsText(const std::vector<double>& x, const std::vector<double>& y) {
    std::string text;
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        if (i) text += ',';
        text += numberText(x[i]) + ',' + numberText(y[i]);
    }
    return text;
}

// The captured words as IEEE 488.2 definite-length block data.
std::string binaryBlock(const CapturedSamples& samples) {
    // Each (i, q) group takes 8 bytes: i then q, each a 32-bit word written low byte first.
    std::string bytes;
    bytes.reserve(samples.words.size() * 8);
    for (const auto& [i, q] : samples.words) {
        for (std::int32_t word : {i, q}) {
            const auto u = static_cast<std::uint32_t>(word);
            for (int b = 0; b < 4; ++b) bytes += static_cast<char>((u >> (8 * b)) & 0xFF);
        }
    }
    const std::string length = std::to_string(bytes.size());
    // The header is "#", the number of digits in the length, then the length. For example, 1000
    // groups make 8000 bytes, giving "#48000" followed by the data.
    return "#" + std::to_string(length.size()) + length + bytes;
}

// The parameter must be a plain name. Any extension is stripped, and the load is refused unless at
// least one of the set's configuration files exists.
void loadSet(RemoteCall& call) {
    std::string name;
    if (!call.string(name)) return;
    if (!plainName(name)) {
        call.fail(e::kFileName, "a plain set name in the working folder");
        return;
    }
    ProgramState& s = *call.session.state;
    const std::string base = withoutExtension(name);
    if (!anyConfigurationFileExists(base)) {
        call.fail(e::kFileNameNotFound, base);
        return;
    }
    // File errors show up only as a rise in the console's failure count, and the detail is taken
    // from lastMessage.
    const int before = call.session.console.failures();
    call.session.lastMessage();
    loadConfigurationFiles(call.session.console, base, s.channels, s.common);
    // boardSelect is forced to 0 and the set is marked saved before the failure check, so the
    // loaded set becomes current either way.
    s.common.boardSelect = 0;
    s.configName = base;
    markConfigurationSaved(s);
    if (call.session.console.failures() != before)
        call.fail(e::kMassStorage, call.session.lastMessage());
}

// The name parameter is optional; without it the set is saved again under its current name, with
// any extension removed.
void saveSet(RemoteCall& call) {
    ProgramState& s = *call.session.state;
    std::string name = s.configName;
    if (!call.command.parameters.empty() && !call.string(name)) return;
    name = withoutExtension(name);
    if (!plainName(name)) {
        call.fail(e::kFileName, "a plain set name in the working folder");
        return;
    }
    RemoteSession& session = call.session;
    session.lastMessage();
    // Each file's result is ORed in, so any non-zero result from a channel file or the common file
    // fails the save. The current name changes only when every file was written.
    int failed = 0;
    for (int channel = 0; channel < kChannelCount; ++channel)
        failed |= saveChannelFile(session.console, s.channels[static_cast<std::size_t>(channel)],
                                  name, channel);
    s.common.boardSelect = 0;
    failed |= saveCommonFile(session.console, s.common, name);
    if (failed != 0) {
        call.fail(e::kMassStorage, session.lastMessage());
        return;
    }
    s.configName = name;
    markConfigurationSaved(s);
}

// Runs the same computation as the menu command, then reads the set's .sta report to count its
// ERROR lines for COMPute:STATus.
void compute(RemoteCall& call) {
    if (!call.none()) return;
    RemoteSession& session = call.session;
    ProgramState& s = *session.state;
    session.lastMessage();
    const int before = session.console.failures();
    const bool written = computeForCurrentSet(s, session.console);
    // The report's errors, as its ERROR lines say them.
    session.computeErrors = 0;
    session.computeErrorText.clear();
    std::ifstream report(s.configName + ".sta");
    // A missing report leaves the count at zero. Only the first ERROR line's text is kept.
    for (std::string line; std::getline(report, line);) {
        if (!line.starts_with("ERROR")) continue;
        if (session.computeErrors++ == 0) session.computeErrorText = line;
    }
    const std::string said = session.lastMessage();
    // Coefficient or program files that could not be read stop nothing but
    // leave the set's files incomplete.
    if (!written || (session.console.failures() != before && session.computeErrors == 0 &&
                     said.find("COULD NOT") != std::string::npos))
        call.fail(e::kExecution, said.empty() ? "the register value files were not written" : said);
}

void program(RemoteCall& call) {
    if (!call.none()) return;
    RemoteSession& session = call.session;
    ProgramState& s = *session.state;
    // Unlike the menu command, which asks the operator, missing or stale register files are
    // refused outright with a settings-conflict error.
    switch (currentRegisterFiles(s)) {
        case RegisterFilesState::Missing:
            call.fail(e::kSettingsConflict, "no register value files: COMPute first");
            return;
        case RegisterFilesState::Stale:
            call.fail(e::kSettingsConflict, "register value files stale: COMPute first");
            return;
        case RegisterFilesState::Current:
            break;
    }
    // The board is addressed as board 0. programBoardFromFiles reads the register values back into
    // registerImage, which Run and Display later use.
    s.common.boardSelect = 0;
    onBoard(call, [&] {
        return programBoardFromFiles(session.console, session.board, s.common.boardPort, 0,
                                     s.configName, s.registerImage, s.common) == 0;
    });
}

void captureData(RemoteCall& call) {
    if (!call.none()) return;
    RemoteSession& session = call.session;
    ProgramState& s = *session.state;
    CaptureRequest request;
    // The total sample count is the group count times the number of outputs for the polyphase
    // mode; for example, 1000 groups with 2 outputs request 2000 samples.
    request.outputCount = static_cast<std::int16_t>(captureOutputCount(s.common.polyphaseMode));
    request.totalSamples = static_cast<std::int32_t>(session.captureGroups * request.outputCount);
    CaptureContext context = captureContext(session);
    CapturedSamples samples;
    if (!onBoard(call, [&] {
            return captureSamples(context, s.common.boardPort, 0, s.common, request, samples) == 0;
        }))
        return;
    // The answer is block data unless FORMat selected ASCii. The text form lists each group's i
    // and q as decimal integers, comma-separated.
    if (!session.asciiData) {
        call.response = binaryBlock(samples);
        return;
    }
    std::string text;
    for (const auto& [i, q] : samples.words) {
        if (!text.empty()) text += ',';
        text += std::to_string(i) + ',' + std::to_string(q);
    }
    call.response = text;
}

void sweepData(RemoteCall& call) {
    if (!call.none()) return;
    RemoteSession& session = call.session;
    ProgramState& s = *session.state;
    if (!s.sweepSettings) s.sweepSettings = initialSweepSettings(s.common);
    const SweepSettings& settings = *s.sweepSettings;
    // Refuses a step that is not positive (NaN included), a stop below the start, or more than
    // 100000 steps. For example, 0 to 1e6 in steps of 10 is exactly 100000 steps, which gives
    // 100001 points and is accepted.
    if (!(settings.stepSize > 0) || settings.stopFrequency < settings.startFrequency ||
        (settings.stopFrequency - settings.startFrequency) / settings.stepSize > 100000) {
        call.fail(e::kSettingsConflict, "start, stop and step give no sweep of 1 to 100001 points");
        return;
    }
    CaptureContext context = captureContext(session);
    SweepPoints points;
    if (!onBoard(call, [&] {
            return sweepLevels(context, s.common.boardPort, 0, s.common, settings, points) == 0;
        }))
        return;
    std::string text;
    for (const SweepPoint& p : points.points) {
        if (!text.empty()) text += ',';
        text += numberText(p.frequency) + ',' + numberText(p.levelDb);
    }
    call.response = text;
}

void spectrumData(RemoteCall& call) {
    ReadoutFigures figures;
    // The spectrum itself is read from runDisplay, which the frame measurement has just updated.
    if (!measureFrame(call, figures)) return;
    const SpectrumState& spectrum = call.session.state->runDisplay.spectrum;
    std::vector<double> offsets, levels;
    // Lowest frequency first: bins 128..255 lie below the centre.
    for (int k = -kSpectrumLength / 2; k < kSpectrumLength / 2; ++k) {
        // k runs from minus half the spectrum length up to just below half. A negative k is taken
        // from bin k + length, and each offset is centre + k·span/length, so k at its lowest lies
        // half a span below the centre.
        const int bin = k < 0 ? k + kSpectrumLength : k;
        offsets.push_back(figures.centreFrequency + k * figures.span / kSpectrumLength);
        levels.push_back(spectrum.currentDb[static_cast<std::size_t>(bin)]);
    }
    call.response = pairsText(offsets, levels);
}

void responseData(RemoteCall& call) {
    double number = 0;
    // The channel is a numeric parameter here, not a header suffix, and must be a whole number
    // within the channel range.
    if (!call.number(number)) return;
    if (number != std::floor(number) || number < 0 || number >= kChannelCount) {
        call.fail(e::kDataOutOfRange, "channels are 0 to 3");
        return;
    }
    const int channel = static_cast<int>(number);
    ProgramState& s = *call.session.state;
    if (!s.sweepSettings) s.sweepSettings = initialSweepSettings(s.common);
    // The frequency grid comes from the SWEep settings, which are created from the set on first
    // use just as the sweep commands create them.
    const std::vector<double> grid = sweepGrid(
        s.sweepSettings->startFrequency, s.sweepSettings->stopFrequency, s.sweepSettings->stepSize);
    if (grid.empty() || grid.size() > 100001) {
        call.fail(e::kSettingsConflict, "SWEep:STARt, STOP and STEP give no grid");
        return;
    }
    // Messages about the set's files belong to COMPute.
    std::ostringstream ignored;
    // The set's images are recomputed on every call, with console output sent to a stream that is
    // then discarded.
    StreamConsole quiet(ignored);
    const ResponseInputs inputs =
        responseInputs(computeSetImages(quiet, s.configName, s.common, s.channels));
    if (!channelEnabled(inputs, channel)) {
        call.fail(e::kSettingsConflict, "the channel is not enabled");
        return;
    }
    // The model is incomplete when a program file on the channel's path could not be read; that
    // case gets its own error instead of a partial curve.
    const ChannelModel model = modelChannel(inputs, channel);
    if (!model.complete) {
        call.fail(e::kFileNameNotFound, "a program on the channel's path could not be read");
        return;
    }
    const ResponseCurves curves = evaluateResponse(model, grid);
    // The answer pairs each grid frequency with the cascade response.
    call.response = pairsText(curves.frequencies, curves.cascade);
}

std::vector<RemoteCommand> makeCommands() {
    using A = RemoteAccess;
    using C = ChannelConfig;
    using M = SpectrumMeasurements;
    std::vector<RemoteCommand> rows = {
        // IEEE 488.2 common commands.
        {"*IDN", A::Query,
         [](RemoteCall& c) {
             if (!c.none()) return;
             // targetDevice 1 selects the first model name in the identity string, and any other
             // value gives the second.
             const bool qrv = c.session.state->common.targetDevice == 1;
             c.response = std::string("qrx-eval,") + (qrv ? "QRV7431" : "QRX74310") + ",0," +
                          kProgramVersion;
         }},
        {"*RST", A::Set, [](RemoteCall& c) { if (c.none()) c.session.reset(); }},
        {"*CLS", A::Set,
         [](RemoteCall& c) {
             if (!c.none()) return;
             // Clears both the error queue and the event status register.
             c.session.errors.clear();
             c.session.eventStatus = 0;
         }},
        {"*ESR", A::Query,
         [](RemoteCall& c) {
             if (!c.none()) return;
             // Reading the event status register also clears it.
             c.response = std::to_string(c.session.eventStatus);
             c.session.eventStatus = 0;
         }},
        {"*OPC", A::Both,
         [](RemoteCall& c) {
             // Every command finishes before the next is read, so the query answers 1 at once and
             // the set form sets the operation-complete bit.
             if (!c.none()) return;
             // Every command is done before the next is read.
             if (c.command.query)
                 c.response = "1";
             else
                 c.session.eventStatus |= scpi::kEsrOperationComplete;
         }},
        {"*WAI", A::Set, [](RemoteCall& c) { c.none(); }},
        {"SYSTem:ERRor", A::Query, [](RemoteCall& c) { if (c.none()) c.response = c.session.errors.pop(); }},
        {"SYSTem:ERRor:NEXT", A::Query, [](RemoteCall& c) { if (c.none()) c.response = c.session.errors.pop(); }},
        {"SYSTem:ERRor:COUNt", A::Query,
         [](RemoteCall& c) { if (c.none()) c.response = std::to_string(c.session.errors.size()); }},

        // Configuration sets and the register files.
        {"CONFigure:LOAD", A::Set, loadSet},
        {"CONFigure:SAVE", A::Set, saveSet},
        {"CONFigure:NAME", A::Query,
         [](RemoteCall& c) { if (c.none()) c.response = quotedText(c.session.state->configName); }},
        {"COMPute", A::Set, compute},
        {"COMPute:STATus", A::Query,
         [](RemoteCall& c) {
             if (!c.none()) return;
             // Answers the count and a quoted text, for example 0,"No error"; the text is the
             // report's first ERROR line.
             c.response = std::to_string(c.session.computeErrors) + "," +
                          quotedText(c.session.computeErrors ? c.session.computeErrorText : "No error");
         }},
        {"PROGram", A::Set, program},

        // Measurements.
        {"FORMat", A::Both,
         [](RemoteCall& c) {
             if (c.command.query) {
                 // The query always answers with the short form.
                 if (c.none()) c.response = c.session.asciiData ? "ASC" : "INT";
                 return;
             }
             std::string w;
             if (!c.word(w)) return;
             // Both short and long spellings are accepted in any case, because word() has
             // upper-cased them.
             if (w == "ASC" || w == "ASCII")
                 c.session.asciiData = true;
             else if (w == "INT" || w == "INTEGER")
                 c.session.asciiData = false;
             else
                 c.fail(e::kIllegalParameterValue, "ASCii or INTeger");
         }},
        {"CAPTure:GROups", A::Both,
         [](RemoteCall& c) {
             if (c.command.query) {
                 if (c.none()) c.response = std::to_string(c.session.captureGroups);
                 return;
             }
             double n = 0;
             if (!c.number(n)) return;
             // The group count must be a whole number from 1 to 262144.
             if (n != std::floor(n) || n < 1 || n > 262144) {
                 c.fail(e::kDataOutOfRange, "1 to 262144 sample groups");
                 return;
             }
             c.session.captureGroups = static_cast<long>(n);
         }},
        {"CAPTure:DATA", A::Query, captureData},
        sweepSetting("SWEep:STARt", &SweepSettings::startFrequency),
        sweepSetting("SWEep:STOP", &SweepSettings::stopFrequency),
        sweepSetting("SWEep:STEP", &SweepSettings::stepSize),
        sweepSetting("SWEep:DWELl", &SweepSettings::dwellTimeMs),
        {"SWEep:DATA", A::Query, sweepData},
        {"OUTPut:SELect", A::Both,
         [](RemoteCall& c) {
             if (c.command.query) {
                 // The stored output index 0 to 3 is shown as a letter; for example, 2 is answered
                 // as "C".
                 if (c.none()) c.response = std::string(1, static_cast<char>('A' + c.session.output));
                 return;
             }
             std::string w;
             if (!c.word(w)) return;
             if (w.size() != 1 || w[0] < 'A' || w[0] > 'D') {
                 c.fail(e::kIllegalParameterValue, "A, B, C or D");
                 return;
             }
             // Stored as a zero-based index, which measureFrame passes on as the output to
             // measure.
             c.session.output = w[0] - 'A';
         }},
        measurement("MEASure:PEAK:FREQuency", &M::peakFrequency),
        measurement("MEASure:PEAK:LEVel", &M::peakDbfs),
        measurement("MEASure:NOISe", &M::noiseDbfsPerBin),
        measurement("MEASure:SNR", &M::snrDb),
        measurement("MEASure:SFDR", &M::sfdrDb),
        {"SPECtrum:DATA", A::Query, spectrumData},
        {"RESPonse:DATA", A::Query, responseData},

        // Channel settings, named after the menus' items.
        channelSetting("INPut", &C::inputSource),
        channelSetting("INPut:RATE", &C::sampleRate),
        channelSetting("INPut:MODE", &C::inputMode),
        channelSetting("INPut:FORMat", &C::inputFloatFormat),
        channelSetting("INPut:EXPonent", &C::exponentRange),
        channelSetting("INPut:OFFSet", &C::inputOffsetBinary),
        channelSetting("INPut:COMPlex", &C::complexInput),
        channelSetting("PN:LEVel", &C::pnLevel),
        channelSetting("NCO:FREQuency", &C::ncoCenterFrequency),
        channelSetting("NCO:PHASe", &C::phaseOffsetCoarse),
        channelSetting("NCO:PHASe:FINE", &C::phaseOffsetFine),
        channelSetting("NCO:OFFSet", &C::carrierOffsetInput),
        channelSetting("CIC:ORDer", &C::cicOrder),
        channelSetting("CIC:DECimation", &C::cicDecimation),
        channelSetting("FILTer:SOURce", &C::filterSpec),
        channelSetting("FILTer:PROGram", &C::filterProgramFile),
        channelSetting("FIR1:SOURce", &C::fir1Source),
        channelSetting("FIR2:SOURce", &C::fir2Source),
        channelSetting("FIR3:SOURce", &C::fir3Source),
        channelSetting("FIR1:COEFficients", &C::fir1CoefFile),
        channelSetting("FIR2:COEFficients", &C::fir2CoefFile),
        channelSetting("FIR3:COEFficients", &C::fir3CoefFile),
        channelSetting("FIR1:DECimation", &C::fir1Decimation),
        channelSetting("FIR2:DECimation", &C::fir2Decimation),
        channelSetting("FIR3:DECimation", &C::fir3Decimation),
        channelSetting("FIR1:OFFSet", &C::fir1StartOffset),
        channelSetting("RESampler", &C::resamplerEnable),
        channelSetting("RESampler:RATE", &C::resamplerRate),
        channelSetting("RESampler:OFFSet", &C::timingOffsetInput),
        channelSetting("INTerpolation", &C::interpHalfbands),
        channelSetting("OUTPut:PATH", &C::outputPath),
        channelSetting("OUTPut:FIFO", &C::fifoDelay),
        channelSetting("OUTPut:DELay", &C::outputDelay),
        channelSetting("OUTPut:PHASe", &C::phaseOutput),
        channelSetting("OUTPut:MAGNitude:GAIN", &C::magGain),
        channelSetting("OUTPut:PHASe:GAIN", &C::phaseGain),
        channelSetting("OUTPut:DPDT:DELay", &C::dpdtDelay),
        channelSetting("AGC:THReshold", &C::agcThreshold),
        channelSetting("AGC:GAIN:MINimum", &C::agcMinGain),
        channelSetting("AGC:GAIN:MAXimum", &C::agcMaxGain),
        channelSetting("AGC:ATTack0", &C::agcAttack0),
        channelSetting("AGC:DECay0", &C::agcDecay0),
        channelSetting("AGC:ATTack1", &C::agcAttack1),
        channelSetting("AGC:DECay1", &C::agcDecay1),
        channelSetting("AGC:SETTle", &C::agcSettleMode),
        channelSetting("SYNC:POSition", &C::syncPosition),
        channelSetting("SYNC:POLarity", &C::syncPolarity),

        // Chip-wide and board settings.
        commonSetting("BOARd:CLOCk:RATE", &CommonConfig::inputClockRate),
        commonSetting("BOARd:CLOCk:SOURce", &CommonConfig::inputClockSource),
        commonSetting("BOARd:PORT", &CommonConfig::boardPort),
        commonSetting("BOARd:TARGet", &CommonConfig::targetDevice),
        commonSetting("SERial:CLOCk", &CommonConfig::serialClockRate),
        commonSetting("SERial:CLOCk:POLarity", &CommonConfig::serialClockPolarity),
        commonSetting("DETector:MODE", &CommonConfig::detectorMode),
        commonSetting("DETector:SOURce", &CommonConfig::detectorSource),
        commonSetting("DETector:INTerval", &CommonConfig::detectorInterval),
        commonSetting("DETector:LEAK", &CommonConfig::detectorLeakFactor),
        commonSetting("DETector:RECTify", &CommonConfig::detectorRectify),
        commonSetting("ROUTe:FIR0", &CommonConfig::fir0Input),
        commonSetting("ROUTe:FIR1", &CommonConfig::fir1Input),
        commonSetting("ROUTe:FIR2", &CommonConfig::fir2Input),
        commonSetting("ROUTe:FIR3", &CommonConfig::fir3Input),
        commonSetting("CAPTure:POLYphase", &CommonConfig::polyphaseMode),
    };
    // Each row's nodes member is parsed from its pattern when the row is constructed here.
    return rows;
}

}  // namespace

const std::vector<RemoteCommand>& remoteCommands() {
    // The function-local static is built once, on the first call, and its initialisation is
    // thread-safe under the language rules. Every later call returns the same table without
    // parsing the patterns again.
    static const std::vector<RemoteCommand> commands = makeCommands();
    return commands;
}

}  // namespace qrx
