// Design note. A run goes from one event to the next: the wave's step (a carry out of its 16-bit accumulator, which
// gains the modulated pitch each cycle), the modulation's step (the same with the modulation's pitch) and the
// envelopes' ticks (every 8 * (speed + 1) * master speed cycles); between events the pitch holds. The modulated pitch
// follows the chip's arithmetic: the counter times the modulation gain, its low four bits rounded away as the chip
// does, wrapped into -64..191, times the pitch, rounded to 1/64. Between the modulation's steps and the envelopes'
// ticks the pitch and the gains hold, so the wave's steps there run in a loop of their own, the output in a local.
// Each change of the output is a short step of the synthesis's low-passed lane, whose first-order low-pass at the
// output rate stands for the board's RC: the chip gives its own steps only, not a filter's every few dozen cycles.
// A plain one-pole at the board's 2 kHz corner bends away from the RC above the corner, the more the lower the rate
// (a 3.5 kHz tone against a 437 Hz one: 5.91 dB at 48 kHz, 5.73 dB at 32 kHz, against the RC's 5.89), so the lane's
// gain is set to give the RC's response at LOW_PASS_MATCH_HZ: 5.98 dB at 48 kHz, 5.97 at 44.1 kHz, 5.88 at 32 kHz.
#include "machines/nes/Fds.hpp"

#include <algorithm>
#include <climits>

namespace orv::machines::nes {

namespace {

constexpr std::array<std::int32_t, 4> MASTER_THIRTIETHS{30, 20, 15, 12};  // 2/2, 2/3, 2/4, 2/5
constexpr std::array<std::int8_t, 8> MOD_STEPS{0, 1, 2, 4, 0, -4, -2, -1};
constexpr std::int64_t NEVER = INT64_MAX;

// The chip's output as a loop holds it: the level last given to the synthesis in a local and its steps placed
// through a view of the open block, which stay in registers while the loop runs (see BandLimitedSynth::Steps).
struct Output {
    Output(const FdsState& state, NesTime nesTime, chips::BandLimitedSynth& synth)
        : level(state.output), time(nesTime), steps(synth.steps()) {}

    void save(FdsState& state) const { state.output = level; }

    // The chip's output becomes `out` at `cycle`: a step of the low-passed lane.
    void follow(std::int32_t out, std::int64_t cycle) {
        if (out != level) {
            steps.addLowPassed(time.clockOf(cycle), out - level);
            level = out;
        }
    }

