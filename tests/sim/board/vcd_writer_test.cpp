/*
 * Tests VcdWriter by writing to a temporary file and reading it all back: signals are added before
 * begin, which writes the header and the initial values, change writes a value only when it
 * differs and a time line only when the time moves on, and end writes the closing time. Once the
 * byte limit is reached, change returns false.
 */
#include "sim/board/vcd_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace qrx::sim {
namespace {

// Rewinds first, since the writer leaves the file position at the end of what it wrote.
std::string contents(std::FILE* f) {
    std::string text;
    std::rewind(f);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    return text;
}

TEST(VcdWriter, HeaderInitialValuesAndOnlyRealChanges) {
    std::FILE* f = std::tmpfile();
    // A limit of 1 << 20 bytes, far above this output, so no change is refused.
    VcdWriter vcd(f, "1ps", 1 << 20);
    unsigned clk = vcd.addSignal("chip", "SERCLK", 1);
    unsigned word = vcd.addSignal("board", "DACI", 4);
    vcd.setInitial(clk, 1);
    vcd.begin(0);
    EXPECT_TRUE(vcd.change(10, clk, 1));      // unchanged: nothing written
    // 0x15 is binary 10101; the 4-bit signal keeps its low bits 0101.
    EXPECT_TRUE(vcd.change(10, word, 0x15));  // wider than the signal: low bits
    EXPECT_TRUE(vcd.change(10, clk, 0));      // same time: no second time line
    EXPECT_TRUE(vcd.change(25, clk, 1));
    vcd.end(40);
    EXPECT_EQ(contents(f),
              "$version qrx-eval simulated board $end\n"
              "$timescale 1ps $end\n"
              "$scope module chip $end\n"
              "$var wire 1 ! SERCLK $end\n"
              "$upscope $end\n"
              "$scope module board $end\n"
              "$var wire 4 \" DACI [3:0] $end\n"
              "$upscope $end\n"
              "$enddefinitions $end\n"
              "#0\n$dumpvars\n1!\nb0000 \"\n$end\n"
              "#10\nb0101 \"\n0!\n"
              "#25\n1!\n"
              "#40\n");
    std::fclose(f);
}

TEST(VcdWriter, StopsBeforeTheByteLimitAndSaysSoAtTheEnd) {
    std::FILE* f = std::tmpfile();
    VcdWriter vcd(f, "1ps", 200);
    unsigned pin = vcd.addSignal("chip", "SD1A", 1);
    vcd.begin(0);
    std::uint64_t t = 1;
    while (vcd.change(t, pin, t & 1)) ++t;
    EXPECT_TRUE(vcd.full());
    EXPECT_LE(vcd.bytes(), 200u);
    vcd.end(t, "limit");
    std::string text = contents(f);
    // The 40 bytes beyond the limit leave room for the comment and time line that end writes.
    EXPECT_LE(text.size(), 200u + 40u);
    // The last change written is whole, and the end follows it.
    EXPECT_NE(text.find("\n$comment limit $end\n#" + std::to_string(t) + "\n"), std::string::npos)
        << text;
    // Once full, later changes are still refused.
    EXPECT_FALSE(vcd.change(t + 1, pin, 0));
    std::fclose(f);
}

TEST(VcdWriter, IdentifiersStayDistinctPastOneCharacter) {
    std::FILE* f = std::tmpfile();
    VcdWriter vcd(f, "1ps", 1 << 20);
    for (int i = 0; i < 200; ++i) vcd.addSignal("s", "p" + std::to_string(i), 1);
    vcd.begin(0);
    std::string text = contents(f);
    // Signal 94 is the first with a two-character identifier.
    EXPECT_NE(text.find("$var wire 1 !\" p94 $end"), std::string::npos);
    EXPECT_NE(text.find("$var wire 1 ! p0 $end"), std::string::npos);
    std::fclose(f);
}

}  // namespace
}  // namespace qrx::sim
