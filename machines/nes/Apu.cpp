// Design note. The channels run in two groups, each in step with itself: the pulses, and the triangle, noise and DMC,
// since the mixer is non-linear within a group and adds the groups. A group's run goes from one timer expiry to the
// next (whichever channel's comes first), recomputes the group's level and gives its change to the synthesis at
// that cycle; a pulse nobody hears skips its sequence arithmetically. Runs stop at each step of the frame sequencer,
// which clocks the envelopes, the triangle's linear counter, the length counters and the sweeps. The triangle, noise
// and DMC group change level at nearly every expiry of its timers (over 100,000 times a second with a high noise):
// its steps take the synthesis's short kernel; the pulses', fewer, the full one. Both loops come in a copy for AVX2
// (ORV_VECTOR_CLONES), where a step's taps take half the vector operations. The pulses keep a cycle of their own and
// run only to the writes that can change them (theirs, $4015, $4017), to the sequencer's steps and to the end of a
// run; a channel of the other group whose runs change nothing (a triangle that holds, a noise nobody hears, an idle
// DMC) counts its cycles only when it is next looked at; the triangle alone, the common case, has a loop of its own.
#include "machines/nes/Apu.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace orv::machines::nes {

namespace {

constexpr std::array<std::uint8_t, 32> LENGTHS{10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                                               12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};
constexpr std::array<std::uint8_t, 4> DUTIES{0x02, 0x06, 0x1E, 0xF9};  // bit n: step n is high
constexpr std::array<std::uint16_t, 16> NOISE_NTSC{4,   8,   16,  32,  64,  96,   128,  160,
                                                   202, 254, 380, 508, 762, 1016, 2034, 4068};
constexpr std::array<std::uint16_t, 16> NOISE_PAL{4,   8,   14,  30,  60,  88,  118,  148,
                                                  188, 236, 354, 472, 708, 944, 1890, 3778};
constexpr std::array<std::uint16_t, 16> DMC_NTSC{428, 380, 340, 320, 286, 254, 226, 214,
                                                 190, 160, 142, 128, 106, 84,  72,  54};
constexpr std::array<std::uint16_t, 16> DMC_PAL{398, 354, 316, 298, 276, 236, 210, 198,
                                                176, 148, 132, 118, 98,  78,  66,  50};
// The frame sequencer's steps in CPU cycles from its start, and the length of one sequence: NTSC, then PAL.
constexpr std::array<std::array<std::int32_t, 5>, 2> FRAME_STEPS{
    {{7457, 14913, 22371, 29829, 37281}, {8313, 16627, 24939, 33253, 41565}}};
constexpr std::array<std::array<std::int32_t, 2>, 2> FRAME_PERIODS{{{29830, 37282}, {33254, 41566}}};

constexpr std::uint8_t triangleLevel(int step) {
    return static_cast<std::uint8_t>(step < 16 ? 15 - step : step - 16);
}

// Three times the triangle's level at each step: its share of the mixer's index.
constexpr std::array<std::uint8_t, 32> TRIANGLE_INDEX = [] {
    std::array<std::uint8_t, 32> index{};
    for (int step = 0; step < 32; ++step) {
        index[static_cast<std::size_t>(step)] = static_cast<std::uint8_t>(3 * triangleLevel(step));
    }
    return index;
}();

// For each duty and step of its sequence, the expiries to the next step whose level differs (every duty has both).
constexpr std::array<std::array<std::uint8_t, 8>, 4> DUTY_RUNS = [] {
    std::array<std::array<std::uint8_t, 8>, 4> runs{};
    for (std::size_t duty = 0; duty < DUTIES.size(); ++duty) {
        for (unsigned step = 0; step < 8; ++step) {
            const auto levelAt = [duty](unsigned at) { return (DUTIES[duty] >> (at & 7)) & 1; };
            std::uint8_t run = 1;
            while (levelAt(step + run) == levelAt(step)) {
                ++run;
            }
            runs[duty][step] = run;
        }
    }
    return runs;
}();

// A pulse's run of expiries, from one change of its level to the next, in the pulses' loop: its timer counts to the
// run's last expiry, and there the pulse takes the run's steps and starts the next run, without a branch (measured,
// the loop runs faster so than with a branch for each of its two timers).
struct PulseRun {
    const std::array<std::uint8_t, 8>& runs;  // DUTY_RUNS of the pulse's duty
    std::int32_t period;
    unsigned step;
    unsigned length;
    std::int32_t timer;

