// When batches run on the calling thread alone: on a busy machine the helper
// thread loses its core in the middle of a job and the batch waits a whole
// time slice of someone else for it; the batches then go faster on the
// calling thread alone. The helper is tried again after a while; each try
// that finds it late again doubles the while, so a machine that stays busy
// costs a late batch only now and then, and one batch on time starts over.
#pragma once

namespace qrx::sim {

class SerialFallback {
  public:
    static constexpr unsigned kLateBatchesBeforeSerial = 2;
    static constexpr unsigned kFirstSerialRun = 256;
    // About a second of batches: a machine that got quiet is noticed soon.
    static constexpr unsigned kLongestSerialRun = 1u << 15;

    // True when the next batch runs on the calling thread alone.
    bool serialNext() {
        if (serialLeft_ == 0) return false;
        --serialLeft_;
        return true;
    }

    // After a batch shared with the helper: whether the helper was late.
    void helperBatchDone(bool late) {
        if (!late) {
            lateInARow_ = 0;
            serialRun_ = kFirstSerialRun;
            retried_ = false;
            return;
        }
        // Right after a serial run one late batch says enough.
        if (++lateInARow_ < kLateBatchesBeforeSerial && !retried_) return;
        lateInARow_ = 0;
        if (retried_ && serialRun_ < kLongestSerialRun) serialRun_ *= 2;
        serialLeft_ = serialRun_;
        retried_ = true;
    }

  private:
    unsigned lateInARow_ = 0;
    unsigned serialLeft_ = 0;
    unsigned serialRun_ = kFirstSerialRun;
    bool retried_ = false;  // the helper's batches since the last serial run are a retry
};

}  // namespace qrx::sim
