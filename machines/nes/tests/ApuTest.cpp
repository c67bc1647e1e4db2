#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/nes/Apu.hpp"

namespace orv::machines::nes {
namespace {

class NoMemory final : public DmcMemory {
  public:
    std::uint8_t read(std::uint16_t /*address*/) override { return 0; }
};

// An APU just reset, with a DMC that reads zeros, and the synth that takes its steps, one 48 kHz block long.
class ApuTest : public ::testing::Test {
  protected:
    ApuTest() {
        apu.setTime({});
        apu.setScale(60000);
        apu.reset();
        synth.begin(48000);
    }

    NoMemory memory;
    Apu apu{memory};
    chips::BandLimitedSynth synth{48000};
};

// A DMC that plays nothing still counts: its timer reloads at each expiry and each expiry takes a bit of its 8.
// Run over spans of every size (the longer ones jump), with the rate changed between them (the running count keeps
// its length, the next takes the new period), it holds the same counts as a count of every cycle.
TEST_F(ApuTest, ASilentDmcsTimerAndBitCounterCountAsEveryCycleWould) {
    struct Model {
        std::int32_t timer = 428;
        int bits = 8;
        std::int32_t period = 428;
        void run(std::int64_t cycles) {
            for (std::int64_t c = 0; c < cycles; ++c) {
                if (--timer == 0) {
                    timer = period;
                    bits = bits == 1 ? 8 : bits - 1;
                }
            }
        }
    };
    struct Span {
        std::int64_t cycles;
        int rate;  // $4010 after the span (-1: none)
        std::int32_t period;
    };
    const std::vector<Span> spans{{1, -1, 0},       {2, -1, 0},       {7, -1, 0},      {53, 15, 54},
                                  {428, -1, 0},     {429, -1, 0},     {1000, 9, 160},  {3421, -1, 0},
                                  {100000, 0, 428}, {250000, 15, 54}, {777777, -1, 0}, {1, -1, 0}};
    Model model;
    std::int64_t cycle = 0;
    for (const Span& span : spans) {
        cycle += span.cycles;
        apu.run(cycle, synth);
        model.run(span.cycles);
        if (span.rate >= 0) {
            apu.write(0x4010, static_cast<std::uint8_t>(span.rate), cycle, synth);
            model.period = span.period;
        }
        SCOPED_TRACE(cycle);
        const NesDmc& dmc = apu.state().dmc;
        EXPECT_EQ(dmc.silence, 1);
        EXPECT_EQ(dmc.timer, model.timer);
        EXPECT_EQ(dmc.bitsLeft, model.bits);
    }
    std::vector<std::int16_t> out(48000);
    synth.finish(out);
}

// The spans of the running tests below: of every size (the longer ones jump), each with what to write after it.
struct Span {
    std::int64_t cycles;
    std::uint16_t address;  // 0: no write
    std::uint8_t value;
};

// A noise nobody hears still shifts: its timer reloads at each expiry and each expiry shifts its register, in either
// mode. Run over spans of every size, with the mode and the period changed between them (the running count keeps its
// length, the next takes the new period), it holds the same register and timer as a count of every cycle.
TEST_F(ApuTest, ASilentNoiseShiftsAsEveryCycleWouldInBothModes) {
    struct Model {
        std::int32_t timer = 4;
        std::int32_t period = 4;
        int tap = 1;
        std::uint16_t shift = 1;
        void run(std::int64_t cycles) {
            for (std::int64_t c = 0; c < cycles; ++c) {
                if (--timer == 0) {
                    timer = period;
                    shift = static_cast<std::uint16_t>((shift >> 1) | (((shift ^ (shift >> tap)) & 1) << 14));
                }
            }
        }
    };
    // $400E: the mode in bit 7, the period's index below (4, 64 and 4068 cycles on NTSC).
    const std::vector<Span> spans{{1, 0x400E, 0x80},
                                  {2, 0, 0},
                                  {7, 0, 0},
                                  {53, 0x400E, 0x84},
                                  {428, 0, 0},
                                  {429, 0x400E, 0x04},
                                  {1000, 0, 0},
                                  {3421, 0x400E, 0x80},
                                  {100000, 0x400E, 0x8F},
                                  {250000, 0x400E, 0x00},
                                  {777777, 0x400E, 0x80},
                                  {1, 0, 0}};
    apu.write(0x400C, 0x30, 0, synth);  // constant volume 0
    Model model;
    std::int64_t cycle = 0;
    for (const Span& span : spans) {
        cycle += span.cycles;
        apu.run(cycle, synth);
        model.run(span.cycles);
        SCOPED_TRACE(cycle);
        EXPECT_EQ(apu.state().noise.shift, model.shift);
        EXPECT_EQ(apu.state().noise.timer, model.timer);
        if (span.address != 0) {
            apu.write(span.address, span.value, cycle, synth);
            model.tap = (span.value & 0x80) != 0 ? 6 : 1;
            const int index = span.value & 15;
            model.period = index == 0 ? 4 : index == 4 ? 64 : 4068;
        }
    }
    std::vector<std::int16_t> out(48000);
    synth.finish(out);
}

// A pulse that plays runs from one change of its level to the next: between its runs its sequence's step and its
// timer are those of a count of every cycle, with its period changed between the spans (the running count keeps its
// length: 1,023 cycles left when $1FF becomes $100), and its level changes where the count's would.
TEST_F(ApuTest, APlayingPulsesStepAndTimerMoveAsEveryCycleWould) {
    struct Model {
        std::int32_t timer = 2;
        std::int32_t period = 2 * (0x100 + 1);
        unsigned step = 0;
        void run(std::int64_t cycles) {
            for (std::int64_t c = 0; c < cycles; ++c) {
                if (--timer == 0) {
                    timer = period;
                    step = (step + 1) & 7;
                }
            }
        }
    };
    // $4002: the period's low byte (the high byte stays 1).
    const std::vector<Span> spans{{1, 0, 0},
                                  {2, 0, 0},
                                  {7, 0x4002, 0x40},
                                  {53, 0, 0},
                                  {512, 0x4002, 0xFF},
                                  {513, 0, 0},
                                  {71, 0x4002, 0x00},
                                  {1, 0, 0},
                                  {2, 0, 0},
                                  {5, 0, 0},
                                  {1000, 0, 0},
                                  {3421, 0, 0},
                                  {100000, 0x4002, 0x10},
                                  {250000, 0x4002, 0x80},
                                  {777777, 0, 0},
                                  {1, 0, 0}};
    apu.write(0x4015, 0x01, 0, synth);
    apu.write(0x4000, 0xBF, 0, synth);  // duty 50 % (steps 1 to 4 high), the length held, constant volume 15
    apu.write(0x4002, 0x00, 0, synth);
    apu.write(0x4003, 0x01, 0, synth);  // period $100
    Model model;
    std::int64_t cycle = 0;
    for (const Span& span : spans) {
        cycle += span.cycles;
        apu.run(cycle, synth);
        model.run(span.cycles);
        SCOPED_TRACE(cycle);
        const NesPulse& pulse = apu.state().pulses[0];
        EXPECT_EQ(pulse.step, model.step);
        EXPECT_EQ(pulse.timer, model.timer);
        EXPECT_EQ(apu.state().pulseOutput, apu.pulseLevel(static_cast<int>((0x1E >> model.step) & 1) * 15));
        if (span.address != 0) {
            apu.write(span.address, span.value, cycle, synth);
            model.period = 2 * (0x100 + span.value + 1);
        }
    }
    std::vector<std::int16_t> out(48000);
    synth.finish(out);
}

// A silent triangle, noise and DMC fall behind and catch up when looked at: with their periods (and the noise's mode)
// changed between spans and the state taken only at the end, each holds what a count of every cycle at the period of
// its time gives.
TEST_F(ApuTest, SilentChannelsCountEachSpanAtThePeriodItRanAt) {
    struct Timer {
        std::int32_t timer;
        std::int32_t period;
        std::int64_t expiries = 0;
        void run(std::int64_t cycles) {
            for (std::int64_t c = 0; c < cycles; ++c) {
                if (--timer == 0) {
                    timer = period;
                    ++expiries;
                }
            }
        }
    };
    // The triangle's low period byte, the noise's mode and period index (4 or 4068 cycles, NTSC), the DMC's rate.
    const std::vector<Span> spans{{3, 0x400A, 0x10},      {7457, 0x400E, 0x8F},  {20000, 0x4010, 0x0F},
                                  {5, 0x400A, 0x7F},      {60000, 0x400E, 0x00}, {1000, 0x4010, 0x00},
                                  {100000, 0x400E, 0x80}, {33333, 0x400A, 0x02}, {1, 0, 0}};
    apu.write(0x400C, 0x30, 0, synth);  // the noise at constant volume 0
    Timer triangle{.timer = 1, .period = 1};
    Timer noise{.timer = 4, .period = 4};
    Timer dmc{.timer = 428, .period = 428};
    std::uint16_t shift = 1;
    int tap = 1;
    std::int64_t cycle = 0;
    for (const Span& span : spans) {
        cycle += span.cycles;
        apu.run(cycle, synth);
        triangle.run(span.cycles);
        const std::int64_t before = noise.expiries;
        noise.run(span.cycles);
        for (std::int64_t i = before; i < noise.expiries; ++i) {
            shift = static_cast<std::uint16_t>((shift >> 1) | (((shift ^ (shift >> tap)) & 1) << 14));
        }
        dmc.run(span.cycles);
        apu.write(span.address, span.value, cycle, synth);
        if (span.address == 0x400A) {
            triangle.period = span.value + 1;
        } else if (span.address == 0x400E) {
            tap = (span.value & 0x80) != 0 ? 6 : 1;
            noise.period = (span.value & 15) == 0 ? 4 : 4068;
        } else if (span.address == 0x4010) {
            dmc.period = span.value == 0 ? 428 : 54;
        }
    }
    const ApuState& state = apu.state();
    EXPECT_EQ(state.triangle.timer, triangle.timer);
    EXPECT_EQ(state.triangle.step, 0);
    EXPECT_EQ(state.noise.timer, noise.timer);
    EXPECT_EQ(state.noise.shift, shift);
    EXPECT_EQ(state.dmc.timer, dmc.timer);
    EXPECT_EQ(state.dmc.bitsLeft, 1 + (7 - dmc.expiries % 8 + 8) % 8);
    std::vector<std::int16_t> out(48000);
    synth.finish(out);
}

// The pulses do not run to a write of the other group's registers or a status read, and catch up later: a pair of
// playing pulses, given such writes (to registers that hold nothing) and reads between their own period writes,
// gives the same samples and ends in the same state as without them.
TEST(ApuPulsesTest, WritesOfTheOtherGroupAndStatusReadsChangeNoSample) {
    struct Rig {
        NoMemory memory;
        Apu apu{memory};
        chips::BandLimitedSynth synth{48000};
    };
    Rig plain;
    Rig busy;
    for (Rig* rig : {&plain, &busy}) {
        rig->apu.setTime({});
        rig->apu.setScale(60000);
        rig->apu.reset();
        rig->synth.begin(4800);
        rig->apu.write(0x4015, 0x03, 0, rig->synth);
        rig->apu.write(0x4000, 0xA0, 0, rig->synth);  // looping decays, so that the sequencer's steps move the levels
        rig->apu.write(0x4004, 0x61, 0, rig->synth);
        rig->apu.write(0x4003, 0x01, 0, rig->synth);
        rig->apu.write(0x4007, 0x00, 0, rig->synth);
    }
    std::int64_t cycle = 0;
    for (int i = 0; i < 60; ++i) {
        const std::int64_t gap = 1000 + (i * 379) % 3000;
        const auto period = static_cast<std::uint8_t>(0x40 + i * 13);
        plain.apu.write(0x4002, period, cycle, plain.synth);
        busy.apu.write(0x4002, period, cycle, busy.synth);
        busy.apu.write(i % 2 == 0 ? 0x4009 : 0x400D, 0x00, cycle + gap / 3, busy.synth);
        busy.apu.readStatus(cycle + gap - 2, busy.synth);
        busy.apu.write(0x4009, 0x00, cycle + gap - 1, busy.synth);
        cycle += gap;
    }
    const std::int64_t end = 4800 * 1789773LL / 48000;
    std::vector<std::int16_t> plainOut(4800);
    std::vector<std::int16_t> busyOut(4800);
    plain.apu.run(end, plain.synth);
    busy.apu.run(end, busy.synth);
    plain.synth.finish(plainOut);
    busy.synth.finish(busyOut);
    EXPECT_EQ(busyOut, plainOut);
    EXPECT_TRUE(busy.apu.state() == plain.apu.state());
    EXPECT_NE(*std::max_element(plainOut.begin(), plainOut.end()), 0) << "the pulses played";
}

// The triangle steps the same whether it plays alone (the noise unheard and the DMC idle, a loop of its own) or
// beside a heard noise (the group's loop), on either console's clock: over spans of every size, with the period
// changed between them, both hold the same step and timer, and each group's level is the mixer's for its channels.
TEST(ApuTriangleTest, StepsTheSameAloneAsBesideAHeardNoise) {
    struct Rig {
        NoMemory memory;
        Apu apu{memory};
        chips::BandLimitedSynth synth{48000};
    };
    // $400A: the period's low byte (the high byte stays 0).
    const std::vector<Span> spans{{1, 0, 0},
                                  {2, 0, 0},
                                  {7, 0, 0},
                                  {7457, 0x400A, 0x40},
                                  {53, 0, 0},
                                  {512, 0x400A, 0xFF},
                                  {513, 0, 0},
                                  {71, 0x400A, 0x02},
                                  {5, 0, 0},
                                  {1000, 0x400A, 0x07},
                                  {3421, 0, 0},
                                  {100000, 0x400A, 0x10},
                                  {250000, 0x400A, 0x80},
                                  {777777, 0, 0},
                                  {1, 0, 0}};
    for (const bool pal : {false, true}) {
        SCOPED_TRACE(pal ? "PAL" : "NTSC");
        Rig alone;
        Rig beside;
        for (Rig* rig : {&alone, &beside}) {
            rig->apu.setTime({.pal = pal});
            rig->apu.setScale(60000);
            rig->apu.reset();
            rig->synth.begin(48000);
            rig->apu.write(0x4015, rig == &beside ? 0x0C : 0x04, 0, rig->synth);
            rig->apu.write(0x4008, 0xFF, 0, rig->synth);  // the linear counter held at 127
            rig->apu.write(0x400A, 0x20, 0, rig->synth);
            rig->apu.write(0x400B, 0x00, 0, rig->synth);
        }
        beside.apu.write(0x400C, 0x3F, 0, beside.synth);  // the noise at constant volume 15, its length held
        beside.apu.write(0x400E, 0x02, 0, beside.synth);
        beside.apu.write(0x400F, 0x00, 0, beside.synth);
        std::int64_t cycle = 0;
        for (const Span& span : spans) {
            cycle += span.cycles;
            SCOPED_TRACE(cycle);
            for (Rig* rig : {&alone, &beside}) {
                rig->apu.run(cycle, rig->synth);
                const ApuState& state = rig->apu.state();
                const int step = state.triangle.step;
                const int noise = rig == &beside && (state.noise.shift & 1) == 0 ? 15 : 0;
                EXPECT_EQ(state.tndOutput, rig->apu.tndLevel(step < 16 ? 15 - step : step - 16, noise, 0));
                if (span.address != 0) {
                    rig->apu.write(span.address, span.value, cycle, rig->synth);
                }
            }
            EXPECT_EQ(alone.apu.state().triangle.step, beside.apu.state().triangle.step);
            EXPECT_EQ(alone.apu.state().triangle.timer, beside.apu.state().triangle.timer);
        }
        EXPECT_NE(alone.apu.state().triangle.step, 0) << "the triangle moved";
        for (Rig* rig : {&alone, &beside}) {
            std::vector<std::int16_t> out(48000);
            rig->synth.finish(out);
        }
    }
}

}  // namespace
}  // namespace orv::machines::nes
