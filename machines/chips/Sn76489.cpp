#include "machines/chips/Sn76489.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace orv::machines::chips {

namespace {

std::array<std::int32_t, 16> makeAmplitudes() {
    std::array<std::int32_t, 16> table{};
    for (int a = 0; a < 15; ++a) {
        table[static_cast<std::size_t>(a)] =
            static_cast<std::int32_t>(std::lround(Sn76489::FULL_SCALE * std::pow(10.0, -2.0 * a / 20.0)));
    }
    return table;
}

const std::array<std::int32_t, 16>& amplitudes() {
    static const std::array<std::int32_t, 16> table = makeAmplitudes();
    return table;
}

}  // namespace

void Sn76489::reset() {
    state_ = Sn76489State{};
}

void Sn76489::setNoiseShape(std::uint16_t feedback, std::uint8_t width) {
    if (feedback != 0 && width >= 2 && width <= 16) {
        state_.feedback = feedback;
        state_.width = width;
        state_.noise = static_cast<std::uint16_t>(1U << (width - 1));
    }
}

std::int64_t Sn76489::interval(std::size_t channel) const {
    if (channel < 3) {
        return state_.tone[channel] == 0 ? 0 : static_cast<std::int64_t>(state_.tone[channel]) * CLOCKS_PER_TICK;
    }
    const int rate = state_.tone[3] & 3;
    const std::int64_t period = rate == 3 ? std::max<std::uint16_t>(state_.tone[2], 1) : 0x10 << rate;
    return period * CLOCKS_PER_TICK;
}

void Sn76489::edge(std::size_t channel) {
    if (channel < 3) {
        state_.output[channel] ^= 1;
        return;
    }
    state_.noiseHalf ^= 1;
    if (state_.noiseHalf == 0) {
        return;
    }
    const bool white = (state_.tone[3] & 4) != 0;
    const std::uint32_t in =
        white ? static_cast<std::uint32_t>(std::popcount(static_cast<unsigned>(state_.noise & state_.feedback)) & 1)
              : state_.noise & 1U;
    state_.noise = static_cast<std::uint16_t>((state_.noise >> 1) | in << (state_.width - 1));
    state_.output[3] = state_.noise & 1;
}

Sn76489::Shares Sn76489::shares() const {
    Shares shares{};
    if (state_.muted != 0) {
        return shares;
    }
    for (std::size_t ch = 0; ch < 4; ++ch) {
        const std::int32_t amplitude = amplitudes()[state_.attenuation[ch]];
        const bool left = ((state_.stereo >> (ch + 4)) & 1) != 0;
        const bool right = ((state_.stereo >> ch) & 1) != 0;
        if (sides_ == nullptr) {
            shares.centre[ch] = amplitude * (int{left} + int{right}) / 2;
        } else if (left && right) {
            shares.centre[ch] = amplitude;
        } else if (left || right) {
            shares.side[left ? StereoSides::LEFT : StereoSides::RIGHT][ch] = amplitude;
        }
    }
    return shares;
}

std::int32_t Sn76489::mix(const std::array<std::int32_t, 4>& shares) const {
    std::int32_t sum = 0;
    for (std::size_t ch = 0; ch < 4; ++ch) {
        const bool high = ch < 3 && state_.tone[ch] == 0 ? true : state_.output[ch] != 0;
        sum += high ? shares[ch] : 0;
    }
    return sum;
}

void Sn76489::setClock(std::uint32_t hz) {
    if (hz >= 1000000 && hz <= 8000000) {
        state_.clockHz = hz;
    }
}

