// Design note. A delta at clock c falls at output position c * rate / CLOCK_HZ: its integer part picks the sample,
// its fraction one of PHASES kernels. Each kernel is a windowed sinc (Blackman, TAPS wide, cut off a little below
// half the output rate) sampled at that phase and scaled to sum to exactly 2^15, so that integrating the block
// turns every delta into a band-limited step of exactly its height; integer arithmetic keeps the output the same
// on every run. The kernels start at the delta's sample, so the output lags the chips by TAPS / 2 samples. The short
// kernels (SHORT_TAPS, a lower cut-off) are made the same way and placed so that their centre falls on the long ones'.
// The low-passed lane is a second block of the same kind, integrated into a level of its own; each sample its
// low-pass moves by the share laneGain / 2^16 of the distance to that level, in integers, and the result
// joins the main level before the high-pass. A machine without the lane takes the loop that never looks at it.
#include "machines/chips/BandLimitedSynth.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>
#include <utility>

namespace orv::machines::chips {

namespace {

constexpr int TAPS = SynthState::TAPS;
constexpr int UNIT_SHIFT = 15;
constexpr double CUTOFF = 0.9;  // of half the output rate
// The short steps' cut-off: lower, so that what their wider transition band lets through above half the output rate
// (folded back below it) stays 25 dB down from 28 kHz and 58 dB down from 34 kHz at 48 kHz, for 0.4 dB less at 10 kHz.
constexpr double SHORT_CUTOFF = 0.8;
constexpr int MIN_DC_SHIFT = 4;
constexpr int MAX_DC_SHIFT = 14;

using Kernels = BandLimitedSynth::Kernels;

template <int WIDTH>
std::array<std::array<double, WIDTH>, BandLimitedSynth::PHASES> makeKernels(double cutoff) {
    std::array<std::array<std::int32_t, WIDTH>, BandLimitedSynth::PHASES> kernels{};
    for (int phase = 0; phase < BandLimitedSynth::PHASES; ++phase) {
        std::array<double, WIDTH> h{};
        double sum = 0;
        for (int k = 0; k < WIDTH; ++k) {
            const double t = k - (WIDTH / 2 - 1) - static_cast<double>(phase) / BandLimitedSynth::PHASES;
            const double x = std::numbers::pi * cutoff * t;
            const double sinc = t == 0 ? 1.0 : std::sin(x) / x;
            const double w = (t + WIDTH / 2.0) / WIDTH;  // 0..1 across the window
            const double window =
                0.42 - 0.5 * std::cos(2 * std::numbers::pi * w) + 0.08 * std::cos(4 * std::numbers::pi * w);
            h[static_cast<std::size_t>(k)] = sinc * std::max(window, 0.0);
            sum += h[static_cast<std::size_t>(k)];
        }
        std::int32_t total = 0;
        std::size_t peak = 0;
        for (std::size_t k = 0; k < WIDTH; ++k) {
            kernels[static_cast<std::size_t>(phase)][k] =
                static_cast<std::int32_t>(std::lround(h[k] / sum * (1 << UNIT_SHIFT)));
            total += kernels[static_cast<std::size_t>(phase)][k];
            if (h[k] > h[peak]) {
                peak = k;
            }
        }
        kernels[static_cast<std::size_t>(phase)][peak] += (1 << UNIT_SHIFT) - total;
        assert(std::accumulate(kernels[static_cast<std::size_t>(phase)].begin(),
                               kernels[static_cast<std::size_t>(phase)].end(), 0) == (1 << UNIT_SHIFT));
    }
    std::array<std::array<double, WIDTH>, BandLimitedSynth::PHASES> exact{};
    for (std::size_t phase = 0; phase < exact.size(); ++phase) {
        std::copy(kernels[phase].begin(), kernels[phase].end(), exact[phase].begin());
    }
    return exact;
}

const Kernels& kernels() {
    static const Kernels table = makeKernels<TAPS>(CUTOFF);
    return table;
}

const BandLimitedSynth::ShortKernels& shortKernels() {
    static const BandLimitedSynth::ShortKernels table = makeKernels<BandLimitedSynth::SHORT_TAPS>(SHORT_CUTOFF);
    return table;
}

}  // namespace

BandLimitedSynth::BandLimitedSynth(std::int32_t sampleRate, int bassHz, std::int32_t level)
    : rate_(sampleRate), dcShift_(10), level_(level), kernels_(&kernels()), shortKernels_(&shortKernels()) {
    if (bassHz <= 0) {
        // A time constant near 20 ms at every rate.
        dcShift_ = std::clamp(static_cast<int>(std::lround(std::log2(sampleRate / 50.0))), MIN_DC_SHIFT, MAX_DC_SHIFT);
        return;
    }
    // The time constant in samples is the power of two that game-music-emu takes for a bass corner: 2^13 over the
    // highest power of two at or below bassHz * 2^16 / rate (2^7 for 60 Hz at 32 to 48 kHz).
    int shift = 13;
    for (std::int64_t f = (std::int64_t{bassHz} << 16) / sampleRate; (f >>= 1) != 0 && shift > 0;) {
        --shift;
    }
    dcShift_ = std::clamp(shift, MIN_DC_SHIFT, MAX_DC_SHIFT);
}

void BandLimitedSynth::enableLowPassLane(double cornerHz, double matchHz) {
    // y += g (x - y) a sample has |H|^2 = g^2 / (1 - 2 (1 - g) cos w + (1 - g)^2) at w = 2 pi f / rate. Set to the
    // RC's m^2 = 1 / (1 + (f / corner)^2) at f = matchHz, that is (1 - m^2) g^2 + 2 k g - 2 k = 0 with
    // k = m^2 (1 - cos w), whose root in (0, 1) is the gain.
    const double f = std::min(matchHz, 0.4 * rate_);
    const double w = 2.0 * std::numbers::pi * f / rate_;
    const double m2 = 1.0 / (1.0 + std::pow(f / cornerHz, 2));
    const double k = m2 * (1.0 - std::cos(w));
    const double gain = (std::sqrt(k * k + 2.0 * k * (1.0 - m2)) - k) / (1.0 - m2);
    laneGain_ = std::clamp<std::int64_t>(std::llround(65536.0 * gain), 1, 65536);
    lane_.assign(block_.size(), BIAS);
}

std::int64_t BandLimitedSynth::clockOfSample(std::int64_t sample) const {
    // In 64 bits for the first 77 days at the highest rate (a 128-bit division is a call), else in 128.
    constexpr std::int64_t NARROW = (std::int64_t{1} << 62) / CLOCK_HZ;
    if (sample >= 0 && sample < NARROW) {
        return (sample * CLOCK_HZ + rate_ - 1) / rate_;
    }
    return static_cast<std::int64_t>((static_cast<__int128>(sample) * CLOCK_HZ + rate_ - 1) / rate_);
}

void BandLimitedSynth::begin(std::int32_t count) {
    open_ = count;
    blockPosition_ = state_.samples * CLOCK_HZ;
    // The buffers keep the largest block's size: past the open block and its tail their sums stay cleared and
    // unread, so that blocks of changing sizes (a player's calls split at its own chunks) cost no pass to clear.
    const std::size_t size = static_cast<std::size_t>(count) + TAPS;
    if (!cleared_) {
        std::fill(block_.begin(), block_.end(), BIAS);
        std::fill(lane_.begin(), lane_.end(), BIAS);
    }
    if (block_.size() < size) {
        block_.resize(size, BIAS);
        wide_.resize(static_cast<std::size_t>(count));
        if (lowPassLane()) {
            lane_.resize(size, BIAS);
        }
    }
    cleared_ = false;
    for (std::size_t k = 0; k < TAPS; ++k) {
        block_[k] += static_cast<double>(state_.tail[k]);
    }
    if (lowPassLane()) {
        for (std::size_t k = 0; k < TAPS; ++k) {
            lane_[k] += static_cast<double>(state_.laneTail[k]);
        }
    }
}

namespace {

constexpr std::int64_t BIAS_BITS = std::bit_cast<std::int64_t>(BandLimitedSynth::BIAS);

// A biased sum of the block (see Kernels) as the integer it stands for.
std::int64_t unbiased(const double* sum) {
    std::int64_t bits = 0;
    std::memcpy(&bits, sum, sizeof bits);
    return bits - BIAS_BITS;
}

// The same, leaving the sum cleared (the bias alone) for the next block.
std::int64_t takeUnbiased(double* sum) {
    const std::int64_t value = unbiased(sum);
    *sum = BandLimitedSynth::BIAS;
    return value;
}

// A sample at the output level `outputLevel` (rounded to the nearest).
std::int32_t atLevel(std::int32_t sample, std::int32_t outputLevel) {
    return static_cast<std::int32_t>((std::int64_t{sample} * outputLevel + GAIN_UNITY / 2) >> 12);
}

// The integrated samples `wide` to 16 bits at the output level (unless SCALED is false: at GAIN_UNITY), through the
// limiter. Most blocks have no sample past the limiter's knee: one pass writes the samples, taking the product in 32
// bits, and finds the block's lowest and highest sample (it vectorises). The level is monotonic, so those two tell
// whether any sample passes the knee (as any whose product leaves 32 bits does); only then does a second pass take
// every sample the exact way, through the limiter. Integers throughout, so the vector width changes no sample.
template <bool SCALED>
void toOutputAt(const std::int32_t* from, std::size_t n, std::int32_t outputLevel, std::int16_t* to) {
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    const auto level = static_cast<std::uint32_t>(outputLevel);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t sample = from[i];
        lowest = std::min(lowest, sample);
        highest = std::max(highest, sample);
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(sample) * level + GAIN_UNITY / 2);
        to[i] = static_cast<std::int16_t>(SCALED ? product >> 12 : sample);
    }
    const auto withinKnee = [outputLevel](std::int32_t sample) {
        const std::int64_t out = SCALED ? (std::int64_t{sample} * outputLevel + GAIN_UNITY / 2) >> 12 : sample;
        return out >= -LIMIT_KNEE && out <= LIMIT_KNEE;
    };
    if (!withinKnee(lowest) || !withinKnee(highest)) {
        for (std::size_t i = 0; i < n; ++i) {
            to[i] = limitSample(SCALED ? atLevel(from[i], outputLevel) : from[i]);
        }
    }
}

