#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/foundation/Canvas.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::foundation {
namespace {

using namespace unit::literals;
using graphics::Color;
using layout::Modifier;
using test::ComposeTester;

TEST(CanvasComposableTest, aSixByFourDpCanvasAtDensityTwoPaintsOnlyWhatItsDrawFillsInsideItsBounds) {
    ComposeTester tester({.width = 16, .height = 12, .density = {2, 1.f}});
    unit::IntSize drawSize;
    tester.setContent([&] {
        layout::Box(Modifier().padding(1_dp), [&] {
            Canvas(Modifier().size(6_dp, 4_dp), [&](layout::DrawScope& scope) {
                drawSize = scope.size();
                scope.drawRect(Color::RED, {0, 0, 3, 2});      // the top-left corner
                scope.drawRect(Color::BLUE, {10, 6, 14, 10});  // reaches past the bottom-right
                scope.drawRect(Color::GREEN, {-4, 3, 1, 4});   // reaches past the left
            });
        });
    });
    EXPECT_EQ(drawSize, (unit::IntSize{12, 8}));
    const std::string expected =
        "................\n"
        "................\n"
        "..rrr...........\n"
        "..rrr...........\n"
        "................\n"
        "..g.............\n"
        "................\n"
        "................\n"
        "............bb..\n"
        "............bb..\n"
        "................\n"
        "................\n";
    EXPECT_EQ(test::asciiPicture(tester.captureToImage(), {{Color::RED, 'r'}, {Color::BLUE, 'b'}, {Color::GREEN, 'g'}}),
              expected);
}

// A canvas made again by a recomposition (a new drawing function) repaints only its own area.
TEST(CanvasComposableTest, aRecomposedCanvasDamagesOnlyItsBounds) {
    ComposeTester tester({.width = 12, .height = 4, .background = Color::WHITE});
    runtime::MutableState<Color> color(Color::RED);
    tester.setContent([&] {
        layout::Row([&] {
            layout::Box(Modifier().size(4_dp).background(Color::BLUE));
            layout::Spacer(Modifier().width(4_dp));
            Color now = color.value();
            Canvas(Modifier().size(2_dp), [now](layout::DrawScope& scope) { scope.drawRect(now); });
        });
    });
    color.setValue(Color::GREEN);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{8, 0, 10, 2}));
    EXPECT_EQ(tester.captureToImage().pixel(9, 1), Color::GREEN);
    EXPECT_EQ(tester.captureToImage().pixel(0, 0), Color::BLUE);
}

}  // namespace
}  // namespace orv::ui::foundation
