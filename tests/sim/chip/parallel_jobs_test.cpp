// The hand-over between the calling thread and the helper: whoever runs a
// job, each runs exactly once and all are done when run() returns, also
// when the calling thread finishes a batch before the helper joins it (the
// helper must then keep out of it and of the batches after).
#include "sim/chip/parallel_jobs.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace qrx::sim {
namespace {

struct Batch {
    std::array<std::atomic<unsigned>, 32> runs{};
    std::array<unsigned, 32> spin{};  // busy rounds per job
};

void countingJob(void* context, unsigned index) {
    auto& b = *static_cast<Batch*>(context);
    volatile unsigned sink = 0;
    for (unsigned k = 0; k < b.spin[index]; ++k) sink = sink + k;
    b.runs[index].fetch_add(1);
}

TEST(ParallelJobs, EveryJobRunsOnceAndIsDoneWhenRunReturns) {
    ParallelJobs jobs;
    Batch batch;
    std::mt19937 rng(5);
    for (int n = 0; n < 20000; ++n) {
        const unsigned count = 2 + rng() % 30;
        // Mostly jobs too short for the helper to join in time, some long
        // enough that it does.
        const bool longJobs = rng() % 4 == 0;
        for (unsigned i = 0; i < count; ++i) {
            batch.runs[i].store(0);
            batch.spin[i] = longJobs ? rng() % 2000 : rng() % 4;
        }
        jobs.run(&countingJob, &batch, count);
        for (unsigned i = 0; i < count; ++i)
            ASSERT_EQ(batch.runs[i].load(), 1u) << "batch " << n << ", job " << i;
        // Now and then a pause long enough for the helper to fall asleep.
        if (n % 2000 == 1999) std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    // No job of an earlier batch ran late.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (unsigned i = 0; i < 32; ++i) EXPECT_LE(batch.runs[i].load(), 1u) << i;
}

}  // namespace
}  // namespace qrx::sim
