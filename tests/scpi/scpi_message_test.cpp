// Request lines as instruments read them, and the error queue.
#include "scpi/scpi_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scpi/scpi_errors.h"

namespace qrx::scpi {
namespace {

// "CHAN3:NCO:FREQ?" style text of a parsed command, to compare whole lines.
std::string describe(const Command& c) {
    // A refused query is still answered: its '?' shows.
    if (c.error) return "error " + std::to_string(c.error) + (c.query ? "?" : "");
    // A parsed header reads back with a leading '*' for a common command, its nodes joined by ':',
    // and each node's suffix appended only when one was parsed. The cases below expect mnemonics
    // in upper case, so "chan3:nco:freq?" comes back as "CHAN3:NCO:FREQ?".
    std::string text = c.common ? "*" : "";
    for (std::size_t i = 0; i < c.nodes.size(); ++i) {
        if (i) text += ':';
        text += c.nodes[i].mnemonic;
        if (c.nodes[i].suffix) text += std::to_string(*c.nodes[i].suffix);
    }
    if (c.query) text += '?';
    // The first parameter follows the header after one space and the rest follow commas with no
    // spaces, so "A 1, 2 ,B" and "A 1,2,B" describe alike.
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
        const Parameter& p = c.parameters[i];
        text += i ? "," : " ";
        switch (p.kind) {
            case Parameter::Kind::Number: {
                char n[32];
                // With %.10g a parsed 10.7MHz (1.07e7) prints as "10700000" and 1e6 as "1000000",
                // because up to ten significant digits stay in fixed notation with no trailing
                // zeros.
                std::snprintf(n, sizeof n, "%.10g", p.number);
                text += n;
                break;
            }
            // Strings are shown in single quotes whichever quote enclosed them, so a parsed
            // 'it''s', with its doubled quote already collapsed, shows as 'it's'.
            case Parameter::Kind::String:
                text += "'" + p.text + "'";
                break;
            case Parameter::Kind::Word:
                text += p.text;
                break;
        }
    }
    return text;
}

// Each command becomes one string, in order, so an empty line gives an empty list.
std::vector<std::string> parsed(const std::string& line) {
    std::vector<std::string> out;
    for (const Command& c : parseMessage(line)) out.push_back(describe(c));
    return out;
}

TEST(ScpiMessage, HeadersParametersAndChains) {
    struct Case {
        std::string line;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"*IDN?", {"*IDN?"}},
        {"*rst;*cls", {"*RST", "*CLS"}},
        {"CHANnel3:NCO:FREQuency 1e6", {"CHANNEL3:NCO:FREQUENCY 1000000"}},
        {"chan3:nco:freq?", {"CHAN3:NCO:FREQ?"}},
        {":CHAN0:NCO:FREQ 10.7MHz", {"CHAN0:NCO:FREQ 10700000"}},
        {"CHAN0:NCO:FREQ 65 MHz", {"CHAN0:NCO:FREQ 65000000"}},
        {"CHAN0:NCO:FREQ 150k", {"CHAN0:NCO:FREQ 150000"}},
        {"CHAN0:NCO:FREQ -2.5e+5 hz", {"CHAN0:NCO:FREQ -250000"}},
        {"CHAN0:NCO:FREQ 1 mhz", {"CHAN0:NCO:FREQ 1000000"}},
        // After ';' a header continues the previous path; ':' restarts at the root.
        {"SWE:STAR 0;STOP 50k;:SWE:DATA?", {"SWE:STAR 0", "SWE:STOP 50000", "SWE:DATA?"}},
        {"SWE:STAR 0;*OPC?;STEP 1k", {"SWE:STAR 0", "*OPC?", "SWE:STEP 1000"}},
        {"CONF:LOAD \"rx;1\"", {"CONF:LOAD 'rx;1'"}},
        {"CONF:LOAD 'it''s'", {"CONF:LOAD 'it's'"}},
        {"FORM ASCii", {"FORM ASCii"}},
        {"RESP:DATA? 2", {"RESP:DATA? 2"}},
        {"A 1, 2 ,B", {"A 1,2,B"}},
        {";; *OPC? ;", {"*OPC?"}},
        {"", {}},
        // Faults: each command alone is refused, the others still run.
        {"CHAN0:NCO:FREQ 1 parsec", {"error -104"}},
        {"CHAN0:NCO:FREQ \"open", {"error -151"}},
        {"CHAN0:NCO:FREQ -inf", {"error -104"}},
        {"CHAN0:NCO:FREQ inf", {"CHAN0:NCO:FREQ inf"}},  // a word, refused where a number is wanted
        {"CHAN0:NCO:FREQ 0x10", {"error -104"}},
        {"CHAN0::FREQ 1;*OPC?", {"error -100", "*OPC?"}},
        {"*ID1?", {"error -100?"}},
        {"CHAN0:NCO:FREQ 1,", {"error -109"}},
        {"A\x01" "B", {"error -101"}},
        {"3CHAN?", {"error -100?"}},
        // A ':' before a common command names the root, as before any header.
        {"CONF:LOAD \"s\";:SWE:STAR 0;STOP 99000;:*OPC?;STEP 1k",
         {"CONF:LOAD 's'", "SWE:STAR 0", "SWE:STOP 99000", "*OPC?", "STEP 1000"}},
        // A refused command that asks for an answer stays a query, whatever
        // spoiled it, and the commands around it are parsed as usual.
        {"*IDN?;CONF:LOAD \"abc", {"*IDN?", "error -151"}},
        {"*IDN?;RESP:DATA? 'abc;*OPC?", {"*IDN?", "error -151?"}},
        {"CONF:LOAD \"a?b\",x y;*OPC?", {"error -104", "*OPC?"}},
        {"*OPC ?", {"error -104?"}},
        {"SYST?:ERR;*OPC?", {"error -100?", "*OPC?"}},
        {"CHAN0:NCO:FREQ? 1 parsec", {"error -104?"}},
        {"\x01*IDN?;*OPC?", {"error -101?", "*OPC?"}},
        {"::*OPC?", {"error -100?"}},
    };
    // Whole lists are compared, so each refused command must still take exactly one slot, and the
    // commands after it must keep their places.
    for (const Case& c : cases) EXPECT_EQ(parsed(c.line), c.commands) << c.line;
}

