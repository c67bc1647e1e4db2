// Design note. A delta at clock c falls at output position c * rate / CLOCK_HZ: its integer part picks the sample,
// its fraction one of PHASES kernels. Each kernel is a windowed sinc (Blackman, TAPS wide, cut off a little below
// half the output rate) sampled at that phase and scaled to sum to exactly 2^15, so that integrating the block
// turns every delta into a band-limited step of exactly its height; integer arithmetic keeps the output the same
// on every run. The kernels start at the delta's sample, so the output lags the chips by TAPS / 2 samples.
#include "platform/kss/BandLimitedSynth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orv::platform::kss {

namespace {

constexpr int TAPS = SynthState::TAPS;
constexpr int UNIT_SHIFT = 15;
constexpr double CUTOFF = 0.9;  // of half the output rate

using Kernels = std::array<std::array<std::int32_t, TAPS>, BandLimitedSynth::PHASES>;

Kernels makeKernels() {
    Kernels kernels{};
    for (int phase = 0; phase < BandLimitedSynth::PHASES; ++phase) {
        std::array<double, TAPS> h{};
        double sum = 0;
        for (int k = 0; k < TAPS; ++k) {
            const double t = k - (TAPS / 2 - 1) - static_cast<double>(phase) / BandLimitedSynth::PHASES;
            const double x = std::numbers::pi * CUTOFF * t;
            const double sinc = t == 0 ? 1.0 : std::sin(x) / x;
            const double w = (t + TAPS / 2.0) / TAPS;  // 0..1 across the window
            const double window =
                0.42 - 0.5 * std::cos(2 * std::numbers::pi * w) + 0.08 * std::cos(4 * std::numbers::pi * w);
            h[static_cast<std::size_t>(k)] = sinc * std::max(window, 0.0);
            sum += h[static_cast<std::size_t>(k)];
        }
        std::int32_t total = 0;
        std::size_t peak = 0;
        for (std::size_t k = 0; k < TAPS; ++k) {
            kernels[static_cast<std::size_t>(phase)][k] =
                static_cast<std::int32_t>(std::lround(h[k] / sum * (1 << UNIT_SHIFT)));
            total += kernels[static_cast<std::size_t>(phase)][k];
            if (h[k] > h[peak]) {
                peak = k;
            }
        }
        kernels[static_cast<std::size_t>(phase)][peak] += (1 << UNIT_SHIFT) - total;
    }
    return kernels;
}

const Kernels& kernels() {
    static const Kernels table = makeKernels();
    return table;
}

}  // namespace

BandLimitedSynth::BandLimitedSynth(std::int32_t sampleRate) : rate_(sampleRate), dcShift_(10) {
    // The high-pass keeps a time constant near 20 ms at every rate.
    dcShift_ = std::clamp(static_cast<int>(std::lround(std::log2(sampleRate / 50.0))), 4, 14);
}

std::int64_t BandLimitedSynth::clockOfSample(std::int64_t sample) const {
    return static_cast<std::int64_t>((static_cast<__int128>(sample) * CLOCK_HZ + rate_ - 1) / rate_);
}

void BandLimitedSynth::begin(std::int32_t count) {
    block_.assign(static_cast<std::size_t>(count) + TAPS, 0);
    std::copy(state_.tail.begin(), state_.tail.end(), block_.begin());
}

void BandLimitedSynth::addDelta(std::int64_t clock, std::int32_t delta) {
    if (delta == 0) {
        return;
    }
    // 64 bits hold clock * rate for over a month of machine time at the highest rate.
    const std::int64_t position = clock * rate_;
    const std::int64_t sample = position / CLOCK_HZ;
    const auto phase = static_cast<std::size_t>((position - sample * CLOCK_HZ) * PHASES / CLOCK_HZ);
    const std::int64_t offset =
        std::clamp<std::int64_t>(sample - state_.samples, 0, static_cast<std::int64_t>(block_.size()) - TAPS);
    const std::array<std::int32_t, TAPS>& kernel = kernels()[phase];
    std::int64_t* at = block_.data() + offset;
    for (int k = 0; k < TAPS; ++k) {
        at[k] += static_cast<std::int64_t>(kernel[static_cast<std::size_t>(k)]) * delta;
    }
}

void BandLimitedSynth::finish(std::span<std::int16_t> out) {
    const std::size_t count = block_.size() - TAPS;
    for (std::size_t i = 0; i < count && i < out.size(); ++i) {
        state_.level += block_[i];
        const std::int64_t value = state_.level >> UNIT_SHIFT;
        state_.dc += ((value << 16) - state_.dc) >> dcShift_;
        const std::int64_t sample = value - (state_.dc >> 16);
        out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(sample, -32768, 32767));
    }
    std::copy(block_.end() - TAPS, block_.end(), state_.tail.begin());
    state_.samples += static_cast<std::int64_t>(count);
}

}  // namespace orv::platform::kss
