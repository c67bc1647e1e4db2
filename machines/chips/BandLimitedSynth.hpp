#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/lang/VectorClones.hpp"

namespace orv::machines::chips {

// A chip's share of the mix: its output levels times gain / GAIN_UNITY. GAIN_UNITY leaves every level as it is
// (the product is an exact multiple of the unit).
constexpr std::int32_t GAIN_UNITY = 4096;
inline std::int32_t withGain(std::int32_t level, std::int32_t gain) {
    return static_cast<std::int32_t>((std::int64_t{level} * gain) >> 12);
}

// What the synthesis carries from one output block to the next: the tails of the steps not yet read out, the
// running level, and the high-pass filter's memory, and the same of the low-passed lane (all 0 while a machine does
// not use it). A plain record, saved with the machine so that a restored state goes on sample for sample.
struct SynthState {
    static constexpr int TAPS = 16;
    std::array<std::int64_t, TAPS> tail{};      // step kernels reaching past the last sample read
    std::int64_t level = 0;                     // the integrated signal, scaled by 2^15
    std::int64_t dc = 0;                        // the high-pass filter's running mean, scaled by 2^16
    std::int64_t samples = 0;                   // samples read out since the reset
    std::array<std::int64_t, TAPS> laneTail{};  // the low-passed lane's step kernels past the last sample read
    std::int64_t laneLevel = 0;                 // the lane's integrated signal, scaled by 2^15
    std::int64_t laneFiltered = 0;              // the lane's low-pass output, scaled by 2^15
    bool operator==(const SynthState&) const = default;
};
static_assert(std::is_trivially_copyable_v<SynthState>);

// Band-limited step synthesis: each chip reports its output changes (deltas) at the exact clock they happen,
// and the synthesis places a windowed-sinc step there, so the chips run at their own clocks and only the sum
// is sampled at the output rate. A one-pole high-pass removes the chips' DC level.
// A machine may also open a second lane (enableLowPassLane): its steps are summed apart and pass a first-order
// low-pass at the output rate before they join the main lane's level, so that a chip behind a low-pass gives the
// synthesis its own steps only, not the filter's.
// Thread affinity: one thread at a time; takes no lock.
class BandLimitedSynth {
  public:
    static constexpr int PHASES = 64;  // sub-sample positions of a step

    // The chips' time line: the MSX clock. A constant, so that placing a delta divides by a constant.
    static constexpr std::int64_t CLOCK_HZ = 3579545;

    // The high-pass of the MSX's sound: a time constant of 2^7 samples at the usual rates, a corner near 60 Hz
    // (what game-music-emu gives the MSX), so that the steps of a driver's volume changes do not pulse below it.
    static constexpr int MSX_BASS_HZ = 60;

    // `bassHz` 0: a high-pass time constant near 20 ms (a corner near 8 Hz); else a corner near `bassHz`.
    // `level`: the machine's output level, a gain (see withGain) on the sum before the limiter (see OutputLevel.hpp).
    explicit BandLimitedSynth(std::int32_t sampleRate, int bassHz = 0, std::int32_t level = GAIN_UNITY);

    // Opens the low-passed lane (see Steps::addLowPassed): a first-order low-pass at the output rate standing for an
    // RC filter with its corner at `cornerHz`, its response made the RC's at `matchHz` (the two part above the
    // corner, the more the lower the rate). Off until a machine calls it; called before the first block.
    void enableLowPassLane(double cornerHz, double matchHz);
    bool lowPassLane() const { return laneGain_ != 0; }

    std::int32_t sampleRate() const { return rate_; }
    std::int32_t level() const { return level_; }
    // The first clock tick of output sample `sample` (counted from the reset).
    std::int64_t clockOfSample(std::int64_t sample) const;
    // Opens a block of `count` samples starting at state().samples; deltas must fall inside it.
    void begin(std::int32_t count);
    // A change of the summed output by `delta` at `clock`, which lies in the open block. Inline: the chips
    // call it for every change of their output.
    void addDelta(std::int64_t clock, std::int32_t delta);
    // The same with a step of SHORT_TAPS, centred where a full step's centre falls (the output lags as much): half
    // the work for a channel whose steps come by the hundred thousand a second, at a wider transition band. Its
    // sum is the same, so a step of either kind settles at exactly its height.
    void addShortDelta(std::int64_t clock, std::int32_t delta);

    // The open block as a chip's loop holds it: what placing a step reads, copied, so that it stays in registers
    // while the loop places its steps (the compiler cannot tell the block's sums from the synthesis's own fields, and
    // reads those again after every step given through addDelta). Valid until finish().
    class Steps;
    Steps steps();

