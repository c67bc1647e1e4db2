#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/graphics/ColorLerp.hpp"

namespace orv::ui::graphics {
namespace {

struct LerpCase {
    std::string name;
    Color start;
    Color stop;
    float t;
    Color expected;
    int tolerance;  // per channel
};

TEST(ColorLerpTest, interpolatesInOklabWithTheFractionClamped) {
    const std::vector<LerpCase> cases = {
        {"black to white is perceptual mid grey", Color::BLACK, Color::WHITE, 0.5f, Color(0xFF636363), 0},
        {"red to blue keeps its saturation", Color::RED, Color::BLUE, 0.5f, Color::rgba(140, 83, 162), 1},
        {"below zero gives the start", Color::RED, Color::BLUE, -1.f, Color::RED, 0},
        {"above one gives the end", Color::RED, Color::BLUE, 2.f, Color::BLUE, 0},
        {"zero and one are the ends exactly", Color(0x80123456), Color(0xFF654321), 0.f, Color(0x80123456), 0},
        {"one is the end exactly", Color(0x80123456), Color(0xFF654321), 1.f, Color(0xFF654321), 0},
        {"alpha moves linearly and rounds up at the half", Color(0x00FFFFFF), Color(0xFFFFFFFF), 0.5f,
         Color(0x80FFFFFF), 0},
        {"equal colours stay put", Color(0xFF336699), Color(0xFF336699), 0.3f, Color(0xFF336699), 0},
    };
    for (const auto& c : cases) {
        Color got = lerp(c.start, c.stop, c.t);
        EXPECT_EQ(got.alpha(), c.expected.alpha()) << c.name;
        EXPECT_LE(std::abs(got.red() - c.expected.red()), c.tolerance) << c.name;
        EXPECT_LE(std::abs(got.green() - c.expected.green()), c.tolerance) << c.name;
        EXPECT_LE(std::abs(got.blue() - c.expected.blue()), c.tolerance) << c.name;
    }
}

TEST(ColorLerpTest, stepsBetweenTwoColoursAreMonotoneInLightness) {
    // A gradient's bands must not flicker: from dark to light every step is at least as light as the last.
    int last = -1;
    for (int k = 0; k <= 10; ++k) {
        Color c = lerp(Color(0xFF202040), Color(0xFFE0E0F0), static_cast<float>(k) / 10.f);
        int sum = c.red() + c.green() + c.blue();
        EXPECT_GE(sum, last) << "step " << k;
        last = sum;
    }
}

}  // namespace
}  // namespace orv::ui::graphics
