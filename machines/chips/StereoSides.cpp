#include "machines/chips/StereoSides.hpp"

#include <algorithm>

namespace orv::machines::chips {

namespace {

// `to` (the centre's samples) plus one side's, through the limiter.
void addSide(std::span<const std::int16_t> centre, std::span<const std::int16_t> side, std::span<std::int16_t> to) {
    const std::size_t n = std::min({centre.size(), side.size(), to.size()});
    for (std::size_t i = 0; i < n; ++i) {
        to[i] = limitSample(centre[i] + side[i]);
    }
}

}  // namespace

StereoSides::StereoSides(std::int32_t sampleRate, int bassHz, std::int32_t level)
    : synths_{BandLimitedSynth(sampleRate, bassHz, level), BandLimitedSynth(sampleRate, bassHz, level)} {}

void StereoSides::reset() {
    setState(StereoSidesState{});
}

void StereoSides::begin(std::int32_t count) {
    count_ = count;
    open_ = false;
    if (used_) {
        open();
    }
}

void StereoSides::open() {
    for (BandLimitedSynth& synth : synths_) {
        synth.begin(count_);
    }
    open_ = true;
    used_ = true;
}

BandLimitedSynth& StereoSides::side(std::size_t side) {
    if (!open_) {
        open();
    }
    return synths_[side];
}

void StereoSides::finish(std::span<std::int16_t> left, std::span<std::int16_t> right) {
    if (!open_) {
        // Unused sides are silent and at rest: they only keep up with the time.
        for (BandLimitedSynth& synth : synths_) {
            synth.state().samples += count_;
        }
        std::copy_n(left.begin(), std::min(left.size(), right.size()), right.begin());
        return;
    }
    scratch_.resize(static_cast<std::size_t>(count_));
    synths_[RIGHT].finish(scratch_);
    addSide(left, scratch_, right);
    synths_[LEFT].finish(scratch_);
    addSide(left, scratch_, left);
    open_ = false;
}

StereoSidesState StereoSides::state() const {
    StereoSidesState state{};
    for (std::size_t s = 0; s < synths_.size(); ++s) {
        state.sides[s] = synths_[s].state();
    }
    state.used = used_ ? 1 : 0;
    return state;
}

void StereoSides::setState(const StereoSidesState& state) {
    for (std::size_t s = 0; s < synths_.size(); ++s) {
        synths_[s].state() = state.sides[s];
    }
    used_ = state.used != 0;
    open_ = false;
}

}  // namespace orv::machines::chips
