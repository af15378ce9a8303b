#include "sim/chip/parallel_jobs.h"

#include <chrono>

namespace qrx::sim {

namespace {

// Batches come every few tens of microseconds while the simulation runs:
// waiting that long without sleeping saves a sleep and wake-up in the kernel
// per batch. The wait yields the core, so a busy machine loses nothing to
// it; longer waits (an idle board) go to sleep.
constexpr auto kSpin = std::chrono::microseconds(100);
constexpr auto kBusySpin = std::chrono::microseconds(20);

// Spins on the core for the first microseconds, then yields it; says when
// the spinning is over. The clock is read only every few rounds.
class Spinner {
  public:
    bool again() {
        if ((++rounds_ & 15u) == 0) {
            auto elapsed = std::chrono::steady_clock::now() - start_;
            if (elapsed > kSpin) return false;
            busy_ = elapsed < kBusySpin;
        }
        if (busy_) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        } else {
            std::this_thread::yield();
        }
        return true;
    }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    unsigned rounds_ = 0;
    bool busy_ = true;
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

void ParallelJobs::run(Job job, void* context, unsigned count) {
    if (count == 0) return;
    job_ = job;
    context_ = context;
    count_ = count;
    next_.store(0);
    if (!useHelper_ || count == 1) {
        work();
        return;
    }
    helperBusy_.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        generation_.fetch_add(1);
    }
    wake_.notify_one();
    work();
    Spinner spin;
    while (helperBusy_.load()) {
        if (!spin.again()) {
            std::unique_lock<std::mutex> lock(mutex_);
            done_.wait(lock, [this] { return !helperBusy_.load(); });
            break;
        }
    }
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
        work();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            helperBusy_.store(false);
        }
        done_.notify_one();
    }
}

}  // namespace qrx::sim