    // `timer`: the cycles to the pulse's next expiry.
    PulseRun(const std::array<std::uint8_t, 8>& dutyRuns, std::int32_t cycles, unsigned at, std::int32_t next)
        : runs(dutyRuns),
          period(cycles),
          step(at & 7),
          length(dutyRuns[step]),
          timer(next + static_cast<std::int32_t>(length - 1) * cycles) {}
    void pass(std::int32_t cycles) {
        timer -= cycles;
        const bool ended = timer == 0;
        step = (step + (ended ? length : 0)) & 7;
        length = ended ? runs[step] : length;
        timer += ended ? static_cast<std::int32_t>(length) * period : 0;
    }
    // Of the run under way, the expiries up to `rest` cycles on have passed: the pulse's step and its timer to its
    // next expiry there (`waiting` are still to come: all of them while the first has not come, since a timer started
    // before a change of period may count longer than one).
    void leave(NesPulse& pulse, std::int32_t rest) const {
        const std::int32_t left = timer - rest;
        const auto waiting = std::min(static_cast<unsigned>((left + period - 1) / period), length);
        pulse.step = static_cast<std::uint8_t>((step + length - waiting) & 7);
        pulse.timer = left - static_cast<std::int32_t>(waiting - 1) * period;
    }
};

}  // namespace

std::uint8_t nesLength(int index) {
    return LENGTHS[static_cast<std::size_t>(index & 31)];
}

void NesEnvelope::clock() {
    if (start != 0) {
        start = 0;
        decay = 15;
        divider = volume;
        return;
    }
    if (divider != 0) {
        --divider;
        return;
    }
    divider = volume;
    if (decay != 0) {
        --decay;
    } else if (loop != 0) {
        decay = 15;
    }
}

void NesEnvelope::write(std::uint8_t value) {
    loop = (value >> 5) & 1;
    constant = (value >> 4) & 1;
    volume = value & 15;
}

std::int32_t NesPulse::sweepTarget() const {
    const int change = period >> sweepShift;
    if (sweepNegate != 0) {
        return period - change - (onesComplement != 0 ? 1 : 0);
    }
    return period + change;
}

std::uint8_t NesPulse::output(bool sweeps) const {
    if (length == 0 || ((DUTIES[duty] >> step) & 1) == 0) {
        return 0;
    }
    if (sweeps && (period < 8 || sweepTarget() > 0x7FF)) {
        return 0;
    }
    return envelope.output();
}

void NesPulse::write(int reg, std::uint8_t value) {
    switch (reg) {
        case 0:
            duty = value >> 6;
            envelope.write(value);
            break;
        case 1:
            sweepEnabled = value >> 7;
            sweepPeriod = (value >> 4) & 7;
            sweepNegate = (value >> 3) & 1;
            sweepShift = value & 7;
            sweepReload = 1;
            break;
        case 2:
            period = static_cast<std::uint16_t>((period & 0x700) | value);
            break;
        default:
            period = static_cast<std::uint16_t>((period & 0xFF) | (value & 7) << 8);
            if (enabled != 0) {
                length = nesLength(value >> 3);
            }
            step = 0;
            envelope.start = 1;
            break;
    }
}

void NesPulse::clockLength() {
    if (envelope.loop == 0 && length != 0) {
        --length;
    }
}

void NesPulse::clockSweep() {
    if (sweepDivider == 0 && sweepEnabled != 0 && sweepShift != 0 && period >= 8 && sweepTarget() <= 0x7FF) {
        period = static_cast<std::uint16_t>(std::max(sweepTarget(), 0));
    }
    if (sweepDivider == 0 || sweepReload != 0) {
        sweepDivider = sweepPeriod;
        sweepReload = 0;
    } else {
        --sweepDivider;
    }
}

void NesPulse::skip(std::int64_t count) {
    if (count < timer) {
        timer -= static_cast<std::int32_t>(count);
        return;
    }
    const std::int64_t period = cycles();
    const std::int64_t past = count - timer;
    step = static_cast<std::uint8_t>((step + 1 + past / period) & 7);
    timer = static_cast<std::int32_t>(period - past % period);
}

