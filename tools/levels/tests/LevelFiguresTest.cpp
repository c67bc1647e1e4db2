#include "tools/levels/LevelFigures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"

namespace orv::tools::levels {
namespace {

using machines::chips::LIMIT_KNEE;
using machines::chips::limitSample;

constexpr std::int32_t RATE = 48000;

// The limiter undone gives back every height it was given, to within the step its rounding leaves (which grows
// towards full scale, where the curve flattens).
TEST(LevelFiguresTest, UndoingTheLimiterGivesBackTheHeightBeforeIt) {
    for (std::int32_t x = -120000; x <= 120000; x += 7) {
        const std::int32_t back = beforeLimiter(limitSample(x));
        const std::int64_t over = std::abs(x) - LIMIT_KNEE;
        const double room = 32767.0 - LIMIT_KNEE;
        // Where one output step covers (over + room)^2 / room inputs.
        const double step = over <= 1 ? 1.0 : (over + room) * (over + room) / room;
        ASSERT_LE(std::abs(back - x), step) << x;
        ASSERT_EQ(back < 0, x < 0) << x;
    }
}

// A sine through the limiter, stereo, in four seconds: the first two within the knee, the last two 6 dB past it.
// Nothing is bent in the first half; in the second the peaks are, every window is changed past -40 dB, and the
// peak before the limiter is the sine's.
TEST(LevelFiguresTest, ASineThatGoesPastTheKneeHalfwayIsCountedWhereItDoes) {
    std::vector<std::int16_t> out;
    const double quiet = LIMIT_KNEE * 0.99;
    const double loud = LIMIT_KNEE * 2.0;
    for (int i = 0; i < 4 * RATE; ++i) {
        const double amplitude = i < 2 * RATE ? quiet : loud;
        const auto x =
            static_cast<std::int32_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * 440 * i / RATE)));
        out.push_back(limitSample(x));
        out.push_back(limitSample(x));
    }
    const LevelFigures f = measureLevels(out, RATE);
    EXPECT_EQ(f.samples, 8 * RATE);
    EXPECT_EQ(f.windows, 40);
    EXPECT_EQ(f.changedWindows, 20);
    EXPECT_GT(f.worstWindowDb, -20.0);
    // Past the knee: |sin| > 1/2, two thirds of each period, in half the render.
    EXPECT_NEAR(f.bentPercent(), 100.0 * 2 / 3 / 2, 0.5);
    EXPECT_NEAR(f.peakDb, 20 * std::log10(loud / 32768), 0.2);
    EXPECT_LT(f.medianSecondDb, 0.0);
}

// Silence and a render within the knee: nothing bent, nothing changed, and the level of a known sine.
TEST(LevelFiguresTest, ARenderWithinTheKneeIsLeftAsItIs) {
    std::vector<std::int16_t> out;
    const double amplitude = 32768 * 0.1;  // -20 dBFS peak, -23 dBFS RMS
    for (int i = 0; i < 3 * RATE; ++i) {
        const auto x =
            static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * std::numbers::pi * 1000 * i / RATE)));
        out.push_back(x);
        out.push_back(x);
    }
    const LevelFigures f = measureLevels(out, RATE);
    EXPECT_EQ(f.bent, 0);
    EXPECT_EQ(f.changedWindows, 0);
    EXPECT_NEAR(f.medianSecondDb, -20 - 10 * std::log10(2.0), 0.1);
    EXPECT_NEAR(f.peakDb, -20.0, 0.01);
    EXPECT_EQ(measureLevels({}, RATE), LevelFigures{});
}

}  // namespace
}  // namespace orv::tools::levels
