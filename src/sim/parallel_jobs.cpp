/*
 * Runs count indexed jobs on the calling thread and, when asked and the machine has more than one
 * hardware thread, on one helper thread as well. Both threads take indices from the atomic counter
 * next_ until it reaches count_. run publishes the job and wakes the helper by bumping generation_
 * under the mutex. It then works alongside the helper and waits until helperBusy_ is cleared, so
 * every index is done before run returns. The destructor sets stop_ and joins the helper.
 */
#include "sim/parallel_jobs.h"

namespace qrx::sim {

ParallelJobs::ParallelJobs(bool useHelper)
    : useHelper_(useHelper && std::thread::hardware_concurrency() > 1) {
    if (useHelper_) helper_ = std::thread([this] { helperLoop(); });
}

ParallelJobs::~ParallelJobs() {
    if (!useHelper_) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        helperBusy_ = true;
        // A counter rather than a flag lets the helper tell a new run from one it has already
        // served, even if it wakes late.
        ++generation_;
    }
    wake_.notify_one();
    work();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !helperBusy_; });
}

void ParallelJobs::helperLoop() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
            if (stop_) return;
            seen = generation_;
        }
        work();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            helperBusy_ = false;
        }
        done_.notify_one();
    }
}

}  // namespace qrx::sim
