#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/Psg.hpp"
#include "machines/chips/Scc.hpp"
#include "machines/msx/MsxMusicMachine.hpp"
#include "shared/music/PcmAnalysis.hpp"

namespace orv::machines::chips {
namespace {

using namespace orv::machines::z80;
using namespace orv::machines::driver;
using namespace orv::machines::msx;

using shared::music::measurePcm;

constexpr std::int64_t CPU_HZ = MsxMusicMachine::CPU_HZ;
constexpr std::int32_t RATE = 48000;
constexpr std::int64_t TICKS_PER_SECOND = CPU_HZ / Psg::CLOCKS_PER_TICK;

// Runs `run(clock)` block by block for `seconds` and gives the samples.
std::vector<std::int16_t> render(BandLimitedSynth& synth, double seconds,
                                 const std::function<void(std::int64_t)>& run) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(seconds * RATE));
    for (std::size_t done = 0; done < out.size(); done += 1000) {
        const auto count = static_cast<std::int32_t>(std::min<std::size_t>(1000, out.size() - done));
        synth.begin(count);
        run(synth.clockOfSample(synth.state().samples + count));
        synth.finish(std::span(out).subspan(done, static_cast<std::size_t>(count)));
    }
    return out;
}

struct PsgRig {
    Psg psg;
    BandLimitedSynth synth{RATE};
    PsgRig() {
        psg.reset();
        synth.begin(RATE);  // room for the deltas of writes made before a render
    }
    void write(std::uint8_t reg, std::uint8_t value) {
        psg.selectRegister(reg);
        psg.writeData(value, 0, synth);
    }
    // Advances the counters by `ticks` tone ticks.
    void ticks(std::int64_t count) { psg.run(psg.state().nextTick + count * Psg::CLOCKS_PER_TICK, synth); }
};

TEST(PsgTest, ToneSoundsAtClockOverSixteenTimesThePeriod) {
    for (int period : {1, 2, 254, 1000, 4095}) {
        SCOPED_TRACE(period);
        PsgRig rig;
        rig.write(0, static_cast<std::uint8_t>(period));
        rig.write(1, static_cast<std::uint8_t>(period >> 8));
        rig.write(7, 0xBE);
        rig.write(8, 15);
        const double expectedHz = CPU_HZ / 2.0 / (16.0 * period);
        int flips = 0;
        std::uint8_t last = rig.psg.state().toneOutput[0];
        for (std::int64_t t = 0; t < TICKS_PER_SECOND; ++t) {
            rig.ticks(1);
            flips += rig.psg.state().toneOutput[0] != last ? 1 : 0;
            last = rig.psg.state().toneOutput[0];
        }
        EXPECT_NEAR(flips / 2.0, expectedHz, expectedHz * 0.002 + 1);
        if (expectedHz < RATE / 2.5) {
            PsgRig audible;
            audible.write(0, static_cast<std::uint8_t>(period));
            audible.write(1, static_cast<std::uint8_t>(period >> 8));
            audible.write(7, 0xBE);
            audible.write(8, 15);
            const auto pcm = render(audible.synth, 1.0, [&](std::int64_t c) { audible.psg.run(c, audible.synth); });
            EXPECT_NEAR(measurePcm(pcm, 1, RATE).dominantHz, expectedHz, expectedHz * 0.005);
        }
    }
}

TEST(PsgTest, AToneAboveHearingIsFilteredNotFoldedBack) {
    PsgRig rig;
    rig.write(0, 1);  // 111,860 Hz
    rig.write(7, 0xBE);
    rig.write(8, 15);
    const auto pcm = render(rig.synth, 0.5, [&](std::int64_t c) { rig.psg.run(c, rig.synth); });
    EXPECT_LT(measurePcm(std::span(pcm).subspan(RATE / 10), 1, RATE).rms, 0.01);
}

TEST(PsgTest, NoiseShiftsAtItsPeriodThroughAllOfItsSeventeenBitSequence) {
    for (int period : {0, 1, 16, 31}) {
        SCOPED_TRACE(period);
        PsgRig rig;
        rig.write(6, static_cast<std::uint8_t>(period));
        int shifts = 0;
        std::uint32_t last = rig.psg.state().noiseShift;
        for (std::int64_t t = 0; t < TICKS_PER_SECOND; ++t) {
            rig.ticks(1);
            shifts += rig.psg.state().noiseShift != last ? 1 : 0;
            last = rig.psg.state().noiseShift;
        }
        const double expected = static_cast<double>(TICKS_PER_SECOND) / 2 / std::max(period, 1);
        EXPECT_NEAR(shifts, expected, expected * 0.002 + 1);
    }
    PsgRig rig;
    rig.write(6, 1);
    const std::uint32_t start = rig.psg.state().noiseShift;
    int length = 0;
    do {
        rig.ticks(2);
        ++length;
    } while (rig.psg.state().noiseShift != start && length < 200000);
    EXPECT_EQ(length, (1 << 17) - 1);
}

