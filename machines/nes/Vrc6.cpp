#include "machines/nes/Vrc6.hpp"

#include <algorithm>
#include <climits>

namespace orv::machines::nes {

std::int32_t Vrc6::cyclesOf(const Vrc6Channel& channel) const {
    return (channel.period >> state_.shift) + 1;
}

std::int32_t Vrc6::levelOf(std::size_t index) const {
    const Vrc6Channel& c = state_.channels[index];
    if (c.enabled == 0) {
        return 0;
    }
    if (index == 2) {
        return c.accumulator >> 3;
    }
    const bool high = (c.control & 0x80) != 0 || c.step <= ((c.control >> 4) & 7);
    return high ? c.control & 15 : 0;
}

void Vrc6::update(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    const std::int32_t out = (levelOf(0) + levelOf(1) + levelOf(2)) * unit_;
    if (out != state_.output) {
        synth.addDelta(time_.clockOf(cycle), out - state_.output);
        state_.output = out;
    }
}

void Vrc6::run(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    std::int64_t t = state_.cycle;
    if (state_.halt != 0) {
        t = std::max(t, cycle);
    }
    while (t < cycle) {
        std::int64_t n = cycle - t;
        for (const Vrc6Channel& c : state_.channels) {
            if (c.enabled != 0) {
                n = std::min<std::int64_t>(n, c.timer);
            }
        }
        t += n;
        for (std::size_t i = 0; i < 3; ++i) {
            Vrc6Channel& c = state_.channels[i];
            if (c.enabled == 0 || (c.timer -= static_cast<std::int32_t>(n)) != 0) {
                continue;
            }
            c.timer = cyclesOf(c);
            if (i < 2) {
                c.step = static_cast<std::uint8_t>((c.step + 15) & 15);  // the sequence counts down
            } else if (++c.step == 14) {
                c.step = 0;
                c.accumulator = 0;
            } else if ((c.step & 1) == 0) {
                c.accumulator = static_cast<std::uint8_t>(c.accumulator + (c.control & 0x3F));
            }
        }
        update(t, synth);
    }
    state_.cycle = std::max(state_.cycle, cycle);
}

void Vrc6::write(std::uint16_t address, std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth) {
    const int group = (address >> 12) - 9;  // 0: $9000, 1: $A000, 2: $B000
    const int reg = address & 0x0FFF;
    if (group < 0 || group > 2 || reg > 3 || (reg == 3 && group != 0)) {
        return;
    }
    run(cycle, synth);
    if (reg == 3) {
        state_.halt = value & 1;
        state_.shift = (value & 4) != 0 ? 8 : (value & 2) != 0 ? 4 : 0;
        return;
    }
    Vrc6Channel& c = state_.channels[static_cast<std::size_t>(group)];
    switch (reg) {
        case 0:
            c.control = value;
            break;
        case 1:
            c.period = static_cast<std::uint16_t>((c.period & 0xF00) | value);
            break;
        default:
            c.period = static_cast<std::uint16_t>((c.period & 0xFF) | (value & 15) << 8);
            c.enabled = value >> 7;
            if (c.enabled == 0) {
                c.step = group < 2 ? 15 : 0;
                c.accumulator = 0;
            }
            break;
    }
    update(cycle, synth);
}

}  // namespace orv::machines::nes