void Apu::setScale(std::int32_t fullScale) {
    // The mixer's formulas, as measured on the console: 95.88 / (8128 / pulses + 100) for the pulses and
    // 159.79 / (1 / (t / 8227 + n / 12241 + d / 22638) + 100) for the rest, together 0 .. 1.0.
    for (std::size_t n = 0; n < pulseTable_.size(); ++n) {
        const double level = n == 0 ? 0.0 : 95.88 / (8128.0 / static_cast<double>(n) + 100.0);
        pulseTable_[n] = static_cast<std::int32_t>(std::lround(level * fullScale));
    }
    for (std::size_t n = 0; n < tndTable_.size(); ++n) {
        // The table's index 3t + 2n + d stands for t / 8227 + n / 12241 + d / 22638 closely enough (the mixer's
        // published approximation, 163.67 / (24329 / index + 100)).
        const double level = n == 0 ? 0.0 : 163.67 / (24329.0 / static_cast<double>(n) + 100.0);
        tndTable_[n] = static_cast<std::int32_t>(std::lround(level * fullScale));
    }
}

void Apu::reset() {
    state_ = ApuState{};
    behind_ = {};
    state_.pulses[0].onesComplement = 1;
    state_.nextFrame = FRAME_STEPS[time_.pal ? 1 : 0][0];
    state_.dmc.timer = (time_.pal ? DMC_PAL : DMC_NTSC)[0];
}

std::int32_t Apu::framePeriodOf(int step) const {
    const auto& steps = FRAME_STEPS[time_.pal ? 1 : 0];
    const int count = state_.fiveStep != 0 ? 5 : 4;
    if (step + 1 < count) {
        return steps[static_cast<std::size_t>(step + 1)] - steps[static_cast<std::size_t>(step)];
    }
    return FRAME_PERIODS[time_.pal ? 1 : 0][state_.fiveStep] - steps[static_cast<std::size_t>(step)] + steps[0];
}

void Apu::quarterFrame() {
    for (NesPulse& p : state_.pulses) {
        p.envelope.clock();
    }
    state_.noise.envelope.clock();
    NesTriangle& t = state_.triangle;
    if (t.reloadFlag != 0) {
        t.linear = t.linearReload;
    } else if (t.linear != 0) {
        --t.linear;
    }
    if (t.control == 0) {
        t.reloadFlag = 0;
    }
}

void Apu::halfFrame() {
    for (NesPulse& p : state_.pulses) {
        p.clockLength();
        p.clockSweep();
    }
    if (state_.triangle.control == 0 && state_.triangle.length != 0) {
        --state_.triangle.length;
    }
    if (state_.noise.envelope.loop == 0 && state_.noise.length != 0) {
        --state_.noise.length;
    }
}

void Apu::frameStep(chips::BandLimitedSynth& synth) {
    const int step = state_.frameStep;
    const bool five = state_.fiveStep != 0;
    if (!(five && step == 3)) {
        quarterFrame();
    }
    if (step == 1 || (!five && step == 3) || (five && step == 4)) {
        halfFrame();
    }
    if (!five && step == 3 && state_.irqInhibit == 0) {
        state_.frameIrq = 1;
    }
    updatePulses(state_.nextFrame, synth);
    updateTnd(state_.nextFrame, synth);
    state_.nextFrame += framePeriodOf(step);
    state_.frameStep = static_cast<std::uint8_t>((step + 1) % (five ? 5 : 4));
}

void Apu::updatePulses(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    const std::int32_t level =
        pulseTable_[static_cast<std::size_t>(state_.pulses[0].output(true) + state_.pulses[1].output(true))];
    if (level != state_.pulseOutput) {
        synth.addDelta(time_.clockOf(cycle), level - state_.pulseOutput);
        state_.pulseOutput = level;
    }
}

void Apu::updateTnd(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    const NesNoise& n = state_.noise;
    const bool noiseHeard = n.length != 0 && n.envelope.output() != 0;
    if (noiseHeard) {
        catchUpNoise();
    }
    const int noise = (n.shift & 1) == 0 && noiseHeard ? n.envelope.output() : 0;
    const std::int32_t level = tndLevel(triangleLevel(state_.triangle.step), noise, state_.dmc.level);
    if (level != state_.tndOutput) {
        synth.addShortDelta(time_.clockOf(cycle), level - state_.tndOutput);
        state_.tndOutput = level;
    }
}