void Sn76489::run(std::int64_t machineClock, BandLimitedSynth& synth) {
    const std::int64_t clock = toChipClock(machineClock, state_.clockHz);
    // The registers stay as they are during a run: the counters' intervals and the channels' shares of the mix
    // are worked out once. A counter that does not count only keeps up with the time.
    std::array<std::int64_t, 4> steps{};
    const Shares parts = shares();
    const bool sided = this->sided();
    for (std::size_t ch = 0; ch < 4; ++ch) {
        steps[ch] = interval(ch);
        if (steps[ch] == 0) {
            state_.nextEdge[ch] = std::max(state_.nextEdge[ch], clock);
        }
    }
    if (!sided && gain_ == GAIN_UNITY) {
        runEachChannel(clock, steps, parts.centre, synth);
        return;
    }
    for (;;) {
        std::size_t next = 4;
        std::int64_t when = std::numeric_limits<std::int64_t>::max();
        for (std::size_t ch = 0; ch < 4; ++ch) {
            if (steps[ch] != 0 && state_.nextEdge[ch] < when) {
                when = state_.nextEdge[ch];
                next = ch;
            }
        }
        if (next == 4 || when >= clock) {
            return;
        }
        const std::int64_t step = steps[next];
        if (state_.attenuation[next] == 15 && next < 3) {
            // A silent channel only counts: jump over its edges at once, keeping the flip-flop's phase.
            const std::int64_t edges = (clock - when + step - 1) / step;
            state_.output[next] = static_cast<std::uint8_t>(state_.output[next] ^ (edges & 1));
            state_.nextEdge[next] = when + edges * step;
            continue;
        }
        edge(next);
        state_.nextEdge[next] = when + step;
        if (sided) {
            emitAll(toMachineClock(when, state_.clockHz), parts, synth);
        } else {
            emit(toMachineClock(when, state_.clockHz), mix(parts.centre), synth);
        }
    }
}

// With the mix at its own level (no gain) the mix's change at an edge is the changed channel's alone, and the
// synthesis sums what it is given exactly in any order: each channel runs through the whole stretch on its own,
// giving its own changes, and the mix's level is set at the end.
void Sn76489::runEachChannel(std::int64_t clock, const std::array<std::int64_t, 4>& steps,
                             const std::array<std::int32_t, 4>& shares, BandLimitedSynth& synth) {
    const std::uint32_t hz = state_.clockHz;
    for (std::size_t ch = 0; ch < 4; ++ch) {
        const std::int64_t step = steps[ch];
        std::int64_t when = state_.nextEdge[ch];
        if (step == 0 || when >= clock) {
            continue;
        }
        if (ch < 3 && state_.attenuation[ch] == 15) {
            // A silent channel only counts: jump over its edges at once, keeping the flip-flop's phase.
            const std::int64_t edges = (clock - when + step - 1) / step;
            state_.output[ch] = static_cast<std::uint8_t>(state_.output[ch] ^ (edges & 1));
            state_.nextEdge[ch] = when + edges * step;
            continue;
        }
        const std::int32_t share = shares[ch];
        if (ch < 3) {
            std::uint8_t output = state_.output[ch];
            for (; when < clock; when += step) {
                output ^= 1;
                synth.addDelta(toMachineClock(when, hz), output != 0 ? share : -share);
            }
            state_.output[ch] = output;
            state_.nextEdge[ch] = when;
        } else if ((state_.tone[3] & 4) != 0) {
            runNoise<true>(clock, step, share, synth);
        } else {
            runNoise<false>(clock, step, share, synth);
        }
    }
    state_.level = mix(shares);
}

