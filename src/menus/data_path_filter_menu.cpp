// Items 13 to 28 of the data path menu: the filtering column.
#include <array>
#include <filesystem>

#include "menus/data_path_menu.h"
#include "menus/menu_engine.h"

namespace qrx {

namespace {

// Longest path, in the form storedPath returns, that storeChosen writes into a text field; a
// longer one is reported in a message box and dropped.
constexpr size_t kMaxStoredPath = 255;

// Ties one FIR stage number to its source, coefficient-file and decimation members. sourceItem and
// decimationItem apply the same member pointers to ChannelLimits as well, so that type has to be
// ChannelConfig or derive from it.
struct StageFields {
    int stage;
    std::int16_t ChannelConfig::*source;
    std::string ChannelConfig::*coefFile;
    std::int16_t ChannelConfig::*decimation;
};

// Indexed by stage minus one. runFilteringItem turns items 14/16/18 and 15/17/19 into indexes 0 to
// 2.
constexpr std::array<StageFields, 3> kStages{{
    {1, &ChannelConfig::fir1Source, &ChannelConfig::fir1CoefFile, &ChannelConfig::fir1Decimation},
    {2, &ChannelConfig::fir2Source, &ChannelConfig::fir2CoefFile, &ChannelConfig::fir2Decimation},
    {3, &ChannelConfig::fir3Source, &ChannelConfig::fir3CoefFile, &ChannelConfig::fir3Decimation},
}};

// Stage 3's list and current line call HB4 internal; stages 1 and 2 say
// "use file" in the list (stage 2 in its current line too).
constexpr std::array<const char*, 7> kSourceList12{
    "0 = Coef File",      "1 = HB1 (internal)", "2 = HB2 (internal)", "3 = HB3 (internal)",
    "4 = HB4 (use file)", "5 = HB5 (internal)", "6 = Bypassed"};
// Differs from kSourceList12 only in the HB4 line.
constexpr std::array<const char*, 7> kSourceList3{
    "0 = Coef File",      "1 = HB1 (internal)", "2 = HB2 (internal)", "3 = HB3 (internal)",
    "4 = HB4 (internal)", "5 = HB5 (internal)", "6 = Bypassed"};

// Builds the heading that shows a stage's current source. Coefficient files are stored without
// their extension (chooseCoefFile strips it), so source 0 shows the bare file name with ".imp"
// added back. For example, "f/lp" shows as "FIR1:  lp.imp". Sources outside 0 to 6 show
// "undefined".
std::string sourceCurrent(int stage, std::int16_t source, const std::string& coefFile) {
    std::string head = menu::format("FIR%i:  ", stage);
    switch (source) {
        case 0:
            return head + std::string(datapath::fileNamePart(coefFile)) + ".imp";
        case 1:
        case 2:
        case 3:
        case 5:
            return head + menu::format("HB%i (internal)", source);
        case 4:
            return head + (stage == 2 ? "HB4 (use file)" : "HB4 (internal)");
        case 6:
            return head + "Bypassed";
        default:
            return head + "undefined";
    }
}

// Resolves a relative name against startupDir. lexically_normal only rewrites the text and does
// not touch the disk: "../x.imp" under "/opt/app" becomes "/opt/x.imp".
std::filesystem::path absoluteUnder(const std::string& name, const std::string& startupDir) {
    std::filesystem::path p(name);
    if (p.is_relative()) p = std::filesystem::path(startupDir) / p;
    return p.lexically_normal();
}

// Stores the normalised path in `field` unless it is too long for a text
// field; returns whether it was stored.
bool storeChosen(Console& console, std::string& field, const std::string& chosen,
                 const std::string& startupDir) {
    // The length check applies to the shortened form, so a file under startupDir is limited by its
    // relative path only.
    std::string stored = datapath::storedPath(chosen, startupDir);
    if (stored.size() > kMaxStoredPath) {
        console.messageBox("File name too long",
                           menu::format("The path %s has more than %zu characters and was not "
                                        "stored; move the file to a shorter path.",
                                        stored.c_str(), kMaxStoredPath),
                           MessageIcon::Error);
        return false;
    }
    // On failure the field keeps its earlier value.
    field = stored;
    return true;
}

// The stage keeps source 0 whatever the operator does here; a cancel keeps
// the earlier file.
void chooseCoefFile(Console& console, std::string& coefFile, const std::string& startupDir) {
    // With no file yet, the chooser starts at startupDir with a trailing separator. Otherwise it
    // starts at the stored file, given back its ".imp" and made absolute.
    std::string initial;
    if (coefFile.empty()) {
        initial = (std::filesystem::path(startupDir) / "").string();
    } else {
        initial = absoluteUnder(coefFile + ".imp", startupDir).string();
    }
    std::string path = initial;
    // A cancel or an empty answer leaves coefFile unchanged.
    if (!console.chooseFile(path, FileKind::ImpulseResponseFiles, false) || path.empty()) return;
    std::filesystem::path chosen(path);
    // replace_extension with no argument removes the extension. "/opt/app/f/lp.imp" becomes
    // "/opt/app/f/lp", which is stored as "f/lp" when startupDir is "/opt/app".
    chosen.replace_extension();
    storeChosen(console, coefFile, chosen.string(), startupDir);
}

// Unlike coefficient files, the filter program keeps its extension, and any file type may be
// picked.
void chooseFilterProgram(Console& console, std::string& programFile,
                         const std::string& startupDir) {
    std::string path = programFile.empty() ? (std::filesystem::path(startupDir) / "").string()
                                           : absoluteUnder(programFile, startupDir).string();
    if (!console.chooseFile(path, FileKind::AllFiles, false) || path.empty()) return;
    storeChosen(console, programFile, path, startupDir);
}

// The choice edits the stage's source in place within the limit records' bounds. The file chooser
// then opens whenever the result is 0, so it also opens when 0 was already set.
void sourceItem(Console& console, ChannelConfig& ch, const ChannelLimits& lo,
                const ChannelLimits& hi, const std::string& startupDir, const StageFields& st) {
    std::int16_t& source = ch.*st.source;
    // Both branches of the conditional must have one type, so the seven-entry array for stages 1
    // and 2 is converted to the same span as kSourceList3.
    auto list = st.stage == 3 ? std::span<const char* const>(kSourceList3) : kSourceList12;
    menu::runChoice(console, {sourceCurrent(st.stage, source, ch.*st.coefFile), 6, list, 15},
                    source, lo.*st.source, hi.*st.source);
    if (source == 0) chooseCoefFile(console, ch.*st.coefFile, startupDir);
}

// Shows the stage's current decimation and its bounds, then prompts within those same bounds from
// the limit records.
void decimationItem(Console& console, ChannelConfig& ch, const ChannelLimits& lo,
                    const ChannelLimits& hi, const StageFields& st) {
    std::int16_t& decimation = ch.*st.decimation;
    console.write(menu::format("Current FIR%i Decimation Value:   %i", st.stage, decimation));
    console.moveCursor(5, 7);
    console.write(menu::format("Range is %i - %i ", lo.*st.decimation, hi.*st.decimation));
    menu::promptShortAt(console, 5, 9, decimation, lo.*st.decimation, hi.*st.decimation);
}

}  // namespace

// Takes the part after the last '/' or '\', accepting both separators: "a\b/c.imp" gives "c.imp".
// The result views the argument's characters, so the argument must outlive it.
std::string_view datapath::fileNamePart(std::string_view path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Returns the part below startupDir when the chosen file lies under it, and the normalised
// absolute path otherwise. Example: startupDir "/opt/app" and chosen "f/lp" give "/opt/app/f/lp",
// which is stored as "f/lp".
std::string datapath::storedPath(std::string_view chosen, const std::string& startupDir) {
    std::string path = absoluteUnder(std::string(chosen), startupDir).string();
    std::string dir = std::filesystem::path(startupDir).lexically_normal().string();
    // The trailing '/' keeps "/opt/app2/x" from counting as under "/opt/app". The strict length
    // test keeps a path equal to the directory itself absolute.
    if (dir.empty() || dir.back() != '/') dir += '/';
    if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0) {
        return path.substr(dir.size());
    }
    return path;
}

// Handles items 13 to 28, the right-hand column of the data path screen. Any other item does
// nothing. Each case writes from wherever the cursor was left by the caller.
void datapath::runFilteringItem(Console& console, ChannelConfig& ch, const ChannelLimits& lo,
                                const ChannelLimits& hi, const std::string& startupDir, int item) {
    switch (item) {
        case 13: {
            static constexpr std::array<const char*, 2> list{"0 = Imported", "1 = Basic"};
            menu::runChoice(
                console,
                {menu::format("Filter Definition:  %s", ch.filterSpec != 0 ? "Basic" : "Imported"),
                 7, list, 10},
                ch.filterSpec, lo.filterSpec, hi.filterSpec);
            return;
        }
        case 14:
        case 16:
        case 18:
            sourceItem(console, ch, lo, hi, startupDir,
                       kStages[static_cast<size_t>(item - 14) / 2]);
            return;
        case 15:
        case 17:
        case 19:
            decimationItem(console, ch, lo, hi, kStages[static_cast<size_t>(item - 15) / 2]);
            return;
        case 20: {
            static constexpr std::array<const char*, 2> list{"0 = Bypassed", "1 = Enabled"};
            menu::runChoice(console,
                            {menu::format("Resampler is:    %s",
                                          ch.resamplerEnable != 0 ? "Enabled" : "Bypassed"),
                             7, list, 10},
                            ch.resamplerEnable, lo.resamplerEnable, hi.resamplerEnable);
            return;
        }
        case 21:
            // The ratio on the screen is advice; only the record's bounds apply.
            console.write("Range is 0.25 to 0.99999 *FIR output rate");
            console.moveCursor(5, 7);
            console.write(menu::format("Current Rate:  %+-12.10lg", ch.resamplerRate));
            // The value stays a double and is bounded only by the limit records, not by the ratio
            // printed above.
            menu::promptRealAt(console, 5, 9, ch.resamplerRate, lo.resamplerRate, hi.resamplerRate);
            return;
        case 22:
            datapath::runOffsetInputItem(console, ch.timingOffsetInput, lo.timingOffsetInput,
                                         hi.timingOffsetInput);
            return;
        case 23:
            console.write(menu::format("Number of Interpolation HBF:   %i", ch.interpHalfbands));
            console.moveCursor(5, 7);
            console.write(menu::format("From %i to %i are supported", lo.interpHalfbands,
                                       hi.interpHalfbands));
            menu::promptShortAt(console, 5, 9, ch.interpHalfbands, lo.interpHalfbands,
                                hi.interpHalfbands);
            return;
        case 24: {
            static constexpr std::array<const char*, 3> current{
                "Current Output Path:  Direct w/o serial output",
                "Current Output Path:  Direct w/ serial output",
                "Current Output Path:  via FIFO/AGC"};
            console.write(menu::pick(current, ch.outputPath, ""));
            menu::drawLines(console, {{5, 7, "0 = Direct w/o Serial Output "},
                                      {5, 8, "1 = Direct w/ Serial Output "},
                                      {5, 9, "2 = via FIFO/AGC"},
                                      {5, 11, " CAUTION:  BE SURE THAT THE SELECTED SERIAL"},
                                      {5, 12, "    OUTPUT MATCHES THE SELECTED PATH"},
                                      {5, 13, " ROUTING THE OUTPUT TO ANOTHER CHANNEL  "},
                                      {5, 14, "  (VIA THE ROUTING MUXES) OVERRIDES SELECTION 2 "}});
            menu::promptShortAt(console, 5, 16, ch.outputPath, lo.outputPath, hi.outputPath);
            return;
        }
        case 25:
            // A negative delay is shown as AUTO, matching the "-1 for automatic" hint.
            console.write(ch.fifoDelay < 0 ? std::string("FIFO Delay is:  AUTO")
                                           : menu::format("FIFO Delay is:  %i", ch.fifoDelay));
            console.moveCursor(5, 7);
            console.write(
                menu::format("Range is %i - %i, excluding 0 ", lo.fifoDelay, hi.fifoDelay));
            menu::drawLines(console, {{5, 9, " (enter -1 for automatic)"}});
            menu::promptShortAt(console, 5, 11, ch.fifoDelay, lo.fifoDelay, hi.fifoDelay);
            // Zero is not a valid delay, so entering 0 stores 1.
            if (ch.fifoDelay == 0) ch.fifoDelay = 1;
            return;
        case 26:
            menu::drawLines(
                console,
                {{5, 6, menu::format("Current start offset for filter 1: %i", ch.fir1StartOffset)},
                 {5, 7, "except in rare circumstances, this value should be a negative number"}});
            menu::promptShortAt(console, 5, 9, ch.fir1StartOffset, lo.fir1StartOffset,
                                hi.fir1StartOffset);
            return;
        case 27:
            // The caller does not clear the screen for this item, so the chooser opens over the
            // drawn menu.
            chooseFilterProgram(console, ch.filterProgramFile, startupDir);
            return;
        case 28:
            menu::drawLines(console, {{5, 6, "Enter imported filter's decimation  "}});
            // Bounded by fixed values of 1 and 1e8 rather than by the limit records.
            menu::promptRealAt(console, 5, 8, ch.importedDecimation, 1.0, 1.0e8);
            return;
        default:
            return;
    }
}

}  // namespace qrx