ORV_VECTOR_CLONES void toOutput(std::span<const std::int32_t> wide, std::int32_t outputLevel,
                                std::span<std::int16_t> out) {
    if (outputLevel != GAIN_UNITY) {
        toOutputAt<true>(wide.data(), wide.size(), outputLevel, out.data());
    } else {
        toOutputAt<false>(wide.data(), wide.size(), outputLevel, out.data());
    }
}

// Integrates `in` into `level` (clearing each sum it reads for the next block, so that begin() need not go over the
// block again), high-passes it and writes the first out.size() values; the shift of the high-pass is a constant here
// so that the loop's chain of dependent operations stays two operations long. The filter runs on m = -dc: with
// V = value << 16 a multiple of 2^S, dc + ((V - dc) >> S) equals dc + (V >> S) + (m >> S), so that
// m' = (m - (V >> S)) - (m >> S), and value - (dc' >> 16) = value + ((m' + 2^16 - 1) >> 16). The samples go to
// `wide` first (the chips' levels keep them far inside 32 bits) and go to 16 bits at the output level `outputLevel`
// (rounded to the nearest) through the limiter in a second pass. With LANE, `lane` (as long as `in`) is integrated
// too, low-passed by `laneGain` / 2^16 a sample and added to the level before the high-pass.
template <int S, bool LANE>
void integrate(std::span<double> in, double* lane, std::int64_t laneGain, std::span<std::int16_t> out,
               std::int32_t* wide, std::int32_t outputLevel, SynthState& state) {
    std::int64_t level = state.level;
    std::int64_t m = -state.dc;
    std::int64_t laneLevel = state.laneLevel;
    std::int64_t filtered = state.laneFiltered;
    const auto step = [&](double* sum, [[maybe_unused]] double* laneSum) {
        level += takeUnbiased(sum);
        std::int64_t sumLevel = level;
        if constexpr (LANE) {
            laneLevel += takeUnbiased(laneSum);
            // Rounded away from zero: the filter moves while it is off its input, and lands on it.
            const std::int64_t distance = laneLevel - filtered;
            filtered += (distance * laneGain + (distance > 0 ? 0xFFFF : 0)) >> 16;
            sumLevel += filtered;
        }
        const std::int64_t value = sumLevel >> UNIT_SHIFT;
        std::int64_t next = m - value * (std::int64_t{1} << (16 - S));
        // Keeps the compiler from regrouping the difference into a longer chain (m - (m >> S) first).
        asm("" : "+r"(next));
        m = next - (m >> S);
        return value + ((m + 0xFFFF) >> 16);
    };
    const std::size_t n = std::min(in.size(), out.size());
    double* from = in.data();
#pragma clang loop unroll_count(4)
    for (std::size_t i = 0; i < n; ++i) {
        wide[i] = static_cast<std::int32_t>(step(from + i, LANE ? lane + i : nullptr));
    }
    for (std::size_t i = n; i < in.size(); ++i) {
        step(from + i, LANE ? lane + i : nullptr);
    }
    toOutput(std::span<const std::int32_t>(wide, n), outputLevel, out.first(n));
    state.level = level;
    state.dc = -m;
    if constexpr (LANE) {
        state.laneLevel = laneLevel;
        state.laneFiltered = filtered;
    }
}

