#include "machines/nes/Mmc5.hpp"

#include <algorithm>
#include <climits>

namespace orv::machines::nes {

void Mmc5::reset() {
    state_ = Mmc5State{};
    state_.frameTimer = frameCycles();
}

std::int32_t Mmc5::frameCycles() const {
    return static_cast<std::int32_t>(time_.cpuHz() / 240);
}

void Mmc5::update(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    const std::int32_t pulses = state_.pulses[0].output(false) + state_.pulses[1].output(false);
    const std::int32_t out = pulses * pulseFull_ / 15 + state_.pcm * pcmFull_ / 255;
    if (out != state_.output) {
        synth.addDelta(time_.clockOf(cycle), out - state_.output);
        state_.output = out;
    }
}

void Mmc5::run(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    std::int64_t t = state_.cycle;
    while (t < cycle) {
        // Up to the 240 Hz timer's next tick; a pulse nobody hears skips its sequence at once.
        const std::int64_t until = std::min<std::int64_t>(cycle, t + state_.frameTimer);
        std::array<NesPulse*, 2> heard{};
        for (std::size_t i = 0; i < 2; ++i) {
            NesPulse& p = state_.pulses[i];
            if (p.length != 0 && p.envelope.output() != 0) {
                heard[i] = &p;
            } else {
                p.skip(until - t);
            }
        }
        std::int64_t at = t;
        while (heard[0] != nullptr || heard[1] != nullptr) {
            std::int64_t n = until - at;
            for (NesPulse* p : heard) {
                if (p != nullptr) {
                    n = std::min<std::int64_t>(n, p->timer);
                }
            }
            at += n;
            for (NesPulse* p : heard) {
                if (p != nullptr && (p->timer -= static_cast<std::int32_t>(n)) == 0) {
                    p->step = static_cast<std::uint8_t>((p->step + 1) & 7);
                    p->timer = p->cycles();
                }
            }
            if (at == until) {
                break;
            }
            update(at, synth);
        }
        state_.frameTimer -= static_cast<std::int32_t>(until - t);
        t = until;
        if (state_.frameTimer == 0) {
            state_.frameTimer = frameCycles();
            for (NesPulse& p : state_.pulses) {
                p.envelope.clock();
                p.clockLength();
            }
        }
        update(t, synth);
    }
    state_.cycle = std::max(state_.cycle, cycle);
}

void Mmc5::write(std::uint16_t address, std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth) {
    if (address >= 0x5C00 && address <= 0x5FF5) {
        state_.exram[address - 0x5C00] = value;
        return;
    }
    if (address == 0x5205 || address == 0x5206) {
        state_.factors[address - 0x5205] = value;
        return;
    }
    run(cycle, synth);
    if (address <= 0x5007) {
        if ((address & 3) != 1) {
            state_.pulses[(address >> 2) & 1].write(address & 3, value);
        }
    } else if (address == 0x5010) {
        state_.pcmReadMode = value & 1;
        state_.irqEnabled = value >> 7;
    } else if (address == 0x5011) {
        if (state_.pcmReadMode == 0) {
            pcm(value, cycle, synth);
        }
    } else if (address == 0x5015) {
        for (std::size_t i = 0; i < 2; ++i) {
            NesPulse& p = state_.pulses[i];
            p.enabled = (value >> i) & 1;
            if (p.enabled == 0) {
                p.length = 0;
            }
        }
    }
    update(cycle, synth);
}

void Mmc5::pcm(std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth) {
    state_.irqTrip = value == 0 ? 1 : 0;
    if (value != 0 && value != state_.pcm) {
        run(cycle, synth);
        state_.pcm = value;
        update(cycle, synth);
    }
}

std::uint8_t Mmc5::readIrq() {
    const std::uint8_t value = irq() ? 0x80 : 0x00;
    state_.irqTrip = 0;
    return value;
}

std::optional<std::uint8_t> Mmc5::read(std::uint16_t address) const {
    if (address >= 0x5C00 && address <= 0x5FF5) {
        return state_.exram[address - 0x5C00];
    }
    const unsigned product = unsigned{state_.factors[0]} * state_.factors[1];
    if (address == 0x5205) {
        return static_cast<std::uint8_t>(product);
    }
    if (address == 0x5206) {
        return static_cast<std::uint8_t>(product >> 8);
    }
    if (address == 0x5015) {
        return static_cast<std::uint8_t>((state_.pulses[0].length != 0 ? 1 : 0) |
                                         (state_.pulses[1].length != 0 ? 2 : 0));
    }
    return std::nullopt;
}

}  // namespace orv::machines::nes
