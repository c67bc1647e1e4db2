#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"

namespace orv::machines::chips {
namespace {

constexpr double CORNER_HZ = 2000;
constexpr double MATCH_HZ = 3500;

// A sine of `hz` at amplitude 8000, its level changing every 16 clocks, given for 0.5 s as short steps to the
// low-passed lane or to the main one; the samples of its second half.
std::vector<std::int16_t> sine(std::int32_t rate, double hz, bool lowPassed) {
    BandLimitedSynth synth(rate);
    if (lowPassed) {
        synth.enableLowPassLane(CORNER_HZ, MATCH_HZ);
    }
    const std::int32_t count = rate / 200;
    std::vector<std::int16_t> out;
    std::int32_t level = 0;
    std::int64_t clock = 0;
    for (int block = 0; block < 100; ++block) {
        synth.begin(count);
        BandLimitedSynth::Steps steps = synth.steps();
        const std::int64_t end = synth.clockOfSample(synth.state().samples + count);
        for (; clock < end; clock += 16) {
            const double phase = 2 * std::numbers::pi * hz * static_cast<double>(clock) / BandLimitedSynth::CLOCK_HZ;
            const auto next = static_cast<std::int32_t>(std::lround(8000 * std::sin(phase)));
            if (lowPassed) {
                steps.addLowPassed(clock, next - level);
            } else {
                steps.addShort(clock, next - level);
            }
            level = next;
        }
        std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
        synth.finish(samples);
        if (block >= 50) {
            out.insert(out.end(), samples.begin(), samples.end());
        }
    }
    return out;
}

double rmsDb(const std::vector<std::int16_t>& samples) {
    double sum = 0;
    for (const std::int16_t s : samples) {
        sum += static_cast<double>(s) * s;
    }
    return 10 * std::log10(sum / static_cast<double>(samples.size()));
}

// The lane stands for an RC low-pass: a tone through it loses what the RC takes, 10 log10(1 + (f / corner)^2) dB,
// within 0.1 dB up to the frequency the lane matches, at the usual rates.
TEST(LowPassLaneTest, ATonePassingTheLaneLosesWhatTheRcLowPassTakes) {
    struct Case {
        std::int32_t rate;
        double hz;
    };
    for (const Case& c : {Case{48000, 437}, Case{48000, 2000}, Case{48000, 3500}, Case{32000, 1000}, Case{32000, 3500},
                          Case{96000, 2000}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, a tone of " << c.hz << " Hz");
        const double loss = rmsDb(sine(c.rate, c.hz, true)) - rmsDb(sine(c.rate, c.hz, false));
        EXPECT_NEAR(loss, -10 * std::log10(1 + std::pow(c.hz / CORNER_HZ, 2)), 0.1);
    }
}

// A step into the lane settles at exactly its height (the filter lands on its input), while the main lane's steps
// integrate as in a synthesis without the lane; with no step in the lane the samples are that synthesis's.
TEST(LowPassLaneTest, AStepSettlesAtItsHeightAndTheMainLaneIntegratesAsWithoutTheLane) {
    constexpr std::int32_t RATE = 48000;
    constexpr std::int32_t COUNT = 480;
    for (const std::int32_t height : {0, 1, 20001, -(1 << 25)}) {
        SCOPED_TRACE(height);
        BandLimitedSynth lane(RATE);
        lane.enableLowPassLane(CORNER_HZ, MATCH_HZ);
        BandLimitedSynth plain(RATE);
        for (int block = 0; block < 4; ++block) {
            std::vector<std::int16_t> a(COUNT);
            std::vector<std::int16_t> b(COUNT);
            lane.begin(COUNT);
            plain.begin(COUNT);
            const std::int64_t start = lane.clockOfSample(lane.state().samples);
            if (block == 0) {
                lane.steps().addLowPassed(start + 1000, height);
            }
            for (std::int64_t c = 0; c < 30000; c += 997) {
                const auto delta = static_cast<std::int32_t>(c % 7919) - 3000;
                lane.addDelta(start + c, delta);
                plain.addDelta(start + c, delta);
            }
            lane.finish(a);
            plain.finish(b);
            EXPECT_EQ(lane.state().level, plain.state().level);
            EXPECT_EQ(lane.state().tail, plain.state().tail);
            if (height == 0) {
                EXPECT_EQ(a, b);
            }
        }
        EXPECT_EQ(lane.state().laneLevel, std::int64_t{height} << 15);
        EXPECT_EQ(lane.state().laneFiltered, lane.state().laneLevel);
    }
}

}  // namespace
}  // namespace orv::machines::chips
