// Design note. A delta at clock c falls at output position c * rate / CLOCK_HZ: its integer part picks the sample,
// its fraction one of PHASES kernels. Each kernel is a windowed sinc (Blackman, TAPS wide, cut off a little below
// half the output rate) sampled at that phase and scaled to sum to exactly 2^15, so that integrating the block
// turns every delta into a band-limited step of exactly its height; integer arithmetic keeps the output the same
// on every run. The kernels start at the delta's sample, so the output lags the chips by TAPS / 2 samples. The short
// kernels (SHORT_TAPS, a lower cut-off) are made the same way and placed so that their centre falls on the long ones'.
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

std::int64_t BandLimitedSynth::clockOfSample(std::int64_t sample) const {
    return static_cast<std::int64_t>((static_cast<__int128>(sample) * CLOCK_HZ + rate_ - 1) / rate_);
}

void BandLimitedSynth::begin(std::int32_t count) {
    open_ = count;
    blockPosition_ = state_.samples * CLOCK_HZ;
    const std::size_t size = static_cast<std::size_t>(count) + TAPS;
    if (!cleared_ || block_.size() != size) {
        block_.assign(size, BIAS);
    }
    cleared_ = false;
    for (std::size_t k = 0; k < TAPS; ++k) {
        block_[k] += static_cast<double>(state_.tail[k]);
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

// Integrates `in` into `level` (clearing each sum it reads for the next block, so that begin() need not go over the
// block again), high-passes it and writes the first out.size() values; the shift of the high-pass is a constant here
// so that the loop's chain of dependent operations stays two operations long. The filter runs on m = -dc: with
// V = value << 16 a multiple of 2^S, dc + ((V - dc) >> S) equals dc + (V >> S) + (m >> S), so that
// m' = (m - (V >> S)) - (m >> S), and value - (dc' >> 16) = value + ((m' + 2^16 - 1) >> 16). The samples go to
// `wide` first (the chips' levels keep them far inside 32 bits) and go to 16 bits at the output level `outputLevel`
// (rounded to the nearest) through the limiter in a second pass.
template <int S>
void integrate(std::span<double> in, std::span<std::int16_t> out, std::int32_t* wide, std::int32_t outputLevel,
               SynthState& state) {
    std::int64_t level = state.level;
    std::int64_t m = -state.dc;
    const auto step = [&level, &m](double* sum) {
        level += takeUnbiased(sum);
        const std::int64_t value = level >> UNIT_SHIFT;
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
        wide[i] = static_cast<std::int32_t>(step(from + i));
    }
    for (std::size_t i = n; i < in.size(); ++i) {
        step(from + i);
    }
    if (outputLevel != GAIN_UNITY) {
        for (std::size_t i = 0; i < n; ++i) {
            wide[i] = static_cast<std::int32_t>((std::int64_t{wide[i]} * outputLevel + GAIN_UNITY / 2) >> 12);
        }
    }
    // Most blocks have no sample past the limiter's knee: the test of the whole block vectorises, the limiter
    // runs only on a block that needs it.
    std::int16_t* to = out.data();
    bool over = false;
    for (std::size_t i = 0; i < n; ++i) {
        to[i] = static_cast<std::int16_t>(wide[i]);
        over |= wide[i] > LIMIT_KNEE || wide[i] < -LIMIT_KNEE;
    }
    if (over) {
        for (std::size_t i = 0; i < n; ++i) {
            to[i] = limitSample(wide[i]);
        }
    }
    state.level = level;
    state.dc = -m;
}

template <int... S>
void integrateWith(int shift, std::span<double> in, std::span<std::int16_t> out, std::int32_t* wide,
                   std::int32_t outputLevel, SynthState& state, std::integer_sequence<int, S...>) {
    ((shift == S + MIN_DC_SHIFT ? integrate<S + MIN_DC_SHIFT>(in, out, wide, outputLevel, state) : void()), ...);
}

}  // namespace

void BandLimitedSynth::finish(std::span<std::int16_t> out) {
    const std::size_t count = block_.size() - TAPS;
    wide_.resize(count);
    integrateWith(dcShift_, std::span<double>(block_).first(count), out, wide_.data(), level_, state_,
                  std::make_integer_sequence<int, MAX_DC_SHIFT - MIN_DC_SHIFT + 1>{});
    for (std::size_t k = 0; k < TAPS; ++k) {
        state_.tail[k] = takeUnbiased(&block_[count + k]);
    }
    cleared_ = true;
    state_.samples += static_cast<std::int64_t>(count);
}

}  // namespace orv::machines::chips
