#include "board/register_value_files.h"

#include <cstdio>
#include <memory>

#include "base/input_file.h"
#include "config/config_set_paths.h"

namespace qrx {

namespace {

// Only a regular file: a device such as /dev/zero has no line ends and
// never ends, a FIFO with no writer never opens. Nor a file larger than any
// register value file: its lines would be read to the end.
InputFile openForReading(const std::string& path, std::string* openProblem) {
    InputFile file = InputFile::open(findFileIgnoringCase(path), kTextInputBound);
    if (!file && openProblem != nullptr && file.problem() != InputFileProblem::Missing)
        *openProblem = file.describeProblem();
    return file;
}

// One line of at most 79 characters; the rest of a longer line is dropped
// so that the next read starts on the next line. Empty at the end.
std::optional<std::string> readLine(std::FILE* f) {
    std::string line;
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() < 79) line.push_back(static_cast<char>(c));
    }
    if (!any) return std::nullopt;
    return line;
}

bool parseWord(const std::optional<std::string>& line, const char* format, ChipWord& word) {
    if (!line) return false;
    unsigned short address = 0;
    unsigned int value = 0;
    if (std::sscanf(line->c_str(), format, &address, &value) != 2) return false;
    word.address = address;
    word.value = value;
    return true;
}

}  // namespace

bool readCommonRegisterFile(const std::string& path, std::array<std::uint32_t, 170>& image,
                            std::string* openProblem) {
    InputFile f = openForReading(path, openProblem);
    if (!f) return false;
    for (int i = 0; i < kCommonFileLines; ++i) {
        ChipWord word;
        if (parseWord(readLine(f.stream()), "%hx %x", word)) image[128 + i] = word.value;
    }
    return true;
}

std::optional<ChannelFileContents> readChannelRegisterFile(const std::string& path, int channel,
                                                           std::array<std::uint32_t, 170>& image,
                                                           std::string* openProblem) {
    InputFile f = openForReading(path, openProblem);
    if (!f) return std::nullopt;
    constexpr const char* kFormat = " %hx %x ";
    const int base = 32 * channel;
    for (int k = 0; k < 28; ++k) {
        ChipWord word;
        if (parseWord(readLine(f.stream()), kFormat, word)) image[base + k] = word.value;
    }
    ChannelFileContents contents;
    ChipWord line29;
    const bool parsed29 = parseWord(readLine(f.stream()), kFormat, line29);
    int instructionsLeft = kInstructionLines;
    if (parsed29 && (line29.address & 0xFFF) == 0x01C) {
        contents.hasRegister28 = true;
        image[base + 28] = line29.value;
    } else {
        contents.firstInstructionIsLine29 = parsed29;
        if (parsed29) contents.instructions.push_back(line29);
        --instructionsLeft;
    }
    for (int j = 0; j < instructionsLeft; ++j) {
        ChipWord word;
        if (parseWord(readLine(f.stream()), kFormat, word)) contents.instructions.push_back(word);
    }
    for (int j = 0; j < kCoefficientLines; ++j) {
        ChipWord word;
        if (parseWord(readLine(f.stream()), kFormat, word)) contents.coefficients.push_back(word);
    }
    return contents;
}

}  // namespace qrx
