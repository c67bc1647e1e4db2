#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/nes/NesTime.hpp"

namespace orv::machines::nes {

// The 64 KiB address space as the DMC's sample fetches read it.
class DmcMemory {
  public:
    virtual ~DmcMemory() = default;
    virtual std::uint8_t read(std::uint16_t address) = 0;
};

// The volume envelope of a pulse or the noise: a decay from 15, or the constant volume.
struct NesEnvelope {
    std::uint8_t start = 0;
    std::uint8_t divider = 0;
    std::uint8_t decay = 0;
    std::uint8_t loop = 0;  // also the length counter's halt
    std::uint8_t constant = 0;
    std::uint8_t volume = 0;  // the register's low four bits: the constant volume or the decay's period
    void clock();
    std::uint8_t output() const { return constant != 0 ? volume : decay; }
    void write(std::uint8_t value);
    bool operator==(const NesEnvelope&) const = default;
};

// A pulse channel: the 2A03's two, and the MMC5's, which have no sweep. A plain record.
struct NesPulse {
    NesEnvelope envelope;
    std::uint8_t duty = 0;
    std::uint8_t step = 0;  // 0..7 in the duty sequence
    std::uint8_t length = 0;
    std::uint8_t enabled = 0;
    std::uint8_t sweepEnabled = 0;
    std::uint8_t sweepPeriod = 0;
    std::uint8_t sweepNegate = 0;
    std::uint8_t sweepShift = 0;
    std::uint8_t sweepDivider = 0;
    std::uint8_t sweepReload = 0;
    std::uint8_t onesComplement = 0;  // pulse 1's negation subtracts one more
    std::uint8_t reserved = 0;
    std::uint16_t period = 0;  // the 11-bit timer period
    std::int32_t timer = 2;    // CPU cycles to the next step of the sequence
    bool operator==(const NesPulse&) const = default;

    // The 0..15 the channel puts out now; `sweeps`: the sweep unit's muting applies (the 2A03's pulses).
    std::uint8_t output(bool sweeps) const;
    std::int32_t cycles() const { return 2 * (period + 1); }
    // Registers 0..3 of the channel.
    void write(int reg, std::uint8_t value);
    void clockLength();
    void clockSweep();
    // Moves the sequence on by `count` CPU cycles at once (a channel nobody hears).
    void skip(std::int64_t count);
    std::int32_t sweepTarget() const;
};

struct NesTriangle {
    std::uint8_t step = 0;  // 0..31
    std::uint8_t length = 0;
    std::uint8_t linear = 0;
    std::uint8_t linearReload = 0;
    std::uint8_t control = 0;  // also the length counter's halt
    std::uint8_t reloadFlag = 0;
    std::uint8_t enabled = 0;
    std::uint8_t reserved = 0;
    std::uint16_t period = 0;
    std::uint16_t reserved2 = 0;
    std::int32_t timer = 1;
    bool operator==(const NesTriangle&) const = default;
};

struct NesNoise {
    NesEnvelope envelope;
    std::uint8_t mode = 0;  // 1: the short, 93-step sequence
    std::uint8_t periodIndex = 0;
    std::uint8_t length = 0;
    std::uint8_t enabled = 0;
    std::uint16_t shift = 1;  // the 15-bit shift register
    std::uint16_t reserved = 0;
    std::int32_t timer = 4;
    bool operator==(const NesNoise&) const = default;
};

struct NesDmc {
    std::uint8_t irqEnabled = 0;
    std::uint8_t loop = 0;
    std::uint8_t rateIndex = 0;
    std::uint8_t level = 0;  // 0..127
    std::uint8_t sampleAddress = 0;
    std::uint8_t sampleLength = 0;
    std::uint8_t buffer = 0;
    std::uint8_t bufferFull = 0;
    std::uint8_t shift = 0;
    std::uint8_t bitsLeft = 8;
    std::uint8_t silence = 1;
    std::uint8_t irq = 0;
    std::uint16_t address = 0xC000;
    std::uint16_t remaining = 0;
    std::int32_t timer = 428;
    bool operator==(const NesDmc&) const = default;
};

// Everything the APU holds. A plain record.
struct ApuState {
    std::array<NesPulse, 2> pulses{};
    NesTriangle triangle{};
    NesNoise noise{};
    NesDmc dmc{};
    std::uint8_t fiveStep = 0;
    std::uint8_t irqInhibit = 0;
    std::uint8_t frameIrq = 0;
    std::uint8_t frameStep = 0;    // the frame sequencer's next step
    std::int32_t pulseOutput = 0;  // the levels last given to the synthesis
    std::int32_t tndOutput = 0;
    std::int64_t cycle = 0;       // CPU cycles run since the reset (by the sequencer, the triangle, noise and DMC)
    std::int64_t pulseCycle = 0;  // the pulses' own, behind `cycle` while only the other group's registers are written
    std::int64_t nextFrame = 0;   // the cycle of the frame sequencer's next step
    bool operator==(const ApuState&) const = default;
};
static_assert(std::is_trivially_copyable_v<ApuState>);

// The 2A03's audio: two pulses with envelope and sweep, the triangle with its linear counter, the noise, the delta
// modulation channel reading its samples from memory (and raising its interrupt), the frame sequencer in its 4- and
// 5-step modes with its interrupt, and the non-linear mixer of the two groups (pulses; triangle, noise and DMC) from
// the formulas measured on the console, each group's changes given to the synthesis at their cycle. Periods and the
// sequencer's steps are the NTSC 2A03's or the PAL 2A07's. A triangle at a period below 2 (ultrasonic) holds its level.
// Thread affinity: one thread at a time; takes no lock.
class Apu {
  public:
    // `memory`: where the DMC reads its samples (the machine's bus, which it must outlive).
    explicit Apu(DmcMemory& memory) : memory_(memory) {}

