// A busy machine inside the benchmark: threads that only burn CPU, as two
// `yes > /dev/null` would, started for a measurement and stopped after it.
// Quiet and loaded runs alternate piece by piece, so that the machine's own
// swings fall on both alike and their ratio is fair.
#pragma once

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace qrx::bench {

class CompetingLoad {
  public:
    explicit CompetingLoad(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i)
            workers_.emplace_back([this] {
                volatile unsigned long long sink = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    for (int k = 0; k < 1000; ++k) sink = sink * 6364136223846793005ULL + 1;
            });
    }
    ~CompetingLoad() {
        stop_ = true;
        for (auto& t : workers_) t.join();
    }
    CompetingLoad(const CompetingLoad&) = delete;
    CompetingLoad& operator=(const CompetingLoad&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

// Wall-clock seconds of `piece` without and with `threads` competing threads.
struct QuietAndLoaded {
    double quietSeconds = 0;
    double loadedSeconds = 0;
};

template <class Piece>
void timeQuietAndLoaded(Piece&& piece, unsigned threads, QuietAndLoaded& total) {
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    piece();
    auto t1 = Clock::now();
    CompetingLoad load(threads);
    auto t2 = Clock::now();
    piece();
    auto t3 = Clock::now();
    total.quietSeconds += std::chrono::duration<double>(t1 - t0).count();
    total.loadedSeconds += std::chrono::duration<double>(t3 - t2).count();
}

// Number of competing threads: as many as the machine has cores, like two
// busy processes on the two-core machine the simulator is measured on.
inline unsigned competingThreads() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 2 : n;
}

}  // namespace qrx::bench