TEST(ScpiMessage, PatternsMatchLongAndShortFormsWithSuffixes) {
    struct Case {
        std::string pattern, line;
        bool matches;
        std::vector<long> suffixes;
    };
    // '#' stands for a numeric suffix. A missing suffix matches as 1, so "CHAN:" yields {1}. A
    // pattern without '#' accepts no suffix or 1, so SYST1 matches and SYST2 does not. Only the
    // long form CHANNEL and the short form CHAN match; CHANN matches neither.
    const Case cases[] = {
        {"CHANnel#:NCO:FREQuency", "CHANNEL3:NCO:FREQUENCY?", true, {3}},
        {"CHANnel#:NCO:FREQuency", "chan0:nco:freq?", true, {0}},
        {"CHANnel#:NCO:FREQuency", "CHAN:NCO:FREQ?", true, {1}},
        {"CHANnel#:NCO:FREQuency", "CHANN3:NCO:FREQ?", false, {}},
        {"CHANnel#:NCO:FREQuency", "CHAN3:NCO?", false, {}},
        {"CHANnel#:FIR2:SOURce", "CHAN1:FIR2:SOUR?", true, {1}},
        {"CHANnel#:FIR2:SOURce", "CHAN1:FIR3:SOUR?", false, {}},
        {"SYSTem:ERRor", "SYST:ERR?", true, {}},
        {"SYSTem:ERRor", "SYST1:ERR?", true, {}},
        {"SYSTem:ERRor", "SYST2:ERR?", false, {}},
    };
    for (const Case& c : cases) {
        const auto commands = parseMessage(c.line);
        // Each line here must parse to a single command, and the assertion stops the case before
        // commands[0] is read from an empty list.
        ASSERT_EQ(commands.size(), 1u);
        // The vector is fresh for each case, so the comparison sees only what this match filled
        // in.
        std::vector<long> suffixes;
        EXPECT_EQ(matchHeader(parsePattern(c.pattern), commands[0].nodes, suffixes), c.matches)
            << c.pattern << " / " << c.line;
        // Suffixes are checked only on a match, because the failing cases list none.
        if (c.matches) {
            EXPECT_EQ(suffixes, c.suffixes) << c.line;
        }
    }
}

TEST(ScpiErrors, QueueDrainsOldestFirstAndMarksOverflow) {
    ErrorQueue queue;
    // An empty queue answers with the no-error reply instead of failing.
    EXPECT_EQ(queue.pop(), "0,\"No error\"");
    queue.push(error::kUndefinedHeader, "FOO?");
    // The context text follows the message after ';'. Its double quotes come back doubled and its
    // newline as '?', as the expected reply two lines down shows.
    queue.push(error::kDataOutOfRange, "say \"hi\"\n");
    EXPECT_EQ(queue.pop(), "-113,\"Undefined header;FOO?\"");
    EXPECT_EQ(queue.pop(), "-222,\"Data out of range;say \"\"hi\"\"?\"");
    EXPECT_EQ(queue.pop(), "0,\"No error\"");

    // Pushing five past capacity leaves the size at kCapacity. The first kCapacity-1 errors are
    // kept, the last slot holds the overflow entry, and the extra pushes leave no trace.
    for (std::size_t i = 0; i < ErrorQueue::kCapacity + 5; ++i) queue.push(error::kCommand);
    EXPECT_EQ(queue.size(), ErrorQueue::kCapacity);
    for (std::size_t i = 0; i + 1 < ErrorQueue::kCapacity; ++i)
        EXPECT_EQ(queue.pop(), "-100,\"Command error\"");
    // The overflow entry comes out only after every error kept before it, and the queue is empty
    // again afterwards.
    EXPECT_EQ(queue.pop(), "-350,\"Queue overflow\"");
    EXPECT_EQ(queue.pop(), "0,\"No error\"");
}

}  // namespace
}  // namespace qrx::scpi
