// When the simulator's batches leave the helper thread out: a busy machine
// must cost a late batch only now and then, a quiet one must get the helper
// back.
#include "sim/chip/serial_fallback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrx::sim {
namespace {

// Runs a history of helper batches ('L' late, 'o' on time) and counts the
// serial batches each late verdict starts before the helper is asked again.
std::vector<unsigned> serialRuns(SerialFallback& f, const std::string& history) {
    std::vector<unsigned> runs;
    for (char c : history) {
        f.helperBatchDone(c == 'L');
        unsigned n = 0;
        while (f.serialNext()) ++n;
        if (n > 0) runs.push_back(n);
    }
    return runs;
}

TEST(SerialFallback, OneLateBatchIsNotABusyMachine) {
    SerialFallback f;
    EXPECT_TRUE(serialRuns(f, "LoLoLoLo").empty());
    EXPECT_FALSE(f.serialNext());
}

TEST(SerialFallback, EachRetryThatIsLateAgainDoublesTheSerialRun) {
    constexpr unsigned first = SerialFallback::kFirstSerialRun;
    struct Case {
        const char* history;
        std::vector<unsigned> runs;
    } cases[] = {
        {"LL", {first}},
        // After a serial run one late batch is enough to go back.
        {"LLL", {first, 2 * first}},
        {"LLLLL", {first, 2 * first, 4 * first, 8 * first}},
        // A batch on time starts over.
        {"LLLoLL", {first, 2 * first, first}},
        {"LLLLoLoL", {first, 2 * first, 4 * first}},
    };
    for (const auto& c : cases) {
        SerialFallback f;
        EXPECT_EQ(serialRuns(f, c.history), c.runs) << c.history;
    }
}

TEST(SerialFallback, TheSerialRunStaysBounded) {
    SerialFallback f;
    auto runs = serialRuns(f, std::string(40, 'L'));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.back(), SerialFallback::kLongestSerialRun);
}

}  // namespace
}  // namespace qrx::sim