ORV_VECTOR_CLONES void Apu::runPulses(std::int64_t from, std::int64_t until, chips::BandLimitedSynth& synth) {
    auto& [p1, p2] = state_.pulses;
    const bool heard1 = p1.length != 0 && p1.envelope.output() != 0 && p1.period >= 8;
    const bool heard2 = p2.length != 0 && p2.envelope.output() != 0 && p2.period >= 8;
    if (!heard1) {
        p1.skip(until - from);
    }
    if (!heard2) {
        p2.skip(until - from);
    }
    // Most runs (from one register write to the next) end before a heard pulse's next step: its timer counts down.
    const std::int64_t span = until - from;
    if ((!heard1 || p1.timer > span) && (!heard2 || p2.timer > span)) {
        if (heard1) {
            p1.timer -= static_cast<std::int32_t>(span);
        }
        if (heard2) {
            p2.timer -= static_cast<std::int32_t>(span);
        }
        return;
    }
    // Within a run each pulse's level while its duty is high holds (no register write or sequencer step comes
    // between), so the loop keeps the pair in locals and goes from one change of either's level to the next
    // (PulseRun); a pulse nobody hears stays at NEVER and at level 0.
    constexpr std::int32_t NEVER = INT32_MAX;
    const auto highLevel = [](const NesPulse& p) {
        return p.period < 8 || p.sweepTarget() > 0x7FF ? 0 : static_cast<int>(p.envelope.output());
    };
    const int high1 = heard1 ? highLevel(p1) : 0;
    const int high2 = heard2 ? highLevel(p2) : 0;
    const unsigned duty1 = DUTIES[p1.duty];
    const unsigned duty2 = DUTIES[p2.duty];
    PulseRun run1(DUTY_RUNS[p1.duty], p1.cycles(), p1.step, p1.timer);
    PulseRun run2(DUTY_RUNS[p2.duty], p2.cycles(), p2.step, p2.timer);
    run1.timer = heard1 ? run1.timer : NEVER;
    run2.timer = heard2 ? run2.timer : NEVER;
    std::int32_t output = state_.pulseOutput;
    std::int64_t t = from;
    const NesTime time = time_;
    chips::BandLimitedSynth::Steps steps = synth.steps();
    while (true) {
        const std::int32_t next = std::min(run1.timer, run2.timer);
        if (next > until - t) {
            break;
        }
        t += next;
        run1.pass(next);
        run2.pass(next);
        const int sum =
            static_cast<int>((duty1 >> run1.step) & 1) * high1 + static_cast<int>((duty2 >> run2.step) & 1) * high2;
        const std::int32_t level = pulseTable_[static_cast<std::size_t>(sum)];
        steps.add(time.clockOf(t), level - output);
        output = level;
    }
    const auto rest = static_cast<std::int32_t>(until - t);
    if (heard1) {
        run1.leave(p1, rest);
    }
    if (heard2) {
        run2.leave(p2, rest);
    }
    state_.pulseOutput = output;
}

void Apu::restartDmc() {
    NesDmc& d = state_.dmc;
    d.address = static_cast<std::uint16_t>(0xC000 | d.sampleAddress << 6);
    d.remaining = static_cast<std::uint16_t>(d.sampleLength * 16 + 1);
}

void Apu::fetchDmc() {
    NesDmc& d = state_.dmc;
    if (d.bufferFull != 0 || d.remaining == 0) {
        return;
    }
    d.buffer = memory_.read(d.address);
    d.bufferFull = 1;
    d.address = d.address == 0xFFFF ? 0x8000 : static_cast<std::uint16_t>(d.address + 1);
    if (--d.remaining == 0) {
        if (d.loop != 0) {
            restartDmc();
        } else if (d.irqEnabled != 0) {
            d.irq = 1;
        }
    }
}

std::int64_t Apu::nextDmcFetch() const {
    const NesDmc& d = state_.dmc;
    if (d.remaining == 0 || d.bufferFull == 0) {
        return INT64_MAX;
    }
    // The buffer empties, and the next byte is read, as the output unit starts its next eight bits.
    const std::int32_t period = (time_.pal ? DMC_PAL : DMC_NTSC)[d.rateIndex];
    return state_.cycle + d.timer + std::int64_t{d.bitsLeft - 1} * period;
}

