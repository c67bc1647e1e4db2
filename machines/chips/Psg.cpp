// Design note. One tone tick is 8 cycles of the PSG's own clock (16 of the machine's): a tone channel flips its
// square wave each time its counter reaches the 12-bit period, so it sounds at clock / (16 * period). The
// noise generator and the envelope step at half that rate: the noise shifts its 17-bit register (taps 0 and
// 3) each time its counter reaches the 5-bit period, and the envelope moves one of its 16 steps each time its
// counter reaches the 16-bit period, so a whole ramp lasts 256 * period PSG clocks. A period of 0 counts as 1.
// Register 13's shape bits: CONTINUE (3), ATTACK (2), ALTERNATE (1), HOLD (0).
#include "machines/chips/Psg.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace orv::machines::chips {

namespace {

constexpr std::array<std::uint8_t, 16> REGISTER_MASKS{0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                                      0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
constexpr int MIXER = 7;
constexpr int ENVELOPE_SHAPE = 13;
constexpr std::uint8_t CONTINUE = 0x08;
constexpr std::uint8_t ATTACK = 0x04;
constexpr std::uint8_t ALTERNATE = 0x02;
constexpr std::uint8_t HOLD = 0x01;
constexpr std::uint8_t USE_ENVELOPE = 0x10;
// Shifts of the 17-bit noise register (taps 0 and 3) whose fed bits all come from the register before them.
constexpr std::int64_t NOISE_AT_ONCE = 14;
constexpr int NOISE_BITS = 17;
// The length of the noise's sequence: so many shifts bring every register back to itself.
constexpr std::int64_t NOISE_LENGTH = (std::int64_t{1} << NOISE_BITS) - 1;
// Shifts from which the register jumps (see NoiseJumps) instead of shifting NOISE_AT_ONCE at a time.
constexpr std::int64_t NOISE_JUMP_FROM = 256;

constexpr std::uint32_t shiftedOnce(std::uint32_t x) {
    return (x >> 1) | ((x ^ (x >> 3)) & 1) << (NOISE_BITS - 1);
}

// A shift is linear in the register's bits, so 2^k shifts are too: the register after them is the exclusive or of
// what each of its set bits becomes. For each k below NOISE_BITS the images of every value of each nibble of the
// register (the fifth nibble is bit 16 alone), so that 2^k shifts take five look-ups, and any number of shifts one
// such jump per set bit.
struct NoiseJumps {
    static constexpr int NIBBLES = 5;
    std::array<std::array<std::array<std::uint32_t, 16>, NIBBLES>, NOISE_BITS> images{};

    // The register after `count` shifts (below 2^NOISE_BITS) of `x` (NOISE_BITS wide).
    constexpr std::uint32_t jump(std::uint32_t x, std::uint32_t count) const {
        for (; count != 0; count &= count - 1) {
            const auto& image = images[static_cast<std::size_t>(std::countr_zero(count))];
            x = image[0][x & 15] ^ image[1][(x >> 4) & 15] ^ image[2][(x >> 8) & 15] ^ image[3][(x >> 12) & 15] ^
                image[4][x >> 16];
        }
        return x;
    }
};

constexpr NoiseJumps makeNoiseJumps() {
    // The images of the register's single bits after 2^k shifts, from one shift by squaring.
    std::array<std::uint32_t, NOISE_BITS> bits{};
    for (int i = 0; i < NOISE_BITS; ++i) {
        bits[static_cast<std::size_t>(i)] = shiftedOnce(1u << i);
    }
    const auto apply = [](const std::array<std::uint32_t, NOISE_BITS>& of, std::uint32_t x) {
        std::uint32_t y = 0;
        for (int i = 0; i < NOISE_BITS; ++i) {
            y ^= ((x >> i) & 1) != 0 ? of[static_cast<std::size_t>(i)] : 0;
        }
        return y;
    };
    NoiseJumps jumps;
    for (std::size_t k = 0; k < NOISE_BITS; ++k) {
        for (std::size_t nibble = 0; nibble < NoiseJumps::NIBBLES; ++nibble) {
            for (std::uint32_t v = 0; v < 16; ++v) {
                const std::uint32_t x = (v << (4 * nibble)) & ((1u << NOISE_BITS) - 1);
                jumps.images[k][nibble][v] = apply(bits, x);
            }
        }
        std::array<std::uint32_t, NOISE_BITS> squared{};
        for (std::size_t i = 0; i < NOISE_BITS; ++i) {
            squared[i] = apply(bits, bits[i]);
        }
        bits = squared;
    }
    return jumps;
}

constexpr NoiseJumps NOISE_JUMPS = makeNoiseJumps();

// 2^NOISE_BITS shifts are one shift: the sequence's length is NOISE_LENGTH for every register, so that a jump may
// leave out whole sequences.
constexpr bool sequenceRepeats() {
    for (int i = 0; i < NOISE_BITS; ++i) {
        if (NOISE_JUMPS.jump(NOISE_JUMPS.jump(1u << i, 1u << (NOISE_BITS - 1)), 1u << (NOISE_BITS - 1)) !=
            shiftedOnce(1u << i)) {
            return false;
        }
    }
    return true;
}
static_assert(sequenceRepeats());

std::array<std::int32_t, 16> makeAmplitudes() {
    std::array<std::int32_t, 16> table{};
    for (int v = 1; v < 16; ++v) {
        table[static_cast<std::size_t>(v)] =
            static_cast<std::int32_t>(std::lround(Psg::FULL_SCALE * std::pow(2.0, (v - 15) / 2.0)));
    }
    return table;
}

const std::array<std::int32_t, 16> AMPLITUDES = makeAmplitudes();

}  // namespace

std::int32_t Psg::amplitude(int volume) {
    return AMPLITUDES[static_cast<std::size_t>(volume & 0x0F)];
}

int Psg::tonePeriod(std::size_t channel) const {
    return std::max(1, state_.registers[2 * channel] | (state_.registers[2 * channel + 1] & 0x0F) << 8);
}

int Psg::noisePeriod() const {
    return std::max(1, state_.registers[6] & 0x1F);
}

int Psg::envelopePeriod() const {
    return std::max(1, state_.registers[11] | state_.registers[12] << 8);
}

void Psg::setClock(std::uint32_t hz) {
    if (hz < 500000 || hz > 4000000) {
        return;
    }
    // Within a hertz or two of the MSX's (VGM files write 1,789,772): the machine's own clock, exactly.
    const std::uint32_t doubled = 2 * hz;
    tickHz_ = doubled + 2 >= BandLimitedSynth::CLOCK_HZ && doubled <= BandLimitedSynth::CLOCK_HZ + 2
                  ? static_cast<std::uint32_t>(BandLimitedSynth::CLOCK_HZ)
                  : doubled;
}

void Psg::reset() {
    state_ = PsgState{};
}

void Psg::restartEnvelope() {
    state_.envelopeCounter = 0;
    state_.envelopeStep = 0;
    state_.envelopeHolding = 0;
    state_.envelopeAttack = (state_.registers[ENVELOPE_SHAPE] & ATTACK) != 0 ? 1 : 0;
    state_.envelopeLevel = state_.envelopeAttack != 0 ? 0 : 15;
}

void Psg::stepEnvelope() {
    if (state_.envelopeHolding != 0) {
        return;
    }
    const std::uint8_t shape = state_.registers[ENVELOPE_SHAPE];
    if (++state_.envelopeStep < 16) {
        state_.envelopeLevel =
            static_cast<std::uint8_t>(state_.envelopeAttack != 0 ? state_.envelopeStep : 15 - state_.envelopeStep);
        return;
    }
    // The end of a ramp.
    if ((shape & CONTINUE) == 0) {
        state_.envelopeHolding = 1;
        state_.envelopeLevel = 0;
    } else if ((shape & HOLD) != 0) {
        state_.envelopeHolding = 1;
        const bool high = (state_.envelopeAttack != 0) != ((shape & ALTERNATE) != 0);
        state_.envelopeLevel = high ? 15 : 0;
    } else {
        if ((shape & ALTERNATE) != 0) {
            state_.envelopeAttack ^= 1;
        }
        state_.envelopeStep = 0;
        state_.envelopeLevel = state_.envelopeAttack != 0 ? 0 : 15;
    }
}

void Psg::shiftNoise(std::int64_t count) {
    // Up to NOISE_AT_ONCE shifts at once: the bits they feed in (bit i xor bit i + 3) all come from the current
    // register.
    std::uint32_t x = state_.noiseShift;
    for (; count > 0; count -= NOISE_AT_ONCE) {
        const auto k = static_cast<int>(std::min(count, NOISE_AT_ONCE));
        const std::uint32_t fed = (x ^ (x >> 3)) & ((1u << k) - 1);
        x = (x >> k) | (fed << (17 - k));
    }
    state_.noiseShift = x;
}

void Psg::skipNoise(std::int64_t count) {
    const std::uint32_t x = state_.noiseShift;
    if (count < NOISE_JUMP_FROM || x >> NOISE_BITS != 0) {
        shiftNoise(count);
        return;
    }
    state_.noiseShift = NOISE_JUMPS.jump(x, static_cast<std::uint32_t>(count % NOISE_LENGTH));
}

std::int32_t Psg::mix() const {
    const std::uint8_t mixer = state_.registers[MIXER];
    const int noise = static_cast<int>(state_.noiseShift & 1);
    std::int32_t sum = 0;
    for (std::size_t ch = 0; ch < 3; ++ch) {
        const bool toneOff = (mixer >> ch & 1) != 0;
        const bool noiseOff = (mixer >> (ch + 3) & 1) != 0;
        if ((toneOff || state_.toneOutput[ch] != 0) && (noiseOff || noise != 0)) {
            const std::uint8_t volume = state_.registers[8 + ch];
            sum += amplitude((volume & USE_ENVELOPE) != 0 ? state_.envelopeLevel : volume);
        }
    }
    return sum;
}

namespace {

// Advances a counter that restarts on reaching `period` by `steps`; gives how often it restarted.
std::int64_t advanceCounter(std::uint16_t& counter, int period, std::int64_t steps) {
    if (steps == 0) {
        return 0;
    }
    std::int64_t restarts = 0;
    if (counter >= period) {  // the period was lowered under it: the next step restarts it
        counter = 0;
        --steps;
        restarts = 1;
    }
    const std::int64_t reached = counter + steps;
    if (reached < period) {  // the usual case: no restart, no division
        counter = static_cast<std::uint16_t>(reached);
        return restarts;
    }
    restarts += reached / period;
    counter = static_cast<std::uint16_t>(reached % period);
    return restarts;
}

}  // namespace

// What can change the output while the registers stay as they are: a tone that a channel lets through at a
// nonzero volume, a noise such a channel mixes in, an envelope such a channel uses. run() follows only these
// generators event by event; the others (which cannot change the output) move in one step at the end.
struct Psg::Heard {
    std::array<bool, 3> tone{};
    bool noise = false;
    bool envelope = false;
    // Per channel: the fixed amplitude (or -1 when the envelope sets it), and whether tone and noise gate it.
    std::array<std::int32_t, 3> amplitude{};
    std::array<bool, 3> toneGates{};
    std::array<bool, 3> noiseGates{};
};

Psg::Heard Psg::heard() const {
    const std::uint8_t mixer = state_.registers[MIXER];
    Heard h;
    for (std::size_t ch = 0; ch < 3; ++ch) {
        const std::uint8_t volume = state_.registers[8 + ch];
        h.amplitude[ch] = (volume & USE_ENVELOPE) != 0 ? -1 : amplitude(volume);
        h.toneGates[ch] = (mixer >> ch & 1) == 0;
        h.noiseGates[ch] = (mixer >> (ch + 3) & 1) == 0;
        if ((volume & (USE_ENVELOPE | 0x0F)) == 0) {
            continue;
        }
        h.envelope = h.envelope || (volume & USE_ENVELOPE) != 0;
        h.noise = h.noise || h.noiseGates[ch];
        h.tone[ch] = h.toneGates[ch];
    }
    return h;
}

// mix() with the registers' part worked out beforehand and the noise bit `noise`.
std::int32_t Psg::mix(const Heard& h, bool noise) const {
    const std::int32_t envelope = amplitude(state_.envelopeLevel);
    // Without a branch on the outputs, which change all the time.
    std::int32_t sum = 0;
    for (std::size_t ch = 0; ch < 3; ++ch) {
        const int tone = int{!h.toneGates[ch]} | int{state_.toneOutput[ch] != 0};
        const int on = tone & (int{!h.noiseGates[ch]} | int{noise});
        sum += (h.amplitude[ch] < 0 ? envelope : h.amplitude[ch]) & -on;
    }
    return sum;
}

// One tone tick is counted at each nextTick; the noise and envelope counters step on every tick that finds
// noiseHalf set. A heard generator's next event is kept as the ticks left until it: for a tone
// period - counter (at least 1: a period lowered under the counter restarts it at the next tick), for the noise
// and the envelope 2 * (period - counter) - noiseHalf. At the end the counters are worked back from them.
void Psg::run(std::int64_t machineClock, BandLimitedSynth& synth) {
    // Time runs in the chip's own ticks (the machine's clock when the chip is the MSX's).
    const std::int64_t clock = toChipClock(machineClock, tickHz_);
    if (state_.nextTick >= clock) {
        return;
    }
    const std::int64_t ticks = (clock - state_.nextTick + CLOCKS_PER_TICK - 1) / CLOCKS_PER_TICK;
    const Heard h = heard();
    const std::array<int, 3> periods{tonePeriod(0), tonePeriod(1), tonePeriod(2)};
    const int noiseEvery = noisePeriod();
    const int envelopeEvery = envelopePeriod();
    constexpr std::int64_t NEVER = std::numeric_limits<std::int64_t>::max() / 2;
    const auto halfTicks = [this](int toEvent) { return 2 * std::int64_t{std::max(1, toEvent)} - state_.noiseHalf; };
    std::array<std::int64_t, 3> toneLeft{NEVER, NEVER, NEVER};
    for (std::size_t ch = 0; ch < 3; ++ch) {
        if (h.tone[ch]) {
            toneLeft[ch] = std::max(1, periods[ch] - state_.toneCounter[ch]);
        }
    }
    std::int64_t noiseLeft = h.noise ? halfTicks(noiseEvery - state_.noiseCounter) : NEVER;
    const bool envelopeRuns = h.envelope && state_.envelopeHolding == 0;
    std::int64_t envelopeLeft = envelopeRuns ? halfTicks(envelopeEvery - state_.envelopeCounter) : NEVER;

    std::int64_t done = 0;
    for (;;) {
        // The noise steps before every other generator's next one, in a loop of their own: the noise is the busiest
        // generator, and on its own it changes only its bit.
        const std::int64_t others = std::min(std::min(toneLeft[0], toneLeft[1]), std::min(toneLeft[2], envelopeLeft));
        if (noiseLeft < others && noiseLeft <= ticks - done) {
            const std::int64_t last = std::min(others - 1, ticks - done);
            const std::int64_t every = 2 * std::int64_t{noiseEvery};
            // Only the noise bit changes here, so the mix takes one of two levels. The bit is random, so the shifts
            // are not tested one by one: the next AT_ONCE bits the generator gives are the register's bits 1 to
            // AT_ONCE (see shiftNoise), and a mask of where neighbouring bits differ gives the changes at once.
            const std::array<std::int32_t, 2> levels{withGain(mix(h, false), gain_), withGain(mix(h, true), gain_)};
            std::int64_t at = noiseLeft;
            if (at <= last) {
                const std::int64_t count = (last - at) / every + 1;
                for (std::int64_t from = 0; from < count; from += NOISE_AT_ONCE) {
                    const auto k = static_cast<int>(std::min(count - from, NOISE_AT_ONCE));
                    const std::uint32_t x = state_.noiseShift;
                    std::uint32_t bit = x & 1;
                    for (std::uint32_t changes = (x ^ (x >> 1)) & ((1U << k) - 1); changes != 0;
                         changes &= changes - 1) {
                        bit ^= 1;
                        const std::int32_t level = levels[bit];
                        if (level != state_.output) {
                            const std::int64_t when = at + (from + std::countr_zero(changes)) * every;
                            synth.addDelta(
                                toMachineClock(state_.nextTick + (done + when - 1) * CLOCKS_PER_TICK, tickHz_),
                                level - state_.output);
                            state_.output = level;
                        }
                    }
                    shiftNoise(k);
                }
                at += count * every;
            }
            const std::int64_t moved = at - every;  // the last of these steps
            done += moved;
            for (std::int64_t& left : toneLeft) {
                left -= moved;
            }
            envelopeLeft -= moved;
            noiseLeft = every;
        }
        const std::int64_t step =
            std::min(std::min(std::min(toneLeft[0], toneLeft[1]), std::min(toneLeft[2], noiseLeft)), envelopeLeft);
        if (step > ticks - done) {
            break;
        }
        done += step;
        // Whether a generator the mix hears changed its output: a noise shift that keeps its bit, or an envelope
        // step that keeps its level (at the end of a held shape), leaves the mix as it was.
        // Which tones flip is worked out without a branch: it changes from one event to the next.
        bool changed = false;
        for (std::size_t ch = 0; ch < 3; ++ch) {
            toneLeft[ch] -= step;
            const bool flips = toneLeft[ch] == 0;
            toneLeft[ch] = flips ? periods[ch] : toneLeft[ch];
            state_.toneOutput[ch] ^= static_cast<std::uint8_t>(flips);
            changed = changed | flips;
        }
        noiseLeft -= step;
        if (noiseLeft == 0) {
            noiseLeft = 2 * std::int64_t{noiseEvery};
            const std::uint32_t before = state_.noiseShift & 1;
            shiftNoise(1);
            changed = changed || (state_.noiseShift & 1) != before;
        }
        envelopeLeft -= step;
        if (envelopeLeft == 0) {
            state_.envelopeCounter = 0;
            const std::uint8_t before = state_.envelopeLevel;
            stepEnvelope();
            envelopeLeft = state_.envelopeHolding != 0 ? NEVER : 2 * std::int64_t{envelopeEvery};
            changed = changed || state_.envelopeLevel != before;
        }
        if (!changed) {
            continue;
        }
        const std::int32_t level = withGain(mix(h, (state_.noiseShift & 1) != 0), gain_);
        if (level != state_.output) {
            synth.addDelta(toMachineClock(state_.nextTick + (done - 1) * CLOCKS_PER_TICK, tickHz_),
                           level - state_.output);
            state_.output = level;
        }
    }

    // Every counter moves on by `ticks`.
    const std::uint8_t half = state_.noiseHalf;
    const std::int64_t halves = (ticks + half) / 2;
    state_.noiseHalf = static_cast<std::uint8_t>((half + ticks) & 1);
    for (std::size_t ch = 0; ch < 3; ++ch) {
        if (h.tone[ch]) {
            state_.toneCounter[ch] = static_cast<std::uint16_t>(periods[ch] - (toneLeft[ch] - (ticks - done)));
        } else {
            const std::int64_t flips = advanceCounter(state_.toneCounter[ch], periods[ch], ticks);
            state_.toneOutput[ch] = static_cast<std::uint8_t>(state_.toneOutput[ch] ^ (flips & 1));
        }
    }
    if (!h.noise) {
        skipNoise(advanceCounter(state_.noiseCounter, noiseEvery, halves));
    } else if (halves > 0) {
        state_.noiseCounter =
            static_cast<std::uint16_t>(noiseEvery - (noiseLeft - (ticks - done) + state_.noiseHalf) / 2);
    }
    if (!h.envelope) {
        if (state_.envelopeHolding == 0) {
            for (std::int64_t n = advanceCounter(state_.envelopeCounter, envelopeEvery, halves);
                 n > 0 && state_.envelopeHolding == 0; --n) {
                stepEnvelope();
            }
        }
    } else if (state_.envelopeHolding == 0 && halves > 0) {
        state_.envelopeCounter =
            static_cast<std::uint16_t>(envelopeEvery - (envelopeLeft - (ticks - done) + state_.noiseHalf) / 2);
    }
    state_.nextTick += ticks * CLOCKS_PER_TICK;
}

void Psg::writeData(std::uint8_t value, std::int64_t clock, BandLimitedSynth& synth) {
    const std::uint8_t reg = state_.address;
    if (reg >= 16) {
        return;
    }
    state_.registers[reg] = static_cast<std::uint8_t>(value & REGISTER_MASKS[reg]);
    if (reg == ENVELOPE_SHAPE) {
        restartEnvelope();
    }
    const std::int32_t level = withGain(mix(), gain_);
    if (level != state_.output) {
        synth.addDelta(clock, level - state_.output);
        state_.output = level;
    }
}

std::uint8_t Psg::readData() const {
    if (state_.address >= 16) {
        return 0xFF;
    }
    // Port A (register 14) is the MSX's joystick and keyboard-layout input: nothing pressed.
    return state_.address == 14 ? std::uint8_t{0xFF} : state_.registers[state_.address];
}

}  // namespace orv::machines::chips