// The noise shifts at every second reload of its counter, `step` apart. Its output is random, so the shifts are not
// tested one by one: the next outputs are the register's bits 1, 2, ... until the bits fed in reach bit 0, a mask of
// where neighbouring bits differ gives their changes at once, and only those go to the synthesis. With two taps (or
// none: the periodic noise) the bits fed in by as many shifts as the highest tap leaves come from the register
// before them, so that the register moves that many shifts in one step too.
template <bool WHITE>
void Sn76489::runNoise(std::int64_t clock, std::int64_t step, std::int32_t share, BandLimitedSynth& synth) {
    const std::uint32_t hz = state_.clockHz;
    const std::int64_t every = 2 * step;
    const std::uint32_t feedback = state_.feedback;
    const int width = state_.width;
    const int low = std::countr_zero(feedback);
    const int high = std::bit_width(feedback) - 1;
    const bool twoTaps = std::popcount(feedback) == 2;
    const int atOnce = !WHITE ? width - 1 : twoTaps ? std::max(1, std::min(width - 1, width - high)) : 1;
    std::uint32_t noise = state_.noise;
    std::uint32_t output = state_.output[3];
    // A change from low to high adds the share, from high to low takes it off: the changes alternate.
    std::int32_t delta = output != 0 ? -share : share;
    std::int64_t at = state_.nextEdge[3] + (state_.noiseHalf != 0 ? step : 0);  // the next shift
    for (std::int64_t left = at < clock ? (clock - at + every - 1) / every : 0; left > 0;) {
        const auto k = static_cast<int>(std::min<std::int64_t>(left, atOnce));
        const std::uint32_t mask = (1U << k) - 1;
        // The output before the first shift is the one last given, which a write of the noise control keeps.
        const std::uint32_t outputs = (noise & ~1U) | output;
        for (std::uint32_t changes = (outputs ^ (outputs >> 1)) & mask; changes != 0; changes &= changes - 1) {
            synth.addDelta(toMachineClock(at + std::countr_zero(changes) * every, hz), delta);
            delta = -delta;
        }
        std::uint32_t fed = noise & mask;
        if (WHITE) {
            fed = twoTaps ? ((noise >> low) ^ (noise >> high)) & mask
                          : static_cast<std::uint32_t>(std::popcount(noise & feedback) & 1);
        }
        output = (noise >> k) & 1;
        noise = (noise >> k) | fed << (width - k);
        at += k * every;
        left -= k;
    }
    state_.noise = static_cast<std::uint16_t>(noise);
    state_.output[3] = static_cast<std::uint8_t>(output);
    // `at` is the first shift at or after `clock`: the reload before it is still to come, or it came without a
    // shift.
    const bool halfDone = at - step < clock;
    state_.noiseHalf = halfDone ? 0 : 1;
    state_.nextEdge[3] = halfDone ? at : at - step;
}

void Sn76489::emit(std::int64_t clock, std::int32_t mixed, BandLimitedSynth& synth) {
    const std::int32_t level = withGain(mixed, gain_);
    if (level != state_.level) {
        synth.addDelta(clock, level - state_.level);
        state_.level = level;
    }
}

void Sn76489::emitAll(std::int64_t clock, const Shares& shares, BandLimitedSynth& synth) {
    emit(clock, mix(shares.centre), synth);
    if (sides_ == nullptr) {
        return;
    }
    for (std::size_t side = 0; side < shares.side.size(); ++side) {
        const std::int32_t level = withGain(mix(shares.side[side]), gain_);
        if (level != state_.sideLevel[side]) {
            sides_->side(side).addDelta(clock, level - state_.sideLevel[side]);
            state_.sideLevel[side] = level;
        }
    }
}

void Sn76489::setMuted(bool muted, std::int64_t clock, BandLimitedSynth& synth) {
    state_.muted = muted ? 1 : 0;
    emitAll(clock, shares(), synth);
}

void Sn76489::writeStereo(std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth) {
    state_.stereo = value;
    emitAll(clock, shares(), synth);
}

void Sn76489::write(std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth) {
    writeRegister(value);
    emitAll(clock, shares(), synth);
}

void Sn76489::writeRegister(std::uint8_t value) {
    const bool latch = (value & 0x80) != 0;
    if (latch) {
        state_.latched = (value >> 4) & 7;
    }
    const std::size_t ch = state_.latched >> 1;
    if ((state_.latched & 1) != 0) {
        state_.attenuation[ch] = value & 15;
    } else if (ch == 3) {
        state_.tone[3] = value & 7;
        state_.noise = static_cast<std::uint16_t>(1U << (state_.width - 1));
    } else if (latch) {
        state_.tone[ch] = static_cast<std::uint16_t>((state_.tone[ch] & 0x3F0) | (value & 15));
    } else {
        state_.tone[ch] = static_cast<std::uint16_t>((state_.tone[ch] & 0x0F) | (value & 0x3F) << 4);
    }
}

}  // namespace orv::machines::chips