    void setTime(NesTime time) { time_ = time; }
    // The APU's share of the mix: synthesis units of the mixer's full scale (1.0); a setting of the machine.
    void setScale(std::int32_t fullScale);

    // Power-up: silent, every register zero, the sequencer at its start, time at cycle 0.
    void reset();
    // Runs until `cycle` (exclusive), reporting output changes to `synth`.
    void run(std::int64_t cycle, chips::BandLimitedSynth& synth);
    // A write to $4000..$4017 at `cycle` (runs to it first).
    void write(std::uint16_t address, std::uint8_t value, std::int64_t cycle, chips::BandLimitedSynth& synth);
    // $4015 at `cycle`: the length counters, the DMC and both interrupts; clears the frame interrupt.
    std::uint8_t readStatus(std::int64_t cycle, chips::BandLimitedSynth& synth);
    // Whether the frame sequencer or the DMC holds the interrupt line low.
    bool irq() const { return state_.frameIrq != 0 || state_.dmc.irq != 0; }
    // Whether the line may go low before the next register access: an interrupt pending or enabled.
    bool irqPossible() const {
        return irq() || state_.dmc.irqEnabled != 0 || (state_.irqInhibit == 0 && state_.fiveStep == 0);
    }

    // The cycle of the DMC's next sample fetch, if no register changes before it (INT64_MAX: none). Each fetch
    // takes the bus from the CPU for a few cycles (the machine counts them).
    std::int64_t nextDmcFetch() const;

    // The whole state, every channel brought up to date (see Behind).
    ApuState& state() {
        catchUpTriangle();
        catchUpNoise();
        catchUpDmc();
        return state_;
    }

    // The mixer's level for the group outputs, in synthesis units (for the tests and the expansion levels).
    std::int32_t pulseLevel(int sum) const { return pulseTable_[static_cast<std::size_t>(sum)]; }
    std::int32_t tndLevel(int triangle, int noise, int dmc) const {
        return tndTable_[static_cast<std::size_t>(3 * triangle + 2 * noise + dmc)];
    }

  private:
    // Runs the frame sequencer and both groups to `cycle`, the pulses only if `pulses` (else only through the steps of
    // the sequencer on the way, which clock them: they catch up at the next run that takes them).
    void runTo(std::int64_t cycle, bool pulses, chips::BandLimitedSynth& synth);
    void runChannels(std::int64_t until, bool pulses, chips::BandLimitedSynth& synth);
    void runPulses(std::int64_t from, std::int64_t until, chips::BandLimitedSynth& synth);
    void runTnd(std::int64_t from, std::int64_t until, chips::BandLimitedSynth& synth);
    void runTriangle(std::int64_t from, std::int64_t until, chips::BandLimitedSynth& synth);
    void frameStep(chips::BandLimitedSynth& synth);
    void quarterFrame();
    void halfFrame();
    void stepDmc();
    void fetchDmc();
    void restartDmc();
    std::int32_t framePeriodOf(int step) const;
    void updatePulses(std::int64_t cycle, chips::BandLimitedSynth& synth);
    void updateTnd(std::int64_t cycle, chips::BandLimitedSynth& synth);
    // Each moves its channel on by the cycles it is behind (see Behind).
    void catchUpTriangle();
    void catchUpNoise();
    void catchUpDmc();

    DmcMemory& memory_;
    NesTime time_{};
    std::array<std::int32_t, 31> pulseTable_{};
    std::array<std::int32_t, 203> tndTable_{};
    ApuState state_{};
    // The cycles a channel whose runs change nothing (a triangle that does not step, a noise nobody hears, an idle
    // DMC) has not counted yet: its timer (and the noise's register, the DMC's bit count) moves on when it is next
    // looked at (the channel heard or moving again, one of its registers written, the state taken), not at every run,
    // which saves a division each (and for the noise, reads of two tables too big to stay in the cache).
    struct Behind {
        std::int64_t triangle = 0;
        std::int64_t noise = 0;
        std::int64_t dmc = 0;
    };
    Behind behind_{};
};

// The length counter's table, indexed by a length register's top five bits.
std::uint8_t nesLength(int index);

}  // namespace orv::machines::nes