void Apu::stepDmc() {
    NesDmc& d = state_.dmc;
    d.timer = (time_.pal ? DMC_PAL : DMC_NTSC)[d.rateIndex];
    if (d.silence == 0) {
        // Up or down by 2 as the sample's bit says, unless that leaves 0..127; without a branch, since the bits
        // follow no pattern a predictor learns.
        const int moved = d.level + ((d.shift & 1) != 0 ? 2 : -2);
        d.level = static_cast<std::uint8_t>(moved >= 0 && moved <= 127 ? moved : d.level);
        d.shift >>= 1;
    }
    if (--d.bitsLeft == 0) {
        d.bitsLeft = 8;
        if (d.bufferFull != 0) {
            d.silence = 0;
            d.shift = d.buffer;
            d.bufferFull = 0;
            fetchDmc();
        } else {
            d.silence = 1;
        }
    }
}

namespace {

// The long noise sequence (feedback from bits 0 and 1): every non-zero state lies on its one cycle of 32,767 steps.
// The states in their order from 1, and each state's place in it, so that a noise nobody hears jumps.
struct LongNoise {
    static constexpr std::size_t LENGTH = 32767;
    std::array<std::uint16_t, LENGTH> states{};
    std::array<std::uint16_t, 32768> places{};
};

const LongNoise& longNoise() {
    static const LongNoise table = [] {
        LongNoise t;
        std::uint16_t shift = 1;
        for (std::size_t i = 0; i < LongNoise::LENGTH; ++i) {
            t.states[i] = shift;
            t.places[shift] = static_cast<std::uint16_t>(i);
            shift = static_cast<std::uint16_t>((shift >> 1) | (((shift ^ (shift >> 1)) & 1) << 14));
        }
        return t;
    }();
    return table;
}

std::uint16_t longNoiseAfter(std::uint16_t shift, std::int64_t steps) {
    if (shift == 0) {
        return 0;  // stays
    }
    const LongNoise& t = longNoise();
    return t
        .states[(t.places[shift & 0x7FFF] + static_cast<std::size_t>(steps % LongNoise::LENGTH)) % LongNoise::LENGTH];
}

// Moves a timer of `period` cycles on by `count` cycles without stepping its channel; gives the expiries.
std::int64_t skipTimer(std::int32_t& timer, std::int64_t count, std::int32_t period) {
    if (count < timer) {
        timer -= static_cast<std::int32_t>(count);
        return 0;
    }
    const std::int64_t past = count - timer;
    timer = static_cast<std::int32_t>(period - past % period);
    return 1 + past / period;
}

// The noise's output, bit 0 of its register, is bit k of the register after k shifts (for k up to 14, before the
// first feedback bit comes down to bit 0): its next change comes after as many shifts as the bits above bit 0 that
// equal it, plus one. Runs are cut at the most shifts noiseAfterShifts takes at once (a run cut short ends in an
// expiry that changes nothing).
constexpr unsigned LONG_NOISE_RUN = 14;
constexpr unsigned SHORT_NOISE_RUN = 9;
constexpr int LONG_NOISE_TAP = 1;
constexpr int SHORT_NOISE_TAP = 6;
unsigned noiseRunLength(unsigned shift, unsigned longest) {
    const unsigned differs = (shift ^ (0U - (shift & 1))) & 0x7FFE;
    return differs == 0 ? longest : std::min(static_cast<unsigned>(std::countr_zero(differs)), longest);
}

// The register after `count` shifts at once: shift i's feedback bit is bit i of the register XOR bit i + `tap`, while
// both are still the register's own bits (every shift for count up to 14 with the tap at bit 1, up to 9 at bit 6).
unsigned noiseAfterShifts(unsigned shift, unsigned count, int tap) {
    const unsigned feedback = (shift ^ (shift >> tap)) & ((1U << count) - 1);
    return (shift >> count) | (feedback << (15 - count));
}

// The short sequence (feedback from bits 0 and 6) comes back to its start after 93 shifts from every 15-bit state
// (each lies on a cycle of 93, of 31 or of 1), so that a noise nobody hears takes only the shifts left over, a run at
// a time. The first shift leaves the register 15 bits wide, whatever it held.
constexpr std::int64_t SHORT_NOISE_REPEATS = 93;
std::uint16_t shortNoiseAfter(unsigned shift, std::int64_t steps) {
    if (steps == 0) {
        return static_cast<std::uint16_t>(shift);
    }
    shift = noiseAfterShifts(shift, 1, SHORT_NOISE_TAP);
    for (auto left = static_cast<unsigned>((steps - 1) % SHORT_NOISE_REPEATS); left > 0;) {
        const unsigned count = std::min(left, SHORT_NOISE_RUN);
        shift = noiseAfterShifts(shift, count, SHORT_NOISE_TAP);
        left -= count;
    }
    return static_cast<std::uint16_t>(shift);
}

}  // namespace

