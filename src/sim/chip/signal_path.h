// Everything the chip does per clock: input selection and decoding, PN,
// NCO and mixer, CIC, routing, filter engines, FIFO, AGC, formatter and
// serializers, level detector. The Chip owns one and forwards the register
// events that act on processing state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/chip/filter_engine.h"
#include "sim/chip/pin_trace.h"

namespace qrx::sim {

class Chip;
class InputGenerator;
class ParallelJobs;
class SerialPins;
struct SignalPathState;
struct AgcConfig;
struct FormatterConfig;
struct FormatterInput;

class SignalPath {
  public:
    SignalPath(Chip& chip, InputGenerator& inputs);
    ~SignalPath();

    void powerUp(std::int64_t boardTime);
    void resetRelease(std::int64_t boardTime);
    void softReset(unsigned c, std::int64_t boardTime);

    void loadNcoWord(unsigned c);
    void loadTimingStep(unsigned c);
    void snapshotAgcGain(unsigned c);
    std::uint32_t activeNcoWord(unsigned c) const;
    std::uint32_t agcSnapshot(unsigned c) const;

    void restartDetector();
    std::uint32_t detectorResult() const;
    void upInputWritten();
    // A 0xF809 write: SyncO pulse, and a SyncIn when `syncIn`.
    void softwareSync(std::int64_t boardTime, bool syncIn);
    // A rising edge on the SyncI pin (the test interface pulses it).
    void syncInPin(std::int64_t boardTime);

    // The 32 monitor items (8 per channel) as latched now.
    void monitorItems(std::array<std::uint16_t, 32>& items) const;

    // Runs clocks [from, to) of board time. Unless framesWatched, serial
    // frames that end before the bit period of `to` are not built: the pins
    // are pruned to the present before anyone reads them.
    void run(std::int64_t from, std::int64_t to, double clkHz, bool framesWatched = true);

    SerialPins& pins();
    // Instruction or coefficient memory of channel c was written.
    void memoryChanged(unsigned c);
    const SerialPins& serialPins() const;
    bool detectorInterrupt() const;
    std::uint32_t ncoAccumulator(unsigned c) const;
    // SyncO is high on the clock after a 0xF809 write.
    bool syncOutPending(std::int64_t boardTime) const { return lastSyncOut_ == boardTime; }
    // The clock of the last SyncO pulse (-1: none yet).
    std::int64_t syncOutClock() const { return lastSyncOut_; }
    // Number of SyncO pulses so far.
    std::uint64_t syncOutPulses() const { return syncOutPulses_; }

    // Clock-exact pin history, filled by run() while enabled; the reader
    // clears it.
    PinTrace& pinTrace() { return trace_; }

    SignalPathState& state() { return *state_; }
    const SignalPathState& state() const { return *state_; }

    static constexpr unsigned kChunkClocks = 16384;
    static constexpr unsigned kMinSharedClocks = 1024;

  private:
    struct Configs;
    struct Chunk;
    struct PortJob;
    struct ChannelJob;
    static void portJob(void* context, unsigned index);
    static void noiseJob(void* context, unsigned index);
    static void channelJob(void* context, unsigned index);
    void processEvents(unsigned channels, std::int64_t start, unsigned count, bool upPulse,
                       std::uint16_t upWord, const Configs& cfg,
                       const std::array<const EngineProgram*, 4>& programs);
    template <bool OneChannel>
    void processEventsOf(unsigned channels, std::int64_t start, unsigned count, bool upPulse,
                         std::uint16_t upWord, const Configs& cfg,
                         const std::array<const EngineProgram*, 4>& programs);
    const EngineProgram& program(unsigned c);
    void resetEngine(unsigned c);
    void resetOutput(unsigned c, std::int64_t boardTime);
    void resetAgc(unsigned c);
    void toFormatter(unsigned c, const FormatterInput& in, std::int64_t t, unsigned q,
                     const FormatterConfig& cfg);
    void pushFifo(unsigned c, std::int64_t n, std::uint32_t period, const EngineOutput& o,
                  const EngineProgram& program);
    void popFifo(unsigned c, std::int64_t n, const EngineProgram& program, const AgcConfig& agc,
                 const FormatterConfig& fmt, unsigned q);

    Chip& chip_;
    InputGenerator& inputs_;
    std::unique_ptr<SignalPathState> state_;
    std::unique_ptr<Chunk> chunk_;
    std::unique_ptr<ParallelJobs> jobs_;
    std::array<std::vector<EngineSample>, 4> eoScratch_;
    PinTrace trace_;
    std::uint64_t syncOutPulses_ = 0;
    std::int64_t lastSyncOut_ = -1;
    // Per port, the first clock of the block whose noise was drawn ahead.
    std::array<std::int64_t, 4> noiseDrawnFor_{-1, -1, -1, -1};
};

}  // namespace qrx::sim
