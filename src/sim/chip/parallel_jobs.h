// Runs a batch of independent jobs on the calling thread and one helper
// thread (the machine the simulator targets has two cores). The helper is
// started once; between batches it spins briefly, then sleeps. A batch the
// calling thread finishes before the helper joins it is closed without the
// helper. When other work on the machine keeps the helper off its core in
// the middle of its jobs, batches run on the calling thread alone for a while.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "sim/chip/serial_fallback.h"

namespace qrx::sim {

class ParallelJobs {
  public:
    using Job = void (*)(void* context, unsigned index);

    explicit ParallelJobs(bool useHelper = true);
    ~ParallelJobs();
    ParallelJobs(const ParallelJobs&) = delete;
    ParallelJobs& operator=(const ParallelJobs&) = delete;

    // Runs job(context, i) for i in [0, count); returns when all are done.
    // Without `share` all run on the calling thread.
    void run(Job job, void* context, unsigned count, bool share = true);

  private:
    void helperLoop();
    void work();
    void noteHelperLateness(std::chrono::steady_clock::duration waited,
                            std::chrono::steady_clock::duration ownWork);

    bool useHelper_;
    std::thread helper_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::atomic<std::uint64_t> generation_{0};
    bool stop_ = false;
    std::atomic<bool> helperBusy_{false};
    // Set by whichever comes first after a batch starts: the helper joining
    // it, or the calling thread closing it, all jobs done, without the
    // helper (which then has nothing to wait for).
    std::atomic<bool> joined_{true};
    Job job_ = nullptr;
    void* context_ = nullptr;
    unsigned count_ = 0;
    std::atomic<unsigned> next_{0};
    SerialFallback fallback_;  // only the calling thread touches it
};

}  // namespace qrx::sim
