#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/StereoSides.hpp"

namespace orv::machines::chips {

// Everything the SN76489 holds: its eight registers, the counters and the noise generator. A plain record.
struct Sn76489State {
    std::array<std::uint16_t, 4> tone{};  // 10-bit periods of channels 0-2; [3] the noise control (3 bits)
    std::array<std::uint8_t, 4> attenuation{15, 15, 15, 15};
    std::array<std::uint8_t, 4> output{};    // square outputs; [3] the noise generator's output bit
    std::array<std::int64_t, 4> nextEdge{};  // the chip's own clock tick of each counter's next reload
    std::uint16_t noise = 0x8000;
    std::uint16_t feedback = 0x0009;  // the noise taps (Sega: bits 0 and 3)
    std::uint8_t width = 16;          // bits of the noise register
    std::uint8_t latched = 0;         // register of the last latch byte: channel * 2 + (1 for attenuation)
    std::uint8_t stereo = 0xFF;       // the Game Gear's port $06: left enables in bits 4-7, right in 0-3
    std::uint8_t noiseHalf = 0;       // the noise generator shifts at every second reload of its counter
    std::uint8_t muted = 0;           // 1: the output is held at 0 (a Master System playing its FM unit alone)
    std::array<std::uint8_t, 2> reserved{};
    std::int32_t level = 0;                              // the level last given to the synthesis
    std::array<std::int32_t, 2> sideLevel{};             // the levels last given to the stereo sides
    std::uint32_t clockHz = BandLimitedSynth::CLOCK_HZ;  // the chip's clock
    bool operator==(const Sn76489State&) const = default;
};
static_assert(std::is_trivially_copyable_v<Sn76489State>);

// The Texas Instruments SN76489 as Sega's consoles have it (the Master System's and Game Gear's PSG): three
// square-wave channels and one noise channel, each with a 4-bit attenuation of 2 dB a step (15 is off). A tone
// channel counts its 10-bit period down at the clock over 16 and flips at each reload, so it sounds at
// clock / (32 * period); period 0 holds the output high. The noise channel shifts its 16-bit register (white
// noise: taps 0 and 3; periodic: a single bit going round) at the clock over 32, 64 or 128 times 16, or at
// channel 2's rate. Writes: a latch byte (bit 7 set) picks a register and writes its low 4 bits; a data byte
// writes a tone period's top 6 bits. The Game Gear's stereo byte turns each channel on the left (bit n + 4 for
// channel n) and the right (bit n): a channel on both sides goes to the synthesis given to each call, one on a
// single side to that side of the machine's StereoSides, at the same level. Without sides the output is mono and a
// channel on one side only sounds at half level.
// Thread affinity: one thread at a time; takes no lock.
class Sn76489 {
  public:
    static constexpr int CLOCKS_PER_TICK = 16;
    // The output of one channel at no attenuation, in synthesis units: game-music-emu's level.
    static constexpr std::int32_t FULL_SCALE = 13400;
    // The gain (see withGain) of a YM2413 mixed with it (the Master System's FM unit, a VGM file's): the
    // Master System's balance of the two chips, FULL_SCALE / 9,000 of the YM2413's own level.
    static constexpr std::int32_t YM2413_GAIN = GAIN_UNITY * FULL_SCALE / 9000;

    // Silent (every channel attenuated fully), time at clock 0; the Sega noise taps.
    void reset();
    // Another chip's noise: taps `feedback` on a register of `width` bits (VGM files give them).
    void setNoiseShape(std::uint16_t feedback, std::uint8_t width);
    // Another clock than the machine's (a PAL console's, from a VGM header), 1 to 8 MHz; others are ignored.
    void setClock(std::uint32_t hz);
    void run(std::int64_t clock, BandLimitedSynth& synth);
    // A write to the chip's port. Run to `clock` first.
    void write(std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth);
    void writeStereo(std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth);
    void setMuted(bool muted, std::int64_t clock, BandLimitedSynth& synth);
    // The chip's share of the mix (see withGain); a setting of the machine, not part of the state.
    void setGain(std::int32_t gain) { gain_ = gain; }
    // Where channels on one side only go (null: mono); a setting of the machine, not part of the state.
    void setSides(StereoSides* sides) { sides_ = sides; }

    Sn76489State& state() { return state_; }
    const Sn76489State& state() const { return state_; }

  private:
    std::int64_t interval(std::size_t channel) const;
    void edge(std::size_t channel);
    // The amplitudes in the mix of each channel while it is high (its stereo sides and the mute counted): in the
    // centre, and with sides on the left only and the right only.
    struct Shares {
        std::array<std::int32_t, 4> centre{};
        std::array<std::array<std::int32_t, 4>, 2> side{};
    };
    Shares shares() const;
    // Whether any channel sounds on one side only, so that the sides take a part of the mix.
    bool sided() const { return sides_ != nullptr && state_.stereo != 0xFF; }
    std::int32_t mix(const std::array<std::int32_t, 4>& shares) const;
    void writeRegister(std::uint8_t value);
    // run() for a mono mix at no gain, channel by channel up to `clock` (the chip's), with the counters' `steps`.
    void runEachChannel(std::int64_t clock, const std::array<std::int64_t, 4>& steps,
                        const std::array<std::int32_t, 4>& shares, BandLimitedSynth& synth);
    // The noise channel's part of runEachChannel: its shifts up to `clock`, its counter reloading every `step`.
    template <bool WHITE>
    void runNoise(std::int64_t clock, std::int64_t step, std::int32_t share, BandLimitedSynth& synth);
    // Gives the synthesis the change to `mixed` (the channels' sum before the gain) at `clock`.
    void emit(std::int64_t clock, std::int32_t mixed, BandLimitedSynth& synth);
    // Gives the synthesis of every output the change to the mix of `shares` at `clock`.
    void emitAll(std::int64_t clock, const Shares& shares, BandLimitedSynth& synth);

    Sn76489State state_{};
    std::int32_t gain_ = GAIN_UNITY;
    StereoSides* sides_ = nullptr;
};

}  // namespace orv::machines::chips
