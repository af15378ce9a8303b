#include "sim/chip/parallel_jobs.h"

#include <chrono>

namespace qrx::sim {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Batches come every few tens of microseconds while the simulation runs:
// waiting that long on the core saves a sleep and wake-up in the kernel per
// batch. The wait never yields: on a busy machine a yield hands the core to
// another process for a whole time slice while the batch is half done.
// Longer waits (an idle board) go to sleep.
constexpr auto kSpin = std::chrono::microseconds(50);

// A helper that finishes this much later than the calling thread was not
// running: the machine is busy with other work.
constexpr auto kLateSlack = std::chrono::microseconds(200);

// Spins on the core until the time is over; the clock is read only every
// few rounds.
class Spinner {
  public:
    bool again() {
        if ((++rounds_ & 15u) == 0 && SteadyClock::now() - start_ > kSpin) return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        return true;
    }

  private:
    SteadyClock::time_point start_ = SteadyClock::now();
    unsigned rounds_ = 0;
};

}  // namespace

ParallelJobs::ParallelJobs(bool useHelper)
    : useHelper_(useHelper && std::thread::hardware_concurrency() > 1) {
    if (useHelper_) helper_ = std::thread([this] { helperLoop(); });
}

ParallelJobs::~ParallelJobs() {
    if (!useHelper_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        generation_.fetch_add(1);
    }
    wake_.notify_one();
    helper_.join();
}

void ParallelJobs::work() {
    for (;;) {
        unsigned i = next_.fetch_add(1);
        if (i >= count_) return;
        job_(context_, i);
    }
}

void ParallelJobs::run(Job job, void* context, unsigned count, bool share) {
    if (count == 0) return;
    job_ = job;
    context_ = context;
    count_ = count;
    next_.store(0);
    if (!useHelper_ || count == 1 || !share) {
        work();
        return;
    }
    if (fallback_.serialNext()) {
        work();
        return;
    }
    const auto start = SteadyClock::now();
    helperBusy_.store(true);
    joined_.store(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation_.fetch_add(1);
    }
    wake_.notify_one();
    work();
    const auto ownDone = SteadyClock::now();
    if (!joined_.exchange(true)) {
        // The helper has not come (off its core, or still waking up): the
        // batch is done without it, and nothing waits for its next turn.
        helperBusy_.store(false);
        return;
    }
    Spinner spin;
    while (helperBusy_.load()) {
        if (!spin.again()) {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [this] { return !helperBusy_.load(); });
            break;
        }
    }
    noteHelperLateness(SteadyClock::now() - ownDone, ownDone - start);
}

void ParallelJobs::noteHelperLateness(SteadyClock::duration waited, SteadyClock::duration ownWork) {
    // Which thread runs a job does not change its result.
    fallback_.helperBatchDone(waited > ownWork + kLateSlack);
}

void ParallelJobs::helperLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        Spinner spin;
        while (generation_.load() == seen && spin.again()) {
        }
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_.load() != seen; });
            if (stop_) return;
            seen = generation_.load();
        }
        if (joined_.exchange(true)) continue;  // closed without it
        work();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            helperBusy_.store(false);
        }
        done_.notify_one();
    }
}

}  // namespace qrx::sim
