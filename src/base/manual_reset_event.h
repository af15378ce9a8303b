// A manual-reset event: once set it stays set, releasing every waiter, until
// reset. The plot window and Run and Display hand frames over with two of
// these; every wait has a time-out so neither side can block the other.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qrx {

class ManualResetEvent {
  public:
    explicit ManualResetEvent(bool initiallySet = false) : set_(initiallySet) {}

    void set() {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        changed_.notify_all();
    }
    void reset() {
        std::lock_guard lock(mutex_);
        set_ = false;
    }
    bool isSet() const {
        std::lock_guard lock(mutex_);
        return set_;
    }
    // True when the event was set within the time-out (0: just look).
    bool wait(int timeoutMs) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                                 [this] { return set_; });
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};

}  // namespace qrx