    // Writes the open block as 16-bit samples (at the output level, through limitSample) and closes it.
    void finish(std::span<std::int16_t> out);
    // Takes every step given so far as long past, with no block open: their tails join the level, the low-passed
    // lane lands on its input, and the high-pass's mean comes to rest at the sum, so that the output is 0 until the
    // next step. A machine whose idle output is not 0 (levels its chips hold, or its program sets, before its music
    // starts) starts so in silence rather than with the high-pass's decay from 0 to that level.
    void settle();

    SynthState& state() { return state_; }
    const SynthState& state() const { return state_; }

    // A step kernel per phase: whole numbers summing to 2^15, kept as doubles so that adding a step takes a few
    // vector operations. The chips' steps stay below 2^26 (a chip at its highest gain), so every product is a
    // whole number below 2^41 and every sum in a block far below 2^51: the arithmetic is exact, as in integers.
    // Each sum is kept biased by BIAS, where doubles lie exactly one apart, so that the bits of a sum less the
    // bias's bits are the sum itself as an integer: the read-out takes it without a conversion.
    static constexpr double BIAS = 6755399441055744.0;  // 2^52 + 2^51
    using Kernels = std::array<std::array<double, SynthState::TAPS>, PHASES>;
    static constexpr int SHORT_TAPS = 8;
    static constexpr int SHORT_OFFSET = (SynthState::TAPS - SHORT_TAPS) / 2;  // from a full step's first tap
    using ShortKernels = std::array<std::array<double, SHORT_TAPS>, PHASES>;

  private:
    std::int32_t rate_;
    int dcShift_;
    std::int32_t level_;
    const Kernels* kernels_;
    const ShortKernels* shortKernels_;
    std::int64_t open_ = 0;           // samples in the open block: the last offset a step may start at
    std::int64_t blockPosition_ = 0;  // state().samples * CLOCK_HZ: the open block's start in clock * rate
    std::vector<double> block_;       // the open block plus the tail, biased whole numbers (see Kernels), and more
    bool cleared_ = false;            // every sum of block_ is the bias alone (finish() leaves it so)
    std::vector<std::int32_t> wide_;  // the block's samples before they are clipped to 16 bits (and more)
    std::vector<double> lane_;        // the low-passed lane's open block and tail, as block_ (empty while off)
    std::int64_t laneGain_ = 0;       // the lane's low-pass: the share of the distance one sample covers, by 2^16
    SynthState state_{};
};

class BandLimitedSynth::Steps {
  public:
    Steps(double* block, double* lane, std::int32_t rate, std::int64_t blockPosition, std::int64_t open,
          const Kernels& kernels, const ShortKernels& shortKernels)
        : block_(block),
          lane_(lane),
          rate_(rate),
          blockPosition_(blockPosition),
          open_(open),
          kernels_(kernels),
          shortKernels_(shortKernels) {}

    // See BandLimitedSynth::addDelta.
    void add(std::int64_t clock, std::int32_t delta) {
        if (delta != 0) {
            place(block_, kernels_, 0, clock, delta);
        }
    }
    // See BandLimitedSynth::addShortDelta. A step of 0 is placed too (adding nothing): the loops that give these
    // steps change their level at nearly every call, and a test would guess wrong at the rest.
    void addShort(std::int64_t clock, std::int32_t delta) { place(block_, shortKernels_, SHORT_OFFSET, clock, delta); }
    // A short step into the low-passed lane (see enableLowPassLane), which must be open.
    void addLowPassed(std::int64_t clock, std::int32_t delta) {
        assert(lane_ != nullptr);
        place(lane_, shortKernels_, SHORT_OFFSET, clock, delta);
    }

