#include "config/text_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace qrx::textfield {
namespace {

// The file formats are printf's "%lg" and "%f" in the C locale; printf is
// the oracle (the test process never changes its locale).
TEST(TextFieldsTest, RealsAreWrittenAsPrintfWritesThem) {
    const double values[] = {
        0.0,        -0.0,         65000000.0, 12345678.0, 270833.3333333,
        10701234.0, -108.37,      0.001,      1e-5,       0.0001,
        123456.5,   999999.5,     1e100,      -1e-300,    2.5,
        1.0 / 3.0,  4294967296.0, -10000.0,   5e-324,     1.7976931348623157e308};
    for (double v : values) {
        char expected[512];
        std::snprintf(expected, sizeof expected, "%lg", v);
        EXPECT_EQ(formatShortReal(v), expected) << v;
        std::snprintf(expected, sizeof expected, "%f", v);
        EXPECT_EQ(formatFixedReal(v), expected) << v;
    }
}

// A stored real reads back as the value that was stored; where printf's text
// already does, it is kept, so files of such values do not change.
TEST(TextFieldsTest, StoredRealsReadBackExactly) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {65000000.0, "6.5e+07"},
        {-108.37, "-108.37"},
        {0.001, "0.001"},
        {1234567.891, "1234567.891"},
        {300000.75, "300000.75"},
        {12345678.0, "12345678"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-1e-300, "-1e-300"},
        {270833.3333333, "270833.3333333"},
    };
    for (const Case& c : cases) {
        const std::string text = exactReal(c.value, formatShortReal(c.value));
        EXPECT_EQ(text, c.text) << c.value;
        EXPECT_EQ(Scanner(text).real(), c.value) << text;
    }
    // Six decimals of "%f" keep 300000.75 as it is; more decimals are added only when needed.
    EXPECT_EQ(exactReal(300000.75, formatFixedReal(300000.75)), "300000.750000");
    EXPECT_EQ(exactReal(0.1234567, formatFixedReal(0.1234567)), "0.1234567");
}

TEST(TextFieldsTest, IntegersAreScannedAsScanfScansThem) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> value;
        const char* rest;
    };
    const Case cases[] = {
        {"42", 42, ""},
        {"  -17 x", -17, " x"},
        {"+8", 8, ""},
        {"010", 8, ""},
        {"09", 0, "9"},
        {"0x1F", 31, ""},
        {"-0X10", -16, ""},
        {"0xg", 0, "xg"},
        {"0", 0, ""},
        {"x1", std::nullopt, "x1"},
        {"-", std::nullopt, "-"},
        {"", std::nullopt, ""},
        {"\t\r\n 7", 7, ""},
    };
    for (const Case& k : cases) {
        Scanner scan(k.text);
        EXPECT_EQ(scan.integer(), k.value) << k.text;
        EXPECT_EQ(scan.rest(), k.rest) << k.text;
    }
    EXPECT_EQ(toI16(*Scanner("65539").integer()), 3);
    EXPECT_EQ(toI16(*Scanner("-32769").integer()), 32767);
    EXPECT_EQ(toI32(*Scanner("4294967297").integer()), 1);
}

TEST(TextFieldsTest, UnsignedDecimalsAndReals) {
    EXPECT_EQ(Scanner("4294967295").unsignedDecimal(), 4294967295u);
    EXPECT_EQ(Scanner("-1").unsignedDecimal(), 4294967295u);
    EXPECT_EQ(Scanner("0x10").unsignedDecimal(), 0u);  // decimal only: stops at x
    EXPECT_EQ(Scanner("x").unsignedDecimal(), std::nullopt);

    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"6.5e+07", 65000000.0},
        {" -108.37", -108.37},
        {"+2.5", 2.5},
        {".5", 0.5},
        {"1e-05", 1e-05},
        {"7", 7.0},
        {"abc", std::nullopt},
        {"+-1", std::nullopt},
        {"", std::nullopt},
        // Hexadecimal floating point, as "%lg" reads it.
        {"0x1p18", 262144.0},
        {"-0X1.8p1", -3.0},
        {"+0x10", 16.0},
        {"0x.8", 0.5},
        {"0x", 0.0},
        {"0x-1p3", 0.0},
    };
    for (const Case& k : cases) EXPECT_EQ(Scanner(k.text).real(), k.value) << k.text;
    EXPECT_TRUE(std::isinf(*Scanner("-inf").real()));
}

}  // namespace
}  // namespace qrx::textfield
