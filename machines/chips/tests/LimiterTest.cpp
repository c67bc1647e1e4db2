#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "machines/chips/BandLimitedSynth.hpp"
#include "machines/chips/StereoSides.hpp"

namespace orv::machines::chips {
namespace {

// The limiter's curve: a sample within -1 dBFS unchanged, one past it bent by the soft knee, and no input, however
// far past, at full scale.
TEST(LimiterTest, LeavesEverySampleWithinTheKneeAndBendsTheRestShortOfFullScale) {
    struct Case {
        std::int32_t in;
        std::int16_t out;
    };
    const std::vector<Case> cases{
        {0, 0},
        {1000, 1000},
        {-1000, -1000},
        {LIMIT_KNEE, LIMIT_KNEE},
        {-LIMIT_KNEE, -LIMIT_KNEE},
        {LIMIT_KNEE + 1, LIMIT_KNEE},         // the slope goes on at 1: the first step past the knee rounds down
        {LIMIT_KNEE + 100, LIMIT_KNEE + 97},  // 3,563 * 100 / 3,663
        {32767, 30985},                       // what used to be full scale
        {-32768, -30985},
        {63750, 32433},  // the AY's three channels at full amplitude
        {-63750, -32433},
        {std::numeric_limits<std::int32_t>::max(), 32766},
        {std::numeric_limits<std::int32_t>::min(), -32766},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(limitSample(c.in), c.out);
    }
    std::int16_t previous = limitSample(-(1 << 20) - 1);
    for (std::int32_t x = -(1 << 20); x <= 1 << 20; ++x) {
        const std::int16_t y = limitSample(x);
        if (x >= -LIMIT_KNEE && x <= LIMIT_KNEE) {
            ASSERT_EQ(y, x);
        }
        ASSERT_GT(y, -32768) << x;
        ASSERT_LT(y, 32767) << x;
        ASSERT_EQ(limitSample(-x), -y) << x;
        ASSERT_GE(y - previous, 0) << x;  // rising, never steeper than the identity
        ASSERT_LE(y - previous, 1) << x;
        previous = y;
    }
}

// The synthesis's output and both sides' go through the limiter: the largest step a chip gives, on the centre alone
// or on the centre and a side, never reaches full scale; a step within the knee comes out as it did.
TEST(LimiterTest, TheSynthesisAndTheStereoSidesNeverReachFullScale) {
    constexpr std::int32_t RATE = 48000;
    for (const std::int32_t height : {20000, 1 << 25, -(1 << 25)}) {
        SCOPED_TRACE(height);
        BandLimitedSynth centre(RATE);
        StereoSides sides(RATE);
        std::vector<std::int16_t> left(480);
        std::vector<std::int16_t> right(480);
        centre.begin(480);
        sides.begin(480);
        centre.addDelta(1000, height);
        sides.side(StereoSides::LEFT).addDelta(1000, height);
        centre.finish(left);
        const std::vector<std::int16_t> centreOnly = left;
        sides.finish(left, right);
        for (const std::vector<std::int16_t>& out : {centreOnly, left, right}) {
            const auto [low, high] = std::minmax_element(out.begin(), out.end());
            EXPECT_GT(*low, -32768);
            EXPECT_LT(*high, 32767);
        }
        if (height == 20000) {
            EXPECT_EQ(*std::max_element(right.begin(), right.end()),
                      *std::max_element(centreOnly.begin(), centreOnly.end()));
            EXPECT_GT(*std::max_element(centreOnly.begin(), centreOnly.end()), 19000) << "a step within the knee";
        }
    }
}

// At an output level above unity a large step's product passes 32 bits: it is still taken whole, bent by the
// limiter on the step's side of zero, short of full scale; a small one comes out at the level as the rounding says.
TEST(LimiterTest, AStepAtAHighOutputLevelIsBentOnItsOwnSide) {
    constexpr std::int32_t RATE = 48000;
    struct Case {
        std::int32_t height;
        std::int32_t level;
    };
    for (const Case c : {Case{1 << 25, 3 * GAIN_UNITY}, Case{-(1 << 25), 3 * GAIN_UNITY},
                         Case{1 << 22, 40 * GAIN_UNITY}, Case{-(1 << 24), 2 * GAIN_UNITY + 1}}) {
        SCOPED_TRACE(c.height);
        BandLimitedSynth synth(RATE, 0, c.level);
        std::vector<std::int16_t> out(480);
        synth.begin(480);
        synth.addDelta(1000, c.height);
        synth.finish(out);
        const auto [low, high] = std::minmax_element(out.begin(), out.end());
        EXPECT_GT(*low, -32768);
        EXPECT_LT(*high, 32767);
        if (c.height > 0) {
            EXPECT_GT(out.back(), LIMIT_KNEE);
        } else {
            EXPECT_LT(out.back(), -LIMIT_KNEE);
        }
    }
    // Within the knee: the samples at the level are the unity samples times the level, to the nearest.
    BandLimitedSynth unity(RATE);
    BandLimitedSynth doubled(RATE, 0, 2 * GAIN_UNITY);
    std::vector<std::int16_t> once(480);
    std::vector<std::int16_t> twice(480);
    for (BandLimitedSynth* synth : {&unity, &doubled}) {
        synth->begin(480);
        synth->addDelta(1000, 9000);
        synth->addDelta(20000, -15000);
    }
    unity.finish(once);
    doubled.finish(twice);
    for (std::size_t i = 0; i < once.size(); ++i) {
        ASSERT_EQ(twice[i], 2 * once[i]) << i;
    }
}

}  // namespace
}  // namespace orv::machines::chips