void Apu::catchUpTriangle() {
    if (behind_.triangle != 0) {
        NesTriangle& tri = state_.triangle;
        skipTimer(tri.timer, behind_.triangle, tri.period + 1);
        behind_.triangle = 0;
    }
}

void Apu::catchUpNoise() {
    // The noise's shifts in one jump along its sequence.
    if (behind_.noise != 0) {
        NesNoise& noise = state_.noise;
        const std::int64_t shifts =
            skipTimer(noise.timer, behind_.noise, (time_.pal ? NOISE_PAL : NOISE_NTSC)[noise.periodIndex]);
        noise.shift = noise.mode == 0 ? longNoiseAfter(noise.shift, shifts) : shortNoiseAfter(noise.shift, shifts);
        behind_.noise = 0;
    }
}

void Apu::catchUpDmc() {
    // A DMC that is silent with its buffer empty stays so until a write: its steps only count its bits.
    if (behind_.dmc != 0) {
        NesDmc& dmc = state_.dmc;
        const std::int64_t steps = skipTimer(dmc.timer, behind_.dmc, (time_.pal ? DMC_PAL : DMC_NTSC)[dmc.rateIndex]);
        dmc.bitsLeft = static_cast<std::uint8_t>(1 + (dmc.bitsLeft - 1 - steps % 8 + 8) % 8);
        behind_.dmc = 0;
    }
}

// The group while only the triangle may step (the noise unheard, the DMC idle): its level follows the triangle's step
// alone, one change at each expiry of the triangle's timer.
ORV_VECTOR_CLONES void Apu::runTriangle(std::int64_t from, std::int64_t until, chips::BandLimitedSynth& synth) {
    NesTriangle& tri = state_.triangle;
    if (tri.length == 0 || tri.linear == 0 || tri.period < 2) {
        return;  // holds its step (its timer was moved on)
    }
    // The mixer's index 3 t + d (see tndLevel).
    const std::int32_t* levels = tndTable_.data() + state_.dmc.level;
    const std::int32_t period = tri.period + 1;
    std::int32_t timer = tri.timer;
    unsigned step = tri.step;
    std::int32_t output = state_.tndOutput;
    std::int64_t t = from;
    chips::BandLimitedSynth::Steps steps = synth.steps();
    // The loop in a copy for each console's clock, so that the NTSC one's is a shift.
    const auto loop = [&](NesTime time) {
        while (timer <= until - t) {
            t += timer;
            timer = period;
            step = (step + 1) & 31;
            const std::int32_t level = levels[TRIANGLE_INDEX[step]];
            steps.addShort(time.clockOf(t), level - output);
            output = level;
        }
    };
    if (time_.pal) {
        loop(NesTime{.pal = true});
    } else {
        loop(NesTime{.pal = false});
    }
    tri.timer = timer - static_cast<std::int32_t>(until - t);
    tri.step = static_cast<std::uint8_t>(step);
    state_.tndOutput = output;
}