template <bool LANE, int... S>
void integrateWith(int shift, std::span<double> in, double* lane, std::int64_t laneGain, std::span<std::int16_t> out,
                   std::int32_t* wide, std::int32_t outputLevel, SynthState& state, std::integer_sequence<int, S...>) {
    ((shift == S + MIN_DC_SHIFT ? integrate<S + MIN_DC_SHIFT, LANE>(in, lane, laneGain, out, wide, outputLevel, state)
                                : void()),
     ...);
}

}  // namespace

void BandLimitedSynth::finish(std::span<std::int16_t> out) {
    const auto count = static_cast<std::size_t>(open_);
    using Shifts = std::make_integer_sequence<int, MAX_DC_SHIFT - MIN_DC_SHIFT + 1>;
    const std::span<double> in = std::span<double>(block_).first(count);
    if (lowPassLane()) {
        integrateWith<true>(dcShift_, in, lane_.data(), laneGain_, out, wide_.data(), level_, state_, Shifts{});
        for (std::size_t k = 0; k < TAPS; ++k) {
            state_.laneTail[k] = takeUnbiased(&lane_[count + k]);
        }
    } else {
        integrateWith<false>(dcShift_, in, nullptr, 0, out, wide_.data(), level_, state_, Shifts{});
    }
    for (std::size_t k = 0; k < TAPS; ++k) {
        state_.tail[k] = takeUnbiased(&block_[count + k]);
    }
    cleared_ = true;
    state_.samples += static_cast<std::int64_t>(count);
}

void BandLimitedSynth::settle() {
    for (std::int64_t& t : state_.tail) {
        state_.level += t;
        t = 0;
    }
    for (std::int64_t& t : state_.laneTail) {
        state_.laneLevel += t;
        t = 0;
    }
    state_.laneFiltered = state_.laneLevel;
    // The high-pass's rest at a level: its mean at the level read out (see integrate), where it gives 0.
    state_.dc = ((state_.level + state_.laneFiltered) >> UNIT_SHIFT) * (std::int64_t{1} << 16);
}

}  // namespace orv::machines::chips
