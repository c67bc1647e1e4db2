// Design note. Register windows (offsets from $9800 in SCC mode, from $B800 in SCC-I mode):
//   SCC:   0x00-0x7F waves of channels 1-4 (channel 5 plays the fourth), 0x80-0x8F control, mirrored at 0x90-0x9F,
//          0xE0-0xFF deformation.
//   SCC-I: 0x00-0x9F waves of channels 1-5, 0xA0-0xAF control, mirrored at 0xB0-0xBF, 0xC0-0xDF deformation.
// Control: two bytes of period per channel (low 8 bits, then 4 high bits), five volumes, the enable mask.
// Each channel's output changes only when it steps or when a register changes, and only then is a delta given.
#include "machines/chips/Scc.hpp"

#include <algorithm>
#include <bit>

namespace orv::machines::chips {

namespace {

constexpr std::uint16_t LOWEST_PERIOD = 9;
constexpr std::uint8_t FOUR_BIT_FREQUENCY = 0x01;
constexpr std::uint8_t EIGHT_BIT_FREQUENCY = 0x02;
constexpr std::uint8_t RESTART_ON_PERIOD = 0x20;
constexpr int ROTATION_SHIFT = 6;
// Steps of a channel in one run from which its wave's shares are worked out once for the run.
constexpr std::int64_t LONG_RUN = 64;

}  // namespace

void Scc::reset() {
    state_ = SccState{};
}

void Scc::update(std::size_t channel) {
    const bool on = (state_.enable >> channel & 1) != 0;
    state_.level[channel] = on ? state_.waves[channel][state_.position[channel]] * state_.volume[channel] : 0;
}

std::int32_t Scc::scaled(std::int32_t sum) const {
    return withGain((sum * SCALE_SIXTEENTHS) >> 4, gain_);
}

std::uint16_t Scc::countedPeriod(std::size_t channel) const {
    const std::uint8_t frequency = state_.deformation & (FOUR_BIT_FREQUENCY | EIGHT_BIT_FREQUENCY);
    const int shift = frequency == FOUR_BIT_FREQUENCY ? 8 : frequency != 0 ? 4 : 0;
    return static_cast<std::uint16_t>(state_.period[channel] >> shift);
}

bool Scc::rotating(std::size_t wave, bool plus) const {
    const int rotation = state_.deformation >> ROTATION_SHIFT;
    return rotation == 1 || (rotation >= 2 && (wave == 3 || (plus && wave == 4)));
}

void Scc::run(std::int64_t clock, BandLimitedSynth& synth) {
    for (std::size_t ch = 0; ch < 5; ++ch) {
        runChannel(ch, clock, synth);
    }
}

void Scc::runChannels(std::uint8_t channels, std::int64_t clock, BandLimitedSynth& synth) {
    for (unsigned left = channels; left != 0; left &= left - 1) {
        runChannel(static_cast<std::size_t>(std::countr_zero(left)), clock, synth);
    }
}

void Scc::runChannel(std::size_t ch, std::int64_t clock, BandLimitedSynth& synth) {
    if (state_.nextStep[ch] >= clock) {
        return;  // no step due
    }
    const std::uint16_t period = countedPeriod(ch);
    if (period < LOWEST_PERIOD) {
        state_.nextStep[ch] = std::max(state_.nextStep[ch], clock);
        return;
    }
    const bool on = (state_.enable >> ch & 1) != 0 && state_.volume[ch] != 0;
    std::int64_t next = state_.nextStep[ch];
    std::uint8_t position = state_.position[ch];
    if (!on) {
        // A silent channel only moves through its wave.
        if (next < clock) {
            const std::int64_t steps = (clock - next + period) / (period + 1);
            position = static_cast<std::uint8_t>((position + steps) & 31);
            next += steps * (period + 1);
        }
    } else {
        const std::array<std::int8_t, 32>& wave = state_.waves[ch];
        const std::int32_t volume = state_.volume[ch];
        // Each channel's share is scaled on its own, so that the sum of the deltas does not depend on the
        // order the channels run in, nor on where the render calls split the stream.
        std::int32_t level = state_.level[ch];
        std::int32_t share = scaled(level);
        std::int32_t output = state_.output;
        const std::int64_t steps = next < clock ? (clock - next + period) / (period + 1) : 0;
        if (steps >= LONG_RUN) {
            // Many steps: each wave sample's share at this volume once, then only the table.
            std::array<std::int32_t, 32> shares{};
            for (std::size_t i = 0; i < shares.size(); ++i) {
                shares[i] = scaled(wave[i] * volume);
            }
            for (; next < clock; next += period + 1) {
                position = static_cast<std::uint8_t>((position + 1) & 31);
                const std::int32_t nowShare = shares[position];
                if (nowShare != share) {
                    synth.addDelta(next, nowShare - share);
                    output += nowShare - share;
                    share = nowShare;
                }
            }
            level = wave[position] * volume;
        } else {
            for (; next < clock; next += period + 1) {
                position = static_cast<std::uint8_t>((position + 1) & 31);
                const std::int32_t now = wave[position] * volume;
                if (now != level) {
                    level = now;
                    const std::int32_t nowShare = scaled(level);
                    synth.addDelta(next, nowShare - share);
                    output += nowShare - share;
                    share = nowShare;
                }
            }
        }
        state_.level[ch] = level;
        state_.output = output;
    }
    state_.nextStep[ch] = next;
    state_.position[ch] = position;
}

void Scc::writeWave(std::uint8_t channels, std::size_t index, std::uint8_t value, bool readOnly, std::int64_t clock,
                    BandLimitedSynth& synth) {
    const auto sample = static_cast<std::int8_t>(value);
    bool same = true;
    for (unsigned left = channels; left != 0; left &= left - 1) {
        same = same && state_.waves[static_cast<std::size_t>(std::countr_zero(left))][index] == sample;
    }
    if (readOnly || same) {
        return;  // nothing the channels play changes
    }
    runChannels(channels, clock, synth);
    // Only a channel that stands on the sample written plays it now; the others' levels stay as they are.
    std::uint8_t playing = 0;
    for (unsigned left = channels; left != 0; left &= left - 1) {
        const auto ch = static_cast<std::size_t>(std::countr_zero(left));
        state_.waves[ch][index] = sample;
        playing |= state_.position[ch] == index ? static_cast<std::uint8_t>(1 << ch) : std::uint8_t{0};
    }
    if (playing != 0) {
        changed(playing, clock, synth);
    }
}

void Scc::writeControl(std::uint8_t offset, std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth) {
    // A period or a volume is one channel's, the enable mask every channel's.
    const std::uint8_t channels = offset < 0x0A ? 1 << (offset / 2) : offset < 0x0F ? 1 << (offset - 0x0A) : 0x1F;
    runChannels(channels, clock, synth);
    if (offset < 0x0A) {
        const std::size_t ch = offset / 2;
        state_.period[ch] = (offset & 1) == 0
                                ? static_cast<std::uint16_t>((state_.period[ch] & 0xF00) | value)
                                : static_cast<std::uint16_t>((state_.period[ch] & 0x0FF) | (value & 0x0F) << 8);
        if ((state_.deformation & RESTART_ON_PERIOD) == 0) {
            return;  // the channel's level stays as it is: only its steps to come move
        }
        state_.position[ch] = 0;
        state_.nextStep[ch] = clock + countedPeriod(ch) + 1;
    } else if (offset < 0x0F) {
        state_.volume[offset - 0x0A] = value & 0x0F;
    } else {
        state_.enable = value & 0x1F;
    }
    changed(channels, clock, synth);
}

void Scc::writeDeformation(std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth) {
    run(clock, synth);
    state_.deformation = value;
    changed(0x1F, clock, synth);
}

void Scc::changed(std::uint8_t channels, std::int64_t clock, BandLimitedSynth& synth) {
    // The output is the sum of the channels' scaled levels (every change to a level changes it by as much), so only
    // the changed channels' shares move it.
    std::int32_t output = state_.output;
    for (unsigned left = channels; left != 0; left &= left - 1) {
        const auto ch = static_cast<std::size_t>(std::countr_zero(left));
        output -= scaled(state_.level[ch]);
        update(ch);
        output += scaled(state_.level[ch]);
    }
    if (output != state_.output) {
        synth.addDelta(clock, output - state_.output);
        state_.output = output;
    }
}

void Scc::writeScc(std::uint8_t offset, std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth) {
    if (offset < 0x80) {
        // Channel 5 plays the fourth wave.
        const std::size_t ch = offset / 32;
        writeWave(ch == 3 ? 0x18 : 1 << ch, offset % 32, value, rotating(ch, false), clock, synth);
    } else if (offset < 0xA0) {
        writeControl(offset & 0x0F, value, clock, synth);
    } else if (offset >= 0xE0) {
        writeDeformation(value, clock, synth);
    }
}

void Scc::writeSccPlus(std::uint8_t offset, std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth) {
    if (offset < 0xA0) {
        const std::size_t ch = offset / 32;
        writeWave(1 << ch, offset % 32, value, rotating(ch, true), clock, synth);
    } else if (offset < 0xC0) {
        writeControl(offset & 0x0F, value, clock, synth);
    } else if (offset < 0xE0) {
        writeDeformation(value, clock, synth);
    }
}

}  // namespace orv::machines::chips