ORV_VECTOR_CLONES void Apu::runTnd(std::int64_t from, std::int64_t until, chips::BandLimitedSynth& synth) {
    NesTriangle& tri = state_.triangle;
    NesNoise& noise = state_.noise;
    NesDmc& dmc = state_.dmc;
    // A triangle that does not step, a noise nobody hears and a DMC that is silent with its buffer empty (so until a
    // write) leave the group's level alone: they fall behind (see Behind), and catch up when they play again.
    const bool triangleMoves = tri.length != 0 && tri.linear != 0 && tri.period >= 2;
    const bool noiseHeard = noise.length != 0 && noise.envelope.output() != 0;
    const bool dmcMoves = dmc.silence == 0 || dmc.bufferFull != 0;
    const std::int64_t span = until - from;
    if (triangleMoves) {
        catchUpTriangle();
    } else {
        behind_.triangle += span;
    }
    if (noiseHeard) {
        catchUpNoise();
    } else {
        behind_.noise += span;
    }
    if (dmcMoves) {
        catchUpDmc();
    } else {
        behind_.dmc += span;
    }
    if (!noiseHeard && !dmcMoves) {
        runTriangle(from, until, synth);
        return;
    }
    // The loop keeps the group in locals; a timer that does not run stays at NEVER. The noise takes its shifts a run
    // at a time: its timer counts to the expiry that changes its output, `noiseRun` shifts on (see noiseRunLength),
    // so that the half of its expiries that change nothing cost no step. (The expiries are taken with branches:
    // measured, they beat the branch-free form here, the triangle's and the DMC's steps coming in patterns.)
    constexpr std::int32_t NEVER = INT32_MAX;
    const std::int32_t trianglePeriod = tri.period + 1;
    const std::int32_t noisePeriod = (time_.pal ? NOISE_PAL : NOISE_NTSC)[noise.periodIndex];
    const int feedbackTap = noise.mode != 0 ? SHORT_NOISE_TAP : LONG_NOISE_TAP;
    const unsigned longestRun = noise.mode != 0 ? SHORT_NOISE_RUN : LONG_NOISE_RUN;
    const int noiseIndex = 2 * (noiseHeard ? noise.envelope.output() : 0);
    unsigned shift = noise.shift;
    unsigned noiseRun = noiseRunLength(shift, longestRun);
    std::int32_t triangleTimer = triangleMoves ? tri.timer : NEVER;
    std::int32_t noiseTimer = noiseHeard ? noise.timer + static_cast<std::int32_t>(noiseRun - 1) * noisePeriod : NEVER;
    std::int32_t dmcTimer = dmcMoves ? dmc.timer : NEVER;
    int dmcLevel = dmc.level;
    unsigned triangleStep = tri.step;
    std::int32_t output = state_.tndOutput;
    std::int64_t t = from;
    chips::BandLimitedSynth::Steps steps = synth.steps();
    const NesTime time = time_;
    while (true) {
        const std::int32_t next = std::min({triangleTimer, noiseTimer, dmcTimer});
        if (next > until - t) {
            break;
        }
        t += next;
        triangleTimer -= next;
        noiseTimer -= next;
        dmcTimer -= next;
        if (triangleTimer == 0) {
            triangleStep = (triangleStep + 1) & 31;
            triangleTimer = trianglePeriod;
        }
        if (noiseTimer == 0) {
            shift = noiseAfterShifts(shift, noiseRun, feedbackTap);
            noiseRun = noiseRunLength(shift, longestRun);
            noiseTimer = static_cast<std::int32_t>(noiseRun) * noisePeriod;
        }
        if (dmcTimer == 0) {
            stepDmc();
            dmcTimer = dmc.timer;
            dmcLevel = dmc.level;
        }
        // The mixer's index 3 t + 2 n + d (see tndLevel).
        const int index = TRIANGLE_INDEX[triangleStep] + ((shift & 1) == 0 ? noiseIndex : 0) + dmcLevel;
        const std::int32_t level = tndTable_[static_cast<std::size_t>(index)];
        steps.addShort(time.clockOf(t), level - output);
        output = level;
    }
    const auto rest = static_cast<std::int32_t>(until - t);
    if (triangleMoves) {
        tri.timer = triangleTimer - rest;
    }
    if (noiseHeard) {
        // Of the run under way, the expiries up to `until` have passed; `waiting` are still to come (all of them
        // while the first has not come: a timer started before a change of period may count longer than one).
        const std::int32_t left = noiseTimer - rest;
        const auto waiting = std::min(static_cast<unsigned>((left + noisePeriod - 1) / noisePeriod), noiseRun);
        shift = noiseAfterShifts(shift, noiseRun - waiting, feedbackTap);
        noise.timer = left - static_cast<std::int32_t>(waiting - 1) * noisePeriod;
    }
    if (dmcMoves) {
        dmc.timer = dmcTimer - rest;
    }
    tri.step = static_cast<std::uint8_t>(triangleStep);
    noise.shift = static_cast<std::uint16_t>(shift);
    state_.tndOutput = output;
}

void Apu::runChannels(std::int64_t until, bool pulses, chips::BandLimitedSynth& synth) {
    if (pulses && until > state_.pulseCycle) {
        runPulses(state_.pulseCycle, until, synth);
        state_.pulseCycle = until;
    }
    if (until > state_.cycle) {
        runTnd(state_.cycle, until, synth);
        state_.cycle = until;
    }
}

void Apu::runTo(std::int64_t cycle, bool pulses, chips::BandLimitedSynth& synth) {
    while (state_.nextFrame < cycle) {
        runChannels(state_.nextFrame, true, synth);
        frameStep(synth);
    }
    runChannels(cycle, pulses, synth);
}

void Apu::run(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    runTo(cycle, true, synth);
}