TEST(PsgTest, CountersRunAheadInOneGoEndWhereTickingOneByOneEnds) {
    // Volumes 0 (nothing heard) let a run skip whole stretches, the noise's thousands of shifts among them (150,000
    // at noise period 1 over 300,000 ticks: more than its whole sequence); volume 15 makes it stop at every event.
    struct Case {
        int volume;
        int noisePeriod;
        int ticks;
    };
    for (const Case& c : std::vector<Case>{{0, 3, 100000}, {15, 3, 100000}, {0, 1, 300000}, {0, 31, 100000}}) {
        SCOPED_TRACE(testing::Message() << "volume " << c.volume << ", noise period " << c.noisePeriod);
        const std::vector<std::pair<int, int>> registers{
            {0, 7}, {2, 0x34}, {3, 1}, {5, 0x0F}, {6, c.noisePeriod}, {7, 0x30}, {11, 5}, {13, 0x0E}, {8, c.volume}};
        auto setUp = [&registers](PsgRig& rig) {
            for (const auto& [reg, value] : registers) {
                rig.write(static_cast<std::uint8_t>(reg), static_cast<std::uint8_t>(value));
            }
        };
        PsgRig stepped;
        PsgRig leaping;
        setUp(stepped);
        setUp(leaping);
        for (int i = 0; i < c.ticks; ++i) {
            stepped.ticks(1);
        }
        leaping.ticks(c.ticks - 1);
        leaping.ticks(1);
        EXPECT_EQ(leaping.psg.state(), stepped.psg.state());
    }
}

// The first three ramps of every envelope shape: '\' falls 15..0, '/' rises 0..15, '_' holds 0, '^' holds 15.
TEST(PsgTest, EveryEnvelopeShapeFollowsItsFirstThreePeriods) {
    const std::vector<std::string> shapes{"\\__",   "\\__", "\\__",  "\\__", "/__", "/__", "/__",  "/__",
                                          "\\\\\\", "\\__", "\\/\\", "\\^^", "///", "/^^", "/\\/", "/__"};
    for (int shape = 0; shape < 16; ++shape) {
        SCOPED_TRACE(shape);
        PsgRig rig;
        rig.write(11, 3);  // one step every 3 envelope ticks
        rig.write(12, 0);
        rig.write(13, static_cast<std::uint8_t>(shape));
        std::vector<int> levels;
        std::vector<int> expected;
        for (char ramp : shapes[static_cast<std::size_t>(shape)]) {
            for (int i = 0; i < 16; ++i) {
                expected.push_back(ramp == '\\' ? 15 - i : ramp == '/' ? i : ramp == '^' ? 15 : 0);
                levels.push_back(rig.psg.state().envelopeLevel);
                rig.ticks(6);
            }
        }
        EXPECT_EQ(levels, expected);
    }
}

TEST(PsgTest, TheVolumeTableRisesAboutThreeDecibelsAStep) {
    EXPECT_EQ(Psg::amplitude(0), 0);
    EXPECT_EQ(Psg::amplitude(15), Psg::FULL_SCALE);
    for (int v = 2; v < 16; ++v) {
        const double ratio = static_cast<double>(Psg::amplitude(v)) / Psg::amplitude(v - 1);
        EXPECT_GT(ratio, 1.3) << v;
        EXPECT_LT(ratio, 1.5) << v;
    }
    EXPECT_GT(Psg::amplitude(1), 0);
    // With tone and noise off a channel outputs its volume itself: how drivers play samples.
    PsgRig rig;
    rig.write(7, 0xFF);
    for (int v : {15, 7, 0, 12}) {
        rig.write(9, static_cast<std::uint8_t>(v));
        EXPECT_EQ(rig.psg.state().output, Psg::amplitude(v));
    }
}

TEST(PsgTest, RegistersReadBackMaskedToTheirWidth) {
    PsgRig rig;
    for (int reg = 0; reg < 14; ++reg) {
        rig.write(static_cast<std::uint8_t>(reg), 0xFF);
    }
    const std::vector<int> widths{0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF, 0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F};
    for (int reg = 0; reg < 14; ++reg) {
        rig.psg.selectRegister(static_cast<std::uint8_t>(reg));
        EXPECT_EQ(rig.psg.readData(), widths[static_cast<std::size_t>(reg)]) << reg;
    }
}

