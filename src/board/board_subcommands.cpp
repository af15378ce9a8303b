/*
 * Command-line forms of programming the board and writing a batch file from a saved set. Each
 * turns the set argument into a base path and reads the set's .top into a CommonConfig.
 * Programming also checks the register value files before any BoardAccess is built, so a refused
 * set never reaches the board. It then runs the shared programBoardFromFiles with board select 0.
 * An incomplete run is reported on the message stream and gives exit status 1.
 */
#include "board/board_subcommands.h"

#include "base/input_file.h"
#include "board/register_files_check.h"
#include "config/common_file.h"
#include "config/config_set_paths.h"

namespace qrx {

namespace {

bool readCommon(Console& console, const std::string& base, CommonConfig& common,
                std::ostream& messages, const char* command) {
    const std::string top = commonFileName(base);
    // This open only proves the .top can be read within the text bound; the file is closed again
    // and loadCommonFile does the parsing.
    InputFile file = InputFile::open(findFileIgnoringCase(top), kTextInputBound);
    if (!file) {
        messages << "qrx-eval " << command << ": cannot read " << top << ": "
                 << file.describeProblem() << '\n';
        return false;
    }
    file.close();
    // Defaults are set first, and the file's contents are loaded over them.
    setCommonDefaults(common);
    loadCommonFile(console, common, base);
    return true;
}

}  // namespace

std::string subcommandSetBase(const std::string& set) {
    std::string base = withSlashes(set);
    // A trailing ".top" is cut only from a longer name: "a.top" gives "a", while ".top" alone
    // stays as it is.
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".top") == 0)
        base.resize(base.size() - 4);
    return base;
}

bool checkSetForBoard(const std::string& base, const char* command, bool staleOk,
                      Console& console, CommonConfig& common, std::ostream& messages) {
    // The register value files are checked only when the .top was read.
    return readCommon(console, base, common, messages, command) &&
           registerFilesReadyToProgram(base, command, staleOk, messages);
}

bool programSetOnBoard(SubcommandConsole& console, BoardAccess& board, const std::string& base,
                       CommonConfig& common, RegisterImage& image, const char* command,
                       std::ostream& messages) {
    common.boardSelect = 0;
    // A nonzero status or any failure the console counts during the run both mark the set as not
    // programmed completely.
    const int failuresBefore = console.failures();
    const int status =
        programBoardFromFiles(console, board, common.boardPort, 0, base, image, common);
    if (status != 0 || console.failures() != failuresBefore) {
        messages << "qrx-eval " << command << ": " << base << " was not programmed completely\n";
        return false;
    }
    return true;
}

int runProgramCommand(const std::string& set, Clock& clock, PortIoProvider& ports,
                      UsbDeviceProvider& usb, std::ostream& messages, bool staleOk) {
    const std::string base = subcommandSetBase(set);
    SubcommandConsole console(messages);
    CommonConfig common;
    if (!checkSetForBoard(base, "program", staleOk, console, common, messages)) return 1;
    // The board is opened only after the checks have passed.
    BoardAccess board(console, clock, ports, usb);
    RegisterImage image{};
    return programSetOnBoard(console, board, base, common, image, "program", messages) ? 0 : 1;
}

int runBatchCommand(const std::string& set, Clock& clock, std::ostream& messages) {
    const std::string base = subcommandSetBase(set);
    SubcommandConsole console(messages);
    CommonConfig common;
    if (!readCommon(console, base, common, messages, "batch")) return 1;
    RegisterImage image{};
    // No board is involved here, and the register files get no staleness check before the batch
    // file is written.
    if (writeBatchFileFromFiles(console, clock, common.boardPort, 0, base, image) != 0) {
        messages << "qrx-eval batch: " << base << ".bat is incomplete\n";
        return 1;
    }
    return 0;
}

}  // namespace qrx
