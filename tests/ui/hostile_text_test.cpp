// Text from files (names, coefficient file fields of a configuration set)
// reaches the screen inert: no cell holds a character a terminal would act
// on, whatever the text carries.
#include <gtest/gtest.h>

#include <string>

#include "ui/memory_console.h"

namespace qrx {
namespace {

TEST(HostileText, ControlSequencesLeaveOnlyPrintableCells) {
    const std::string cases[] = {
        "\x1b[2J\x1b[31mred",    // CSI: clear the screen, colour
        "\x1b]0;title\x07rest",  // OSC: window title
        "\xc2\x9b"
        "31mC1 CSI",  // C1 CSI as UTF-8
        "\xc2\x9d"
        "0;osc\xc2\x9c",  // C1 OSC ... ST
        "del\x7f and bell\x07",
        "\x9b"
        "31m raw byte",  // not UTF-8: shown as a glyph
        "\xff\xfe invalid bytes",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        MemoryConsole console;
        console.printAt(1, 1, "%s", text.c_str());
        for (int column = 1; column <= 80; ++column) {
            const char32_t c = console.grid().cell(column, 1).character;
            EXPECT_TRUE(c >= 0x20 && !(c >= 0x7F && c <= 0x9F))
                << "column " << column << " holds U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

}  // namespace
}  // namespace qrx