struct SccRig {
    Scc scc;
    BandLimitedSynth synth{RATE};
    SccRig() {
        scc.reset();
        synth.begin(RATE);
    }
    void scc1(std::uint8_t offset, std::uint8_t value) { scc.writeScc(offset, value, 0, synth); }
    void sccPlus(std::uint8_t offset, std::uint8_t value) { scc.writeSccPlus(offset, value, 0, synth); }
    shared::music::PcmMeasure measure() {
        const auto pcm = render(synth, 0.6, [&](std::int64_t c) { scc.run(c, synth); });
        return measurePcm(std::span(pcm).subspan(RATE / 10), 1, RATE);
    }
};

std::uint8_t sine(int i) {
    return static_cast<std::uint8_t>(std::lround(120 * std::sin(2 * 3.14159265358979 * i / 32)));
}

TEST(SccTest, AWrittenWavePlaysAtClockOverThirtyTwoTimesThePeriodPlusOne) {
    for (int period : {31, 253, 1000, 4095}) {
        SCOPED_TRACE(period);
        SccRig rig;
        for (int i = 0; i < 32; ++i) {
            rig.scc1(static_cast<std::uint8_t>(0x20 + i), sine(i));  // channel 2
        }
        rig.scc1(0x82, static_cast<std::uint8_t>(period));
        rig.scc1(0x83, static_cast<std::uint8_t>(period >> 8));
        rig.scc1(0x8B, 15);
        rig.scc1(0x8F, 0x02);
        const double expectedHz = CPU_HZ / (32.0 * (period + 1));
        const auto m = rig.measure();
        EXPECT_NEAR(m.dominantHz, expectedHz, expectedHz * 0.005);
        EXPECT_GT(m.rms, 0.05);
    }
}

TEST(SccTest, ChannelsFourAndFiveShareAWaveInSccModeAndNotInSccIMode) {
    struct Case {
        const char* name;
        bool plusWindow;      // waves written through the SCC-I window
        std::uint8_t enable;  // channel mask
        bool expectTone;
    };
    const std::vector<Case> cases{
        {"SCC: the fifth channel plays the fourth's wave", false, 0x10, true},
        {"SCC-I: the fifth channel has its own, silent wave", true, 0x10, false},
        {"SCC-I: the fourth channel plays its wave", true, 0x08, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SccRig rig;
        for (int i = 0; i < 32; ++i) {
            if (c.plusWindow) {
                rig.sccPlus(static_cast<std::uint8_t>(0x60 + i), sine(i));
            } else {
                rig.scc1(static_cast<std::uint8_t>(0x60 + i), sine(i));
            }
        }
        const std::uint8_t control = c.plusWindow ? 0xA0 : 0x80;
        auto write = [&](std::uint8_t offset, std::uint8_t value) {
            c.plusWindow ? rig.sccPlus(offset, value) : rig.scc1(offset, value);
        };
        write(static_cast<std::uint8_t>(control + 6), 200);  // channel 4: 556 Hz
        write(static_cast<std::uint8_t>(control + 8), 100);  // channel 5: 1107 Hz
        write(static_cast<std::uint8_t>(control + 0x0D), 15);
        write(static_cast<std::uint8_t>(control + 0x0E), 15);
        write(static_cast<std::uint8_t>(control + 0x0F), c.enable);
        const auto m = rig.measure();
        if (c.expectTone) {
            const double hz = CPU_HZ / (32.0 * ((c.enable == 0x10 ? 100 : 200) + 1));
            EXPECT_NEAR(m.dominantHz, hz, hz * 0.005);
        } else {
            EXPECT_LT(m.rms, 0.001);
        }
    }
}

// The deformation register's frequency bits: bit 0 alone counts the period's top 4 bits, bit 1 (with or
// without bit 0) its top 8.
TEST(SccTest, TheDeformationRegisterCountsTheTopFourOrEightBitsOfThePeriod) {
    struct Case {
        std::uint8_t deformation;
        int period;
        int counted;
    };
    for (const Case& c :
         std::vector<Case>{{0x00, 1000, 1000}, {0x02, 4095, 255}, {0x03, 2000, 125}, {0x01, 0xC00, 12}}) {
        SCOPED_TRACE(c.deformation);
        SccRig rig;
        rig.scc1(0xE0 + 7, c.deformation);  // any address of $98E0-$98FF
        for (int i = 0; i < 32; ++i) {
            rig.scc1(static_cast<std::uint8_t>(i), sine(i));
        }
        rig.scc1(0x80, static_cast<std::uint8_t>(c.period));
        rig.scc1(0x81, static_cast<std::uint8_t>(c.period >> 8));
        rig.scc1(0x8A, 15);
        rig.scc1(0x8F, 0x01);
        const double hz = CPU_HZ / (32.0 * (c.counted + 1));
        EXPECT_NEAR(rig.measure().dominantHz, hz, hz * 0.005);
    }
}

// Bit 5 of the deformation register starts a channel's wave from its first sample when its period is written:
// two channels in unison, one of them restarted half a wave later, cancel out; without bit 5 the same
// write changes nothing.
TEST(SccTest, TheDeformationRegisterRestartsAWaveWhenItsPeriodIsWritten) {
    constexpr int PERIOD = 255;                   // a step every 256 clocks
    constexpr std::int64_t HALF_WAVE = 16 * 256;  // 16 of the 32 samples
    constexpr std::int64_t REWRITE = 40 * 8192 + HALF_WAVE;
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart);
        SccRig rig;
        for (std::uint8_t wave : {0x00, 0x20}) {
            for (int i = 0; i < 32; ++i) {
                rig.scc1(static_cast<std::uint8_t>(wave + i), sine(i));
            }
        }
        rig.scc1(0xE0, 0x20);  // restart on, so that both start together at clock 0
        for (std::uint8_t at : {0x80, 0x82}) {
            rig.scc1(at, PERIOD);
            rig.scc1(static_cast<std::uint8_t>(at + 1), 0);
        }
        rig.scc1(0xE0, restart ? 0x20 : 0x00);
        rig.scc1(0x8A, 15);
        rig.scc1(0x8B, 15);
        rig.scc1(0x8F, 0x03);
        std::int64_t from = 0;
        const auto pcm = render(rig.synth, 0.6, [&](std::int64_t clock) {
            if (from <= REWRITE && REWRITE < clock) {
                rig.scc.run(REWRITE, rig.synth);
                rig.scc.writeScc(0x82, PERIOD, REWRITE, rig.synth);
            }
            rig.scc.run(clock, rig.synth);
            from = clock;
        });
        const double rms = measurePcm(std::span(pcm).subspan(RATE * 3 / 10), 1, RATE).rms;
        if (restart) {
            EXPECT_LT(rms, 0.002);
        } else {
            EXPECT_GT(rms, 0.1);
        }
    }
}

