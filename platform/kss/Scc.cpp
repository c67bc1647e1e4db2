// Design note. Register windows (offsets from $9800 in SCC mode, from $B800 in SCC-I mode):
//   SCC:   0x00-0x7F waves of channels 1-4 (channel 5 plays the fourth), 0x80-0x8F control, mirrored at 0x90-0x9F,
//          0xE0-0xFF deformation.
//   SCC-I: 0x00-0x9F waves of channels 1-5, 0xA0-0xAF control, mirrored at 0xB0-0xBF, 0xC0-0xDF deformation.
// Control: two bytes of period per channel (low 8 bits, then 4 high bits), five volumes, the enable mask.
// Each channel's output changes only when it steps or when a register changes, and only then is a delta given.
#include "platform/kss/Scc.hpp"

#include <algorithm>

namespace orv::platform::kss {

namespace {

constexpr std::uint16_t LOWEST_PERIOD = 9;

}  // namespace

void Scc::reset() {
    state_ = SccState{};
}

void Scc::update(std::size_t channel) {
    const bool on = (state_.enable >> channel & 1) != 0;
    state_.level[channel] = on ? state_.waves[channel][state_.position[channel]] * state_.volume[channel] : 0;
}

void Scc::emit(std::int64_t clock, BandLimitedSynth& synth) {
    std::int32_t sum = 0;
    for (std::int32_t level : state_.level) {
        sum += level;
    }
    sum = sum * SCALE_SIXTEENTHS / 16;
    if (sum != state_.output) {
        synth.addDelta(clock, sum - state_.output);
        state_.output = sum;
    }
}

void Scc::run(std::int64_t clock, BandLimitedSynth& synth) {
    for (std::size_t ch = 0; ch < 5; ++ch) {
        const std::uint16_t period = state_.period[ch];
        if (period < LOWEST_PERIOD) {
            state_.nextStep[ch] = std::max(state_.nextStep[ch], clock);
            continue;
        }
        const bool on = (state_.enable >> ch & 1) != 0 && state_.volume[ch] != 0;
        while (state_.nextStep[ch] < clock) {
            const std::int64_t at = state_.nextStep[ch];
            state_.position[ch] = static_cast<std::uint8_t>((state_.position[ch] + 1) & 31);
            state_.nextStep[ch] += period + 1;
            if (on) {
                update(ch);
                emit(at, synth);
            }
        }
    }
}

void Scc::writeControl(std::uint8_t offset, std::uint8_t value) {
    if (offset < 0x0A) {
        const std::size_t ch = offset / 2;
        state_.period[ch] = (offset & 1) == 0
                                ? static_cast<std::uint16_t>((state_.period[ch] & 0xF00) | value)
                                : static_cast<std::uint16_t>((state_.period[ch] & 0x0FF) | (value & 0x0F) << 8);
    } else if (offset < 0x0F) {
        state_.volume[offset - 0x0A] = value & 0x0F;
    } else {
        state_.enable = value & 0x1F;
    }
}

void Scc::writeScc(std::uint8_t offset, std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth) {
    if (offset < 0x80) {
        const std::size_t ch = offset / 32;
        state_.waves[ch][offset % 32] = static_cast<std::int8_t>(value);
        if (ch == 3) {
            state_.waves[4][offset % 32] = static_cast<std::int8_t>(value);
        }
    } else if (offset < 0xA0) {
        writeControl(offset & 0x0F, value);
    } else if (offset >= 0xE0) {
        state_.deformation = value;
    }
    for (std::size_t ch = 0; ch < 5; ++ch) {
        update(ch);
    }
    emit(clock, synth);
}

void Scc::writeSccPlus(std::uint8_t offset, std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth) {
    if (offset < 0xA0) {
        state_.waves[offset / 32][offset % 32] = static_cast<std::int8_t>(value);
    } else if (offset < 0xC0) {
        writeControl(offset & 0x0F, value);
    } else if (offset < 0xE0) {
        state_.deformation = value;
    }
    for (std::size_t ch = 0; ch < 5; ++ch) {
        update(ch);
    }
    emit(clock, synth);
}

}  // namespace orv::platform::kss
