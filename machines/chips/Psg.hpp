#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "machines/chips/BandLimitedSynth.hpp"

namespace orv::machines::chips {

// Everything the PSG holds: its sixteen registers and the state of its counters. A plain record.
struct PsgState {
    std::array<std::uint8_t, 16> registers{};
    std::uint8_t address = 0;    // the register the next data write goes to
    std::uint8_t noiseHalf = 0;  // the noise and envelope counters step at every second tone tick
    std::array<std::uint8_t, 3> toneOutput{};
    std::array<std::uint16_t, 3> toneCounter{};
    std::uint16_t noiseCounter = 0;
    std::uint32_t noiseShift = 1;  // the 17-bit noise generator; bit 0 is the noise output
    std::uint16_t envelopeCounter = 0;
    std::uint8_t envelopeStep = 0;     // 0..15 within the current ramp
    std::uint8_t envelopeAttack = 0;   // 1 while the ramp rises
    std::uint8_t envelopeHolding = 0;  // 1 once a shape that holds has ended
    std::uint8_t envelopeLevel = 0;    // 0..15
    std::int32_t output = 0;           // the level last given to the synthesis
    std::int64_t nextTick = 0;         // clock of the next tone tick, on the chip's clock (see setClock)
    bool operator==(const PsgState&) const = default;
};
static_assert(std::is_trivially_copyable_v<PsgState>);

// The General Instrument AY-3-8910 as the MSX wires it: three square-wave tone channels, one noise generator
// and one envelope generator, mixed by register 7, each channel's amplitude from a 16-step logarithmic table
// (about 3 dB a step). It runs on the MSX clock of 3,579,545 Hz halved; its counters tick every 16 clocks of
// the machine (one tone tick), and each change of its summed output goes to the band-limited synthesis.
// Thread affinity: one thread at a time; takes no lock.
class Psg {
  public:
    static constexpr int CLOCKS_PER_TICK = 16;  // machine clocks per tone-counter tick

    // The output of one channel at full amplitude, in synthesis units.
    static constexpr std::int32_t FULL_SCALE = 21250;

    // The amplitude of volume step 0..15 (0 is silence, every step up about 3 dB louder, 15 is FULL_SCALE).
    static std::int32_t amplitude(int volume);

    // All registers zero, the generators at rest, time at clock 0.
    void reset();
    // Runs the counters until `clock` (exclusive), reporting output changes to `synth`.
    void run(std::int64_t clock, BandLimitedSynth& synth);
    // The MSX's ports: $A0 selects a register, $A1 writes it, $A2 reads it. Run to the write's clock first.
    void selectRegister(std::uint8_t value) { state_.address = value; }
    void writeData(std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth);
    std::uint8_t readData() const;

    // The PSG's share of the mix (see withGain); a setting of the machine, not part of the state.
    void setGain(std::int32_t gain) { gain_ = gain; }
    // Another clock than the MSX's half of 3,579,545 Hz (a VGM header's), 0.5 to 4 MHz; others are ignored. A
    // setting of the machine, not part of the state.
    void setClock(std::uint32_t hz);

    PsgState& state() { return state_; }
    const PsgState& state() const { return state_; }

  private:
    int tonePeriod(std::size_t channel) const;
    int noisePeriod() const;
    int envelopePeriod() const;
    struct Heard;
    Heard heard() const;
    void shiftNoise(std::int64_t count);
    // The same for a noise nobody hears, which may shift thousands of times in one run: long runs jump.
    void skipNoise(std::int64_t count);
    void stepEnvelope();
    void restartEnvelope();
    std::int32_t mix() const;
    std::int32_t mix(const Heard& heard, bool noise) const;

    PsgState state_{};
    std::int32_t gain_ = GAIN_UNITY;
    std::uint32_t tickHz_ = BandLimitedSynth::CLOCK_HZ;  // tone ticks per second times CLOCKS_PER_TICK
};

}  // namespace orv::machines::chips