// A rotation in the deformation register makes the rotating waves read only: 01 every wave, 10 and 11 the
// shared fourth one (in SCC-I mode the fourth and the fifth).
TEST(SccTest, RotatingWavesCannotBeWritten) {
    struct Case {
        const char* name;
        bool plusWindow;
        std::uint8_t deformation;
        std::size_t channel;
        bool written;
    };
    const std::vector<Case> cases{
        {"no rotation", false, 0x00, 0, true},
        {"01: all waves", false, 0x40, 0, false},
        {"01: the shared wave too", false, 0x40, 3, false},
        {"10: the first wave stays writable", false, 0x80, 0, true},
        {"10: the shared wave", false, 0x80, 3, false},
        {"11: the shared wave", false, 0xC0, 3, false},
        {"SCC-I 10: the fifth wave", true, 0x80, 4, false},
        {"SCC-I 10: the third wave stays writable", true, 0x80, 2, true},
        {"SCC-I 01: the third wave", true, 0x40, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SccRig rig;
        auto write = [&](std::uint8_t offset, std::uint8_t value) {
            c.plusWindow ? rig.sccPlus(offset, value) : rig.scc1(offset, value);
        };
        write(c.plusWindow ? 0xC0 : 0xE0, c.deformation);
        for (int i = 0; i < 32; ++i) {
            write(static_cast<std::uint8_t>(32 * c.channel + static_cast<std::size_t>(i)), sine(i));
        }
        const std::uint8_t control = c.plusWindow ? 0xA0 : 0x80;
        write(static_cast<std::uint8_t>(control + 2 * c.channel), 200);
        write(static_cast<std::uint8_t>(control + 0x0A + c.channel), 15);
        write(static_cast<std::uint8_t>(control + 0x0F), static_cast<std::uint8_t>(1 << c.channel));
        const double rms = rig.measure().rms;
        if (c.written) {
            EXPECT_GT(rms, 0.05);
        } else {
            EXPECT_LT(rms, 0.001);
        }
    }
}

}  // namespace
}  // namespace orv::machines::chips
