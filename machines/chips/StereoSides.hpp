#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"

namespace orv::machines::chips {

// What the two sides carry from one output block to the next. A plain record, saved with the machine.
struct StereoSidesState {
    std::array<SynthState, 2> sides{};  // left, right
    std::uint8_t used = 0;              // 1 once a chip gave a side a step since the reset
    std::array<std::uint8_t, 7> reserved{};
    bool operator==(const StereoSidesState&) const = default;
};
static_assert(std::is_trivially_copyable_v<StereoSidesState>);

// The stereo part of a machine's mix: beside the centre synthesis, which carries everything that sounds on both
// sides, one synthesis per side for what sounds on that side only (a Game Gear channel panned left or right).
// The left output is centre + left side, the right centre + right side, so that a channel on one side sounds there
// at the level a centred channel has on each. Until a chip first uses a side the sides cost nothing and the output
// is the centre on both channels, sample for sample.
// Thread affinity: one thread at a time; takes no lock.
class StereoSides {
  public:
    static constexpr std::size_t LEFT = 0;
    static constexpr std::size_t RIGHT = 1;

    // `bassHz` and `level`: the high-pass and the output level of each side, the centre's (see BandLimitedSynth).
    explicit StereoSides(std::int32_t sampleRate, int bassHz = 0, std::int32_t level = GAIN_UNITY);

    // Back to the start, both sides unused.
    void reset();
    // Opens a block of `count` samples, the centre's block.
    void begin(std::int32_t count);
    // The synthesis of side `side` (LEFT, RIGHT) for the open block; the first use opens the sides.
    BandLimitedSynth& side(std::size_t side);
    // Closes the block. `left` holds the centre's samples on entry and receives the left channel; `right`
    // receives the right channel (empty: only the left is wanted). Both channels go through limitSample.
    void finish(std::span<std::int16_t> left, std::span<std::int16_t> right);

    // The record to save, and a saved one to go on from (between blocks).
    StereoSidesState state() const;
    void setState(const StereoSidesState& state);

  private:
    void open();

    std::array<BandLimitedSynth, 2> synths_;
    bool used_ = false;                  // see StereoSidesState::used
    bool open_ = false;                  // whether the sides hold the open block
    std::int32_t count_ = 0;             // samples in the open block
    std::vector<std::int16_t> scratch_;  // one side's samples of a block
};

}  // namespace orv::machines::chips
