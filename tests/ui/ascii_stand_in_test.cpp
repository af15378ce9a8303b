/*
 * Runs UTF-8 text through decodeText and asciiStandIn one character at a time. Double and single
 * box lines turn into +, = or - and |, arrows and triangles into ^v<>, shaded blocks into #, plain
 * ASCII passes through unchanged, and other characters become ?.
 */
#include "ui/ascii_stand_in.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/cell_grid.h"

namespace qrx {
namespace {

TEST(AsciiStandIn, BoxesAndArrowsStayReadable) {
    struct Case {
        std::string drawn;  // UTF-8 as the screens print it
        std::string shown;
    };
    const Case cases[] = {
        {"╔════╗", "+====+"},       {"║ab║", "|ab|"}, {"┌──┬─┐", "+--+-+"}, {"├┼┤└┴┘", "++++++"},
        {"╒╓╞╡╪╬", "++++++"},       {"▲▼◄►", "^v<>"}, {"↑↓←→", "^v<>"},     {"█▓▒░▀▄■", "#######"},
        {"Gain 3 dB", "Gain 3 dB"}, {"µs é", "?s ?"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (char32_t ch : decodeText(c.drawn)) shown += asciiStandIn(ch);
        EXPECT_EQ(shown, c.shown) << c.drawn;
    }
}

}  // namespace
}  // namespace qrx