void Apu::write(std::uint16_t address, std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth) {
    const int reg = address & 0x1F;
    // A write moves the level of its own group only ($4015 and $4017 reach both): the pulses need not run to a write
    // of the triangle's, the noise's or the DMC's registers, and the other group's level, which each run leaves at
    // what its channels put out, stays.
    const bool pulseGroup = reg <= 0x07 || reg >= 0x15;
    runTo(cycle, pulseGroup, synth);
    NesTriangle& t = state_.triangle;
    NesNoise& n = state_.noise;
    NesDmc& d = state_.dmc;
    switch (reg) {
        case 0x00:
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x06:
        case 0x07:
            state_.pulses[static_cast<std::size_t>(reg >> 2)].write(reg & 3, value);
            break;
        case 0x08:
            t.control = value >> 7;
            t.linearReload = value & 0x7F;
            break;
        case 0x0A:
            catchUpTriangle();  // the cycles so far, at the period they ran at
            t.period = static_cast<std::uint16_t>((t.period & 0x700) | value);
            break;
        case 0x0B:
            catchUpTriangle();
            t.period = static_cast<std::uint16_t>((t.period & 0xFF) | (value & 7) << 8);
            if (t.enabled != 0) {
                t.length = nesLength(value >> 3);
            }
            t.reloadFlag = 1;
            break;
        case 0x0C:
            n.envelope.write(value);
            break;
        case 0x0E:
            catchUpNoise();  // the cycles so far, at the period and in the mode they ran in
            n.mode = value >> 7;
            n.periodIndex = value & 15;
            break;
        case 0x0F:
            if (n.enabled != 0) {
                n.length = nesLength(value >> 3);
            }
            n.envelope.start = 1;
            break;
        case 0x10:
            catchUpDmc();
            d.irqEnabled = value >> 7;
            d.loop = (value >> 6) & 1;
            d.rateIndex = value & 15;
            if (d.irqEnabled == 0) {
                d.irq = 0;
            }
            break;
        case 0x11:
            d.level = value & 0x7F;
            break;
        case 0x12:
            d.sampleAddress = value;
            break;
        case 0x13:
            d.sampleLength = value;
            break;
        case 0x15: {
            catchUpDmc();  // a DMC that starts times its next fetch from its timer
            for (std::size_t i = 0; i < 2; ++i) {
                NesPulse& p = state_.pulses[i];
                p.enabled = (value >> i) & 1;
                if (p.enabled == 0) {
                    p.length = 0;
                }
            }
            t.enabled = (value >> 2) & 1;
            if (t.enabled == 0) {
                t.length = 0;
            }
            n.enabled = (value >> 3) & 1;
            if (n.enabled == 0) {
                n.length = 0;
            }
            d.irq = 0;
            if ((value & 0x10) == 0) {
                d.remaining = 0;
            } else if (d.remaining == 0) {
                restartDmc();
                fetchDmc();
            }
            break;
        }
        case 0x17:
            state_.fiveStep = value >> 7;
            state_.irqInhibit = (value >> 6) & 1;
            if (state_.irqInhibit != 0) {
                state_.frameIrq = 0;
            }
            state_.frameStep = 0;
            state_.nextFrame = cycle + FRAME_STEPS[time_.pal ? 1 : 0][0];
            if (state_.fiveStep != 0) {
                quarterFrame();
                halfFrame();
            }
            break;
        default:
            break;
    }
    if (pulseGroup) {
        updatePulses(cycle, synth);
    }
    if (reg >= 0x08) {
        updateTnd(cycle, synth);
    }
}

std::uint8_t Apu::readStatus(std::int64_t cycle, chips::BandLimitedSynth& synth) {
    // The pulses' length counters change only at the sequencer's steps and at writes, not in their runs.
    runTo(cycle, false, synth);
    std::uint8_t status = 0;
    status |= state_.pulses[0].length != 0 ? 0x01 : 0;
    status |= state_.pulses[1].length != 0 ? 0x02 : 0;
    status |= state_.triangle.length != 0 ? 0x04 : 0;
    status |= state_.noise.length != 0 ? 0x08 : 0;
    status |= state_.dmc.remaining != 0 ? 0x10 : 0;
    status |= state_.frameIrq != 0 ? 0x40 : 0;
    status |= state_.dmc.irq != 0 ? 0x80 : 0;
    state_.frameIrq = 0;
    return status;
}

}  // namespace orv::machines::nes