    std::int32_t level;
    NesTime time;
    chips::BandLimitedSynth::Steps steps;
};

}  // namespace

std::int64_t Fds::Divider::cyclesToCarry(std::uint16_t accumulator, std::int32_t to) {
    if (to != pitch) {
        pitch = to;
        reciprocal = ((std::uint64_t{1} << 40) + static_cast<std::uint64_t>(to) - 1) / static_cast<std::uint64_t>(to);
    }
    // (65536 - accumulator + pitch - 1) / pitch, rounded down. The reciprocal exceeds 2^40 / pitch by e / pitch
    // with e < pitch, so the product exceeds the quotient by less than n / 2^40 < 2^-23, below the 1 / pitch
    // (> 2^-16) that separates the quotient from the next whole number: the floor is exact.
    const auto n = static_cast<std::uint64_t>(65536 - accumulator + to - 1);
    return static_cast<std::int64_t>((n * reciprocal) >> 40);
}

void Fds::setTime(NesTime time) {
    time_ = time;
}

void Fds::reset() {
    state_ = FdsState{};
}

std::int32_t Fds::wavePitch() const {
    const std::int32_t pitch = state_.pitch;
    if (state_.modHalt != 0 || state_.modGain == 0) {
        return pitch;
    }
    std::int32_t temp = state_.modCounter * state_.modGain;
    const std::int32_t remainder = temp & 0xF;
    temp >>= 4;
    if (remainder > 0 && (temp & 0x80) == 0) {
        temp += state_.modCounter < 0 ? -1 : 2;
    }
    if (temp >= 192) {
        temp -= 256;
    } else if (temp < -64) {
        temp += 256;
    }
    temp *= pitch;
    const std::int32_t rest = temp & 0x3F;
    temp >>= 6;
    if (rest >= 32) {
        ++temp;
    }
    return std::clamp(pitch + temp, 0, 0xFFFF);
}

std::int32_t Fds::envelopePeriod(std::uint8_t control) const {
    return 8 * ((control & 0x3F) + 1) * state_.envelopeSpeed;
}

bool Fds::envelopesRun() const {
    return state_.envelopeHalt == 0 && state_.waveHalt == 0 && state_.envelopeSpeed != 0;
}

void Fds::tickEnvelope(std::uint8_t control, std::uint8_t& gain) {
    if ((control & 0x40) != 0) {
        if (gain < 32) {
            ++gain;
        }
    } else if (gain > 0) {
        --gain;
    }
}

void Fds::stepModulation() {
    const std::uint8_t step = state_.modTable[state_.modPosition];
    state_.modPosition = static_cast<std::uint8_t>((state_.modPosition + 1) & 63);
    if (step == 4) {
        state_.modCounter = 0;
        return;
    }
    const int counter = ((state_.modCounter + MOD_STEPS[step] + 64) & 127) - 64;
    state_.modCounter = static_cast<std::int8_t>(counter);
}

std::int64_t Fds::levelGain() const {
    return std::int64_t{std::min<int>(state_.volumeGain, 32)} * MASTER_THIRTIETHS[state_.masterVolume] * scale_;
}

std::int32_t Fds::levelOf(std::uint8_t sample, std::int64_t levelGain) {
    return static_cast<std::int32_t>(sample * levelGain / (FULL_OUTPUT * 30));
}

void Fds::update(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    if (state_.waveWrite != 0) {
        return;  // the output holds while the program writes the wave
    }
    Output output(state_, time_, synth);
    output.follow(levelOf(state_.wave[state_.wavePosition], levelGain()), cycle);
    output.save(state_);
}

std::int64_t Fds::runWave(std::int64_t t, std::int64_t end, std::int32_t pitch, chips::BandLimitedSynth& synth) {
    Output output(state_, time_, synth);
    const std::int64_t gain = levelGain();
    std::uint16_t accumulator = state_.waveAccumulator;
    std::uint8_t position = state_.wavePosition;
    while (true) {
        const std::int64_t n = wave_.cyclesToCarry(accumulator, pitch);
        if (n >= end - t) {
            break;
        }
        t += n;
        accumulator = static_cast<std::uint16_t>(accumulator + n * pitch);
        position = static_cast<std::uint8_t>((position + 1) & 63);
        output.follow(levelOf(state_.wave[position], gain), t);
    }
    output.save(state_);
    state_.waveAccumulator = accumulator;
    state_.wavePosition = position;
    return t;
}

void Fds::run(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    std::int64_t t = state_.cycle;
    while (t < cycle) {
        const std::int32_t pitch = wavePitch();
        const bool waveRuns = state_.waveHalt == 0 && state_.waveWrite == 0 && pitch > 0;
        const bool modRuns = state_.modHalt == 0 && state_.modPitch > 0;
        const bool envelopes = envelopesRun();
        const bool volumeEnvelope = envelopes && (state_.volumeControl & 0x80) == 0;
        const bool modEnvelope = envelopes && (state_.modControl & 0x80) == 0;
        const std::int64_t toMod = modRuns ? mod_.cyclesToCarry(state_.modAccumulator, state_.modPitch) : NEVER;
        const std::int64_t toVolume = volumeEnvelope ? state_.volumeTimer : NEVER;
        const std::int64_t toModEnvelope = modEnvelope ? state_.modEnvelopeTimer : NEVER;
        // Until the next of these the pitch and the gains hold: the wave's steps before it run in a loop of their own.
        const std::int64_t start = t;
        const std::int64_t end = t + std::min({toMod, toVolume, toModEnvelope, cycle - t});
        std::int64_t toWave = NEVER;
        if (waveRuns) {
            t = runWave(t, end, pitch, synth);
            toWave = wave_.cyclesToCarry(state_.waveAccumulator, pitch);
            state_.waveAccumulator = static_cast<std::uint16_t>(state_.waveAccumulator + (end - t) * pitch);
        }
        const std::int64_t n = end - start;
        if (modRuns) {
            state_.modAccumulator = static_cast<std::uint16_t>(state_.modAccumulator + n * state_.modPitch);
        }
        if (volumeEnvelope) {
            state_.volumeTimer -= static_cast<std::int32_t>(n);
        }
        if (modEnvelope) {
            state_.modEnvelopeTimer -= static_cast<std::int32_t>(n);
        }
        if (end - t == toWave) {
            state_.wavePosition = static_cast<std::uint8_t>((state_.wavePosition + 1) & 63);
        }
        t = end;
        if (n == toMod) {
            stepModulation();
        }
        if (n == toVolume) {
            tickEnvelope(state_.volumeControl, state_.volumeGain);
            state_.volumeTimer = envelopePeriod(state_.volumeControl);
        }
        if (n == toModEnvelope) {
            tickEnvelope(state_.modControl, state_.modGain);
            state_.modEnvelopeTimer = envelopePeriod(state_.modControl);
        }
        update(t, synth);
    }
    state_.cycle = std::max(state_.cycle, cycle);
}

void Fds::write(std::uint16_t address, std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth) {
    run(cycle, synth);
    if (address == 0x4023) {
        state_.soundEnabled = (value >> 1) & 1;
        return;
    }
    if (state_.soundEnabled == 0) {
        return;
    }
    if (address >= 0x4040 && address < 0x4080) {
        if (state_.waveWrite != 0) {
            state_.wave[address - 0x4040] = value & 0x3F;
        }
        return;
    }
    switch (address) {
        case 0x4080:
            state_.volumeControl = value;
            if ((value & 0x80) != 0) {
                state_.volumeGain = value & 0x3F;
            }
            state_.volumeTimer = envelopePeriod(value);
            break;
        case 0x4082:
            state_.pitch = static_cast<std::uint16_t>((state_.pitch & 0xF00) | value);
            break;
        case 0x4083:
            state_.pitch = static_cast<std::uint16_t>((state_.pitch & 0xFF) | (value & 0x0F) << 8);
            state_.waveHalt = value >> 7;
            state_.envelopeHalt = (value >> 6) & 1;
            if (state_.waveHalt != 0) {
                state_.wavePosition = 0;
                state_.waveAccumulator = 0;
            }
            break;
        case 0x4084:
            state_.modControl = value;
            if ((value & 0x80) != 0) {
                state_.modGain = value & 0x3F;
            }
            state_.modEnvelopeTimer = envelopePeriod(value);
            break;
        case 0x4085:
            state_.modCounter = static_cast<std::int8_t>(((value & 0x7F) ^ 0x40) - 0x40);
            break;
        case 0x4086:
            state_.modPitch = static_cast<std::uint16_t>((state_.modPitch & 0xF00) | value);
            break;
        case 0x4087:
            state_.modPitch = static_cast<std::uint16_t>((state_.modPitch & 0xFF) | (value & 0x0F) << 8);
            state_.modHalt = value >> 7;
            if (state_.modHalt != 0) {
                state_.modAccumulator = 0;
            }
            break;
        case 0x4088:
            if (state_.modHalt != 0) {
                state_.modTable[state_.modPosition] = value & 7;
                state_.modTable[(state_.modPosition + 1) & 63] = value & 7;
                state_.modPosition = static_cast<std::uint8_t>((state_.modPosition + 2) & 63);
            }
            break;
        case 0x4089:
            state_.waveWrite = value >> 7;
            state_.masterVolume = value & 3;
            break;
        case 0x408A:
            state_.envelopeSpeed = value;
            break;
        default:
            break;
    }
    update(cycle, synth);
}

std::uint8_t Fds::read(std::uint16_t address) const {
    if (address >= 0x4040 && address < 0x4080) {
        return static_cast<std::uint8_t>(state_.wave[address - 0x4040] | 0x40);
    }
    if (address == 0x4090) {
        return static_cast<std::uint8_t>(state_.volumeGain | 0x40);
    }
    if (address == 0x4092) {
        return static_cast<std::uint8_t>(state_.modGain | 0x40);
    }
    return 0x40;
}

}  // namespace orv::machines::nes
