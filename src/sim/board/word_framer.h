// How the board takes words off one serial output, looking at its pins once
// per bit period: a sync start (SYNC high in a period after a low one)
// begins a word made of the next `bits` periods of SD1 and of SD2, MSB
// first. The capture engine and the D/A converters frame alike.
#pragma once

#include <array>
#include <cstdint>

#include "sim/chip/serial_pins.h"

namespace qrx::sim {

class WordFramer {
  public:
    struct Word {
        std::uint32_t sd1 = 0, sd2 = 0;
    };

    // Forgets words begun; `syncBefore` is the SYNC level of the period
    // before the next one looked at.
    void restart(bool syncBefore) {
        lastSync_ = syncBefore;
        collectors_ = {};
    }

    // One bit period. Returns whether it is a sync start. A word whose last
    // period this is goes to `done` (true returned there). With `collect`
    // false only sync starts are looked for.
    bool period(const PinLevels& pin, unsigned bits, bool collect, Word& done, bool& completed) {
        completed = false;
        if (collect) {
            for (Collector& c : collectors_) {
                if (!c.active) continue;
                c.word.sd1 = (c.word.sd1 << 1) | (pin.sd1 ? 1u : 0u);
                c.word.sd2 = (c.word.sd2 << 1) | (pin.sd2 ? 1u : 0u);
                if (--c.periodsLeft == 0) {
                    c.active = false;
                    done = c.word;
                    completed = true;
                }
            }
        }
        bool syncStart = pin.sync && !lastSync_;
        lastSync_ = pin.sync;
        if (!syncStart || !collect) return syncStart;
        for (Collector& c : collectors_) {
            if (c.active) continue;
            c = Collector{true, bits, {}};
            break;
        }
        return true;
    }

  private:
    // Words overlap when sync starts come faster than words end; at most
    // four are collected at once, a sync start beyond that begins none.
    struct Collector {
        bool active = false;
        unsigned periodsLeft = 0;
        Word word;
    };
    bool lastSync_ = false;
    std::array<Collector, 4> collectors_{};
};

}  // namespace qrx::sim
