#include <gtest/gtest.h>

#include <cmath>

#include "ui/unit/Geometry.hpp"
#include "ui/unit/Units.hpp"

namespace orv::ui::unit {
namespace {

using namespace literals;

TEST(DpTest, nanOrdersAboveEveryNumberAndEqualsItself) {
    Dp nan{NAN};
    EXPECT_TRUE(nan > 600_dp);
    EXPECT_TRUE(nan >= Dp{INFINITY});
    EXPECT_FALSE(nan < 600_dp);
    EXPECT_TRUE(nan == Dp{NAN});
    EXPECT_TRUE(600_dp < nan);
    EXPECT_TRUE(599.5_dp < 600_dp);
}

TEST(DensityTest, roundsHalvesUpAtEachScale) {
    struct Case {
        Dp dp;
        int density;
        float fontScale;
        int expectedDpPx;
        int expectedSpPx;
    };
    const Case cases[] = {
        {0.5_dp, 1, 1.f, 1, 1},  {1.5_dp, 1, 1.f, 2, 2}, {0.25_dp, 2, 1.f, 1, 1}, {0.75_dp, 2, 1.5f, 2, 2},
        {-0.5_dp, 1, 1.f, 0, 0}, {2_dp, 3, 1.f, 6, 6},   {1_dp, 3, 1.5f, 3, 5},   {Dp{NAN}, 2, 1.f, 0, 0},
    };
    for (const auto& c : cases) {
        Density d{c.density, c.fontScale};
        EXPECT_EQ(d.roundToPx(c.dp), c.expectedDpPx) << c.dp.value << " dp at " << c.density;
        EXPECT_EQ(d.roundToPx(Sp{c.dp.value}), c.expectedSpPx) << c.dp.value << " sp at " << c.density;
    }
}

TEST(ConstraintsTest, offsetNeverGoesNegativeAndKeepsInfinity) {
    Constraints c{10, 100, 0, Constraints::INFINITE};
    EXPECT_EQ(c.offset(20, 5), (Constraints{0, 80, 0, Constraints::INFINITE}));
    EXPECT_EQ(c.offset(-10, 0), (Constraints{20, 110, 0, Constraints::INFINITE}));
    EXPECT_EQ((Constraints{0, 50, 0, 50}).constrain(Constraints::fixed(20, 80)), Constraints::fixed(20, 80));
}

}  // namespace
}  // namespace orv::ui::unit