  private:
    // Places a step of `kernels` (its first tap `shift` samples after a full step's) at `clock` in `block`.
    template <std::size_t N>
    void place(double* block, const std::array<std::array<double, N>, PHASES>& kernels, std::int64_t shift,
               std::int64_t clock, std::int32_t delta) {
        // Within the bound that keeps a block's arithmetic exact (see Kernels).
        assert(delta > -(1 << 26) && delta < (1 << 26));
        // The step's place in output samples: clock * rate / CLOCK_HZ, counted from the open block's first sample
        // (64 bits hold clock * rate for over a month of machine time at the highest rate). Its whole part is
        // the sample, its fraction the phase: both from one division in units of 1 / PHASES sample.
        const std::int64_t fromBlock = clock * rate_ - blockPosition_;
        if (fromBlock < 0) {
            // A step before the open block (which the chips do not give): it lands on the block's first sample.
            add(block, kernels[earlyPhase(clock)], shift, delta);
            return;
        }
        // Unsigned, the division by the constant and the split into sample and phase take no sign corrections.
        const std::uint64_t at = static_cast<std::uint64_t>(fromBlock) * PHASES / CLOCK_HZ;
        const std::int64_t offset = std::min(static_cast<std::int64_t>(at / PHASES), open_);
        add(block, kernels[at % PHASES], offset + shift, delta);
    }
    template <std::size_t N>
    void add(double* block, const std::array<double, N>& kernel, std::int64_t offset, std::int32_t delta) {
        // Four taps at a time: one vector operation where the chip's loop is built for AVX2 (see
        // ORV_VECTOR_CLONES), two of the width every x86-64 has elsewhere.
        static_assert(N % 4 == 0);
        using Quad = double __attribute__((vector_size(32)));
        double* at = block + offset;
        const auto height = static_cast<double>(delta);
        const Quad h{height, height, height, height};
        for (std::size_t k = 0; k < N; k += 4) {
            Quad sum;
            Quad tap;
            std::memcpy(&sum, at + k, sizeof(Quad));
            std::memcpy(&tap, kernel.data() + k, sizeof(Quad));
            sum += tap * h;
            std::memcpy(at + k, &sum, sizeof(Quad));
        }
    }
    // The phase of a step before the open block.
    std::size_t earlyPhase(std::int64_t clock) const {
        const std::int64_t position = clock * rate_;
        const std::int64_t sample = position / CLOCK_HZ;
        return static_cast<std::size_t>((position - sample * CLOCK_HZ) * PHASES / CLOCK_HZ);
    }

    double* block_;
    double* lane_;
    std::int32_t rate_;
    std::int64_t blockPosition_;
    std::int64_t open_;
    const Kernels& kernels_;
    const ShortKernels& shortKernels_;
};

inline BandLimitedSynth::Steps BandLimitedSynth::steps() {
    return Steps(block_.data(), lane_.empty() ? nullptr : lane_.data(), rate_, blockPosition_, open_, *kernels_,
                 *shortKernels_);
}
inline void BandLimitedSynth::addDelta(std::int64_t clock, std::int32_t delta) {
    steps().add(clock, delta);
}
inline void BandLimitedSynth::addShortDelta(std::int64_t clock, std::int32_t delta) {
    steps().addShort(clock, delta);
}

// The limiter every machine's output goes through on its way to 16 bits, after the output level (see OutputLevel.hpp)
// has brought real songs under its knee, so that it meets only rare overs: a sample within +-LIMIT_KNEE (-1 dBFS)
// stays as it is; past it a soft knee bends the rest towards full scale, x = KNEE + e giving KNEE + R e / (e + R)
// with R the room left above the knee, so the slope goes on from 1 at the knee and no sample, however far past,
// reaches full scale (32,767 or -32,768). It holds no state: a seek or a restored state goes on sample for sample.
constexpr std::int32_t LIMIT_KNEE = 29204;
inline std::int16_t limitSample(std::int32_t sample) {
    constexpr std::int64_t ROOM = 32767 - LIMIT_KNEE;
    const std::int64_t magnitude = sample < 0 ? -std::int64_t{sample} : std::int64_t{sample};
    if (magnitude <= LIMIT_KNEE) {
        return static_cast<std::int16_t>(sample);
    }
    const std::int64_t over = magnitude - LIMIT_KNEE;
    const auto bent = static_cast<std::int16_t>(LIMIT_KNEE + ROOM * over / (over + ROOM));
    return sample < 0 ? static_cast<std::int16_t>(-bent) : bent;
}

// A chip on its own clock of `chipHz`. Its tick `tick` happens at machine clock tick * CLOCK_HZ / chipHz, and its
// steps go to the synthesis at that clock rounded down (toMachineClock). A run of the chip to machine clock `clock`
// covers the ticks whose machine clock lies before `clock`: those before toChipClock(clock), the chip's first tick at
// or after it (rounded up). So each tick's step falls in the block that holds its machine clock, whichever blocks
// the runs end, and the chip's position is a function of the machine clock alone. Both are the identity when the
// chip runs at CLOCK_HZ.
inline std::int64_t toChipClock(std::int64_t clock, std::uint32_t chipHz) {
    if (chipHz == BandLimitedSynth::CLOCK_HZ) {
        return clock;
    }
    const __int128 scaled = static_cast<__int128>(clock) * chipHz;
    return static_cast<std::int64_t>((scaled + BandLimitedSynth::CLOCK_HZ - 1) / BandLimitedSynth::CLOCK_HZ);
}
inline std::int64_t toMachineClock(std::int64_t tick, std::uint32_t chipHz) {
    if (chipHz == BandLimitedSynth::CLOCK_HZ) {
        return tick;
    }
    return static_cast<std::int64_t>(static_cast<__int128>(tick) * BandLimitedSynth::CLOCK_HZ / chipHz);
}

}  // namespace orv::machines::chips
