#include "machines/nes/N163.hpp"

#include <algorithm>

namespace orv::machines::nes {

std::int32_t N163::stepChannel(int channel) {
    std::uint8_t* r = state_.ram.data() + 0x40 + 8 * channel;
    const std::uint32_t frequency = r[0] | r[2] << 8 | (r[4] & 3) << 16;
    const std::uint32_t length = 256 - (r[4] & 0xFC);
    std::uint32_t phase = r[1] | r[3] << 8 | r[5] << 16;
    phase = (phase + frequency) % (length << 16);
    r[1] = static_cast<std::uint8_t>(phase);
    r[3] = static_cast<std::uint8_t>(phase >> 8);
    r[5] = static_cast<std::uint8_t>(phase >> 16);
    const std::uint32_t index = ((phase >> 16) + r[6]) & 0xFF;
    const std::uint8_t pair = state_.ram[index >> 1];
    const int sample = (index & 1) != 0 ? pair >> 4 : pair & 15;
    return (sample - 8) * (r[7] & 15);
}

void N163::run(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    std::int64_t t = state_.cycle;
    while (t < cycle) {
        const std::int64_t n = std::min<std::int64_t>(state_.timer, cycle - t);
        t += n;
        state_.timer -= static_cast<std::int32_t>(n);
        if (state_.timer != 0) {
            break;
        }
        state_.timer = CYCLES_PER_CHANNEL;
        const int count = channelCount();
        state_.slot = static_cast<std::uint8_t>((state_.slot + 1) % count);
        const std::int32_t level = state_.disabled != 0 ? 0 : stepChannel(7 - state_.slot);
        const std::int32_t out = level * unit_;
        if (out != state_.output) {
            synth.addDelta(time_.clockOf(t), out - state_.output);
            state_.output = out;
        }
    }
    state_.cycle = std::max(state_.cycle, cycle);
}

void N163::moveAddress() {
    if ((state_.address & 0x80) != 0) {
        state_.address = static_cast<std::uint8_t>(0x80 | ((state_.address + 1) & 0x7F));
    }
}

void N163::write(std::uint16_t address, std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth) {
    if (address >= 0xF800) {
        state_.address = value;
    } else if (address >= 0xE000 && address < 0xE800) {
        run(cycle, synth);
        state_.disabled = (value >> 6) & 1;
    } else if (address >= 0x4800 && address < 0x5000) {
        run(cycle, synth);
        state_.ram[state_.address & 0x7F] = value;
        moveAddress();
    }
}

std::uint8_t N163::readData() {
    const std::uint8_t value = state_.ram[state_.address & 0x7F];
    moveAddress();
    return value;
}

}  // namespace orv::machines::nes
