// The files register computation reads as they come from outside: written
// on the desktop platform, or not files at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/input_file.h"
#include "regcalc/engine_program.h"
#include "regcalc/filter_stage.h"
#include "regcalc/text_file.h"
#include "regcalc_support.h"
#include "ui/memory_console.h"

namespace qrx {
namespace {

using testing::impFile;
using testing::TempDir;

std::vector<std::string> piecesOf(const std::string& path) {
    LinePieceReader reader(path, kTextInputBound);
    std::vector<std::string> pieces;
    for (std::string piece; reader.next(piece);) pieces.push_back(piece);
    return pieces;
}

// CR LF ends a line like LF: the CR takes no room in a 79-character piece.
TEST(LinePieceReader, DesktopLineEndsReadAsLinuxOnes) {
    const std::string line78(78, 'a');
    const std::string line79(79, 'b');
    struct Case {
        const char* name;
        std::string desktop;
        std::vector<std::string> pieces;
    };
    const std::vector<Case> cases = {
        {"Short", "1\r\n2\r\n", {"1\n", "2\n"}},
        {"SeventyEightCharacters", line78 + "\r\nnext\r\n", {line78 + "\n", "next\n"}},
        // As long as a piece: its line end comes as a piece of its own, as with LF.
        {"SeventyNineCharacters", line79 + "\r\n", {line79, "\n"}},
        {"LoneCarriageReturnStays", "a\rb\r\n", {"a\rb\n"}},
        {"LastLineWithoutEnd", "x\r\ny", {"x\n", "y"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dir.write("f.txt", c.desktop);
        EXPECT_EQ(piecesOf(dir.path("f.txt")), c.pieces);
    }
}

TEST(CoefficientFile, DesktopFileWithALongLineKeepsEveryTap) {
    // A 78-character line: with its CR it would have filled a whole piece,
    // and the LF left over would have ended the taps.
    const std::string longLine = "0.25" + std::string(74, ' ');
    std::string text;
    for (const std::string& line :
         testing::splitLines(impFile({"0.5", longLine, "0.125", "0.0625"})))
        text += line + "\r\n";
    TempDir dir;
    dir.write("d.imp", text);
    CoefficientFile file;
    ASSERT_TRUE(readCoefficientFile(dir.path("d.imp"), file));
    EXPECT_EQ(file.real, (std::vector<double>{0.5, 0.25, 0.125, 0.0625}));
}

TEST(CoefficientFile, HexadecimalFloatingPointReadsAsItsValue) {
    TempDir dir;
    dir.write("h.imp", impFile({"0x1p18", "-0x1.8p-2 0x1p-3"}));
    CoefficientFile file;
    ASSERT_TRUE(readCoefficientFile(dir.path("h.imp"), file));
    EXPECT_EQ(file.real, (std::vector<double>{262144.0, -0.375}));
    EXPECT_EQ(file.imag, (std::vector<double>{0.0, 0.125}));
}

// A FIFO with no writer would never open, a device never ends: each is
// refused with the file's own message, naming it.
struct HostileFile {
    const char* name;
    std::function<void(const std::string&)> make;
};

const std::vector<HostileFile>& hostileFiles() {
    static const std::vector<HostileFile> files = {
        {"Fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"LinkToDevZero",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        {"LinkToUrandom",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/urandom", p); }},
        {"Directory", [](const std::string& p) { std::filesystem::create_directory(p); }},
    };
    return files;
}

TEST(CoefficientFile, WhatIsNotARegularFileIsReportedAsNotOpened) {
    for (const HostileFile& h : hostileFiles()) {
        SCOPED_TRACE(h.name);
        TempDir dir;
        h.make(dir.path("taps.imp"));
        FilterStage stage;
        CoefficientImage image{};
        std::int16_t cursor = 0;
        MemoryConsole console;
        console.addKey(' ');
        EXPECT_EQ(loadFilterStage(console, stage, kSourceImported, dir.path("taps"), image, cursor),
                  1);
        const std::string shown = "COULD NOT OPEN FILE " + dir.path("taps.imp") + " ";
        EXPECT_EQ(console.text(1, 1, static_cast<int>(shown.size())), shown);
        EXPECT_TRUE(console.scriptEmpty());
        EXPECT_EQ(cursor, 0);
    }
}

TEST(ImportedProgram, WhatIsNotARegularFileIsReportedAsNotOpened) {
    for (const HostileFile& h : hostileFiles()) {
        SCOPED_TRACE(h.name);
        TempDir dir;
        h.make(dir.path("prog.txt"));
        ChannelRegisterImage image{};
        MemoryConsole console;
        console.addKey(' ');
        EXPECT_EQ(loadImportedProgram(console, dir.path("prog.txt"), image), 1);
        const std::string shown = "error opening file " + dir.path("prog.txt") + " ";
        EXPECT_EQ(console.text(1, 1, static_cast<int>(shown.size())), shown);
        EXPECT_TRUE(console.scriptEmpty());
    }
}

// A file larger than any coefficient or program file is refused by its size
// before it is read, naming the file and the limit. Each file starts as a
// good one and is extended with a hole (no disk is used), so a file that
// were read would be taken.
TEST(InputFileSize, FilesAboveTheBoundAreRefusedUnread) {
    const std::uintmax_t bound = kTextInputBound;
    const std::string limit = "    larger than " + std::to_string(bound) + " bytes ";
    struct Reader {
        const char* name;
        std::string file;
        std::string content;
        std::string firstLine;  // before the path
        std::function<int(Console&, const std::string&)> load;
    };
    CoefficientImage coefficients{};
    ChannelRegisterImage program{};
    const std::vector<Reader> readers = {
        {"CoefficientImport", "taps.imp", impFile({"0.5", "0.25"}), "COULD NOT OPEN FILE ",
         [&](Console& console, const std::string& path) {
             FilterStage stage;
             std::int16_t cursor = 0;
             return loadFilterStage(console, stage, kSourceImported,
                                    path.substr(0, path.size() - 4), coefficients, cursor);
         }},
        {"FilterProgramImport", "prog.txt", "h1\nh2\nh3\n0x000 0x12\n", "error opening file ",
         [&](Console& console, const std::string& path) {
             return loadImportedProgram(console, path, program);
         }},
    };
    const struct {
        std::uintmax_t size;
        bool refused;
    } sizes[] = {{bound, false}, {bound + 1, true}, {std::uintmax_t{2} << 30, true}};
    for (const Reader& r : readers) {
        for (const auto& sz : sizes) {
            SCOPED_TRACE(std::string(r.name) + " " + std::to_string(sz.size));
            TempDir dir;
            dir.write(r.file, r.content);
            std::filesystem::resize_file(dir.path(r.file), sz.size);
            MemoryConsole console;
            console.addKey(' ');
            EXPECT_EQ(r.load(console, dir.path(r.file)), sz.refused ? 1 : 0);
            if (!sz.refused) continue;
            const std::string shown = r.firstLine + dir.path(r.file) + " ";
            EXPECT_EQ(console.text(1, 1, static_cast<int>(shown.size())), shown);
            EXPECT_EQ(console.text(1, 2, static_cast<int>(limit.size())), limit);
            EXPECT_TRUE(console.scriptEmpty());
        }
    }
}

}  // namespace
}  // namespace qrx
