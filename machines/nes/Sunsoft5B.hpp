#pragma once

#include <cstdint>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/Psg.hpp"

namespace orv::machines::nes {

// Sunsoft's 5B sound: a YM2149F, the AY-3-8910 family's PSG (our chips::Psg), on the CPU clock with the chip's
// divider on, so that a tone sounds at the CPU clock over 32 times its period. $C000 selects a register (a value
// with its top four bits set selects none, and the writes that follow go nowhere), $E000 writes it.
// Thread affinity: one thread at a time; takes no lock.
class Sunsoft5B {
  public:
    explicit Sunsoft5B(std::uint32_t cpuHz) { psg_.setClock(cpuHz / 2); }
    void setGain(std::int32_t gain) { psg_.setGain(gain); }

    void reset() {
        psg_.reset();
        selected_ = 0;
    }
    void run(std::int64_t clock, chips::BandLimitedSynth& synth) { psg_.run(clock, synth); }
    // A write to $C000-$FFFF at machine clock `clock`.
    void write(std::uint16_t address, std::uint8_t value, std::int64_t clock, chips::BandLimitedSynth& synth) {
        if (address < 0xE000) {
            psg_.selectRegister(value & 0x0F);
            selected_ = (value & 0xF0) == 0 ? 1 : 0;
        } else if (selected_ != 0) {
            psg_.run(clock, synth);
            psg_.writeData(value, clock, synth);
        }
    }

    chips::PsgState& state() { return psg_.state(); }
    std::uint8_t& selected() { return selected_; }

  private:
    chips::Psg psg_;
    std::uint8_t selected_ = 0;
};

}  // namespace orv::machines::nes
