#pragma once

#include <cstdint>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/Opll.hpp"

namespace orv::machines::nes {

// Konami's VRC7 sound: the YM2413's FM (our chips::Opll) with the VRC7's own fifteen instruments and six channels, no
// rhythm sounds, on its own 3,579,545 Hz crystal (the synthesis's clock). $9010 selects a register, $9030 writes it;
// the registers of channels 6 to 8 and of the rhythm do not exist.
// Thread affinity: one thread at a time; takes no lock.
class Vrc7 {
  public:
    // The fifteen instruments as the chip's ROM holds them (dumped from the die, the NESdev wiki's "VRC7 audio"
    // table), in the YM2413's layout; the rhythm entries are the YM2413's, never used.
    static const chips::Opll::Instruments& instruments();

    Vrc7() { opll_.setInstruments(instruments()); }
    void setGain(std::int32_t gain) { opll_.setGain(gain); }

    void reset() { opll_.reset(); }
    // Runs the FM to machine clock `clock` (exclusive).
    void run(std::int64_t clock, chips::BandLimitedSynth& synth) { opll_.run(clock, synth); }
    // A write to $9010 or $9030 (other addresses are not the chip's) at machine clock `clock`.
    void write(std::uint16_t address, std::uint8_t value, std::int64_t clock, chips::BandLimitedSynth& synth);

    chips::OpllState& state() { return opll_.state(); }

  private:
    chips::Opll opll_;
};

}  // namespace orv::machines::nes
