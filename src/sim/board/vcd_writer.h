// A Value Change Dump (IEEE 1364 section 18) of one-bit and vector signals,
// as waveform viewers such as GTKWave read it: a header naming the signals,
// then, at each time something changes, the time and the new values. The
// writer keeps to a byte budget: the change that would pass it is not
// written, and nothing after it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace qrx::sim {

class VcdWriter {
  public:
    // `out` stays the caller's; timescale e.g. "1ps".
    VcdWriter(std::FILE* out, std::string timescale, std::uint64_t byteLimit);

    // Before begin(): a signal of `width` bits in module `scope`; returns its index.
    unsigned addSignal(const std::string& scope, const std::string& name, unsigned width);
    // Writes the header and the initial values (all 0 unless set before).
    void begin(std::uint64_t time);
    void setInitial(unsigned signal, std::uint32_t value) { values_[signal] = value; }

    // A value at `time` (not before the previous change's time); written
    // only when it differs. False once the budget is spent.
    bool change(std::uint64_t time, unsigned signal, std::uint32_t value);
    // The last time of the dump, so a viewer shows the whole span.
    void end(std::uint64_t time, const std::string& note = "");

    bool full() const { return full_; }
    std::uint64_t bytes() const { return bytes_; }
    bool writeFailed() const { return failed_; }

  private:
    struct Signal {
        std::string scope, name, id;
        unsigned width;
    };
    std::string valueText(unsigned signal, std::uint32_t value) const;
    bool put(const std::string& text, bool closing = false);

    std::FILE* out_;
    std::string timescale_;
    std::uint64_t limit_;
    std::vector<Signal> signals_;
    std::vector<std::uint32_t> values_;
    std::uint64_t bytes_ = 0;
    std::uint64_t lastTime_ = 0;
    bool timeWritten_ = false;
    bool began_ = false, ended_ = false, full_ = false, failed_ = false;
};

}  // namespace qrx::sim
