#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/nes/NesTime.hpp"

namespace orv::machines::nes {

// One of the VRC6's channels: a pulse's 16-step duty sequence, or the sawtooth's accumulator.
struct Vrc6Channel {
    std::uint8_t control = 0;  // $9000 / $A000 / $B000
    std::uint8_t enabled = 0;
    std::uint8_t step = 0;         // the pulse's 0..15, the sawtooth's 0..13
    std::uint8_t accumulator = 0;  // the sawtooth's
    std::uint16_t period = 0;
    std::uint16_t reserved = 0;
    std::int32_t timer = 1;
    bool operator==(const Vrc6Channel&) const = default;
};

struct Vrc6State {
    std::array<Vrc6Channel, 3> channels{};  // pulse 1, pulse 2, sawtooth
    std::uint8_t halt = 0;                  // $9003 bit 0
    std::uint8_t shift = 0;                 // $9003: 4 (16 times faster), 8 (256 times) or 0
    std::uint16_t reserved = 0;
    std::int32_t output = 0;
    std::int64_t cycle = 0;
    bool operator==(const Vrc6State&) const = default;
};
static_assert(std::is_trivially_copyable_v<Vrc6State>);

// Konami's VRC6 sound: two pulses of 16 steps with eight duties and a digitized mode (always high), and the
// sawtooth, whose accumulator adds its rate at every second step and clears after the seventh; each at its 12-bit
// period plus one CPU cycles a step. $9003 halts them all or runs them 16 or 256 times faster. Mixed linearly
// (pulse levels 0..15 and the accumulator's top five bits).
// Thread affinity: one thread at a time; takes no lock.
class Vrc6 {
  public:
    void setTime(NesTime time) { time_ = time; }
    // Synthesis units of one level step (a pulse at volume 15 is fifteen of them); a setting of the machine.
    void setScale(std::int32_t stepUnits) { unit_ = stepUnits; }

    void reset() { state_ = Vrc6State{}; }
    void run(std::int64_t cycle, chips::BandLimitedSynth& synth);
    // $9000-$9003, $A000-$A002 and $B000-$B002 (other addresses are not the chip's).
    void write(std::uint16_t address, std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth);

    Vrc6State& state() { return state_; }

  private:
    std::int32_t levelOf(std::size_t channel) const;
    std::int32_t cyclesOf(const Vrc6Channel& channel) const;
    void update(std::int64_t cycle, chips::BandLimitedSynth& synth);

    NesTime time_{};
    std::int32_t unit_ = 0;
    Vrc6State state_{};
};

}  // namespace orv::machines::nes
