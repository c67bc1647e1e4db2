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

// A canvas keyed by what it draws: made again with an equal key it damages nothing; a new key, or a move of the
// canvas, damages its old and new places. Whatever was damaged, the picture equals one drawn whole.
TEST(CanvasComposableTest, aKeyedCanvasDamagesNothingWhileItsKeyAndPlaceStay) {
    struct Step {
        const char* name;
        Color color;
        int gap;  // dp before the canvas
        unit::IntRect damage;
    };
    const std::vector<Step> steps = {
        {"the same colour, the same place", Color::RED, 4, {}},
        {"another colour", Color::GREEN, 4, {8, 0, 10, 2}},
        {"moved right", Color::GREEN, 6, {8, 0, 12, 2}},
    };
    auto content = [](const runtime::MutableState<Step>& step) {
        return [step] {
            layout::Row(Modifier().size(14_dp, 4_dp), {}, [&] {
                layout::Box(Modifier().size(4_dp).background(Color::BLUE));
                const Step now = step.value();
                layout::Spacer(Modifier().width(unit::Dp{static_cast<float>(now.gap)}));
                Canvas(Modifier().size(2_dp), runtime::AnyKey::of(now.color),
                       [color = now.color](layout::DrawScope& scope) { scope.drawRect(color); });
            });
        };
    };
    ComposeTester tester({.width = 14, .height = 4, .background = Color::WHITE});
    runtime::MutableState<Step> step(Step{"first", Color::RED, 4, {}});
    tester.setContent(content(step));
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        step.setValue(s);
        tester.waitForIdle();
        EXPECT_GE(tester.recompositionCount(), 1u);
        EXPECT_EQ(tester.scene().lastDamage(), s.damage);
        ComposeTester whole({.width = 14, .height = 4, .background = Color::WHITE});
        runtime::MutableState<Step> fresh(s);
        whole.setContent(content(fresh));
        EXPECT_EQ(
            test::asciiPicture(tester.captureToImage(), {{Color::RED, 'r'}, {Color::GREEN, 'g'}, {Color::BLUE, 'b'}}),
            test::asciiPicture(whole.captureToImage(), {{Color::RED, 'r'}, {Color::GREEN, 'g'}, {Color::BLUE, 'b'}}));
    }
}

}  // namespace
}  // namespace orv::ui::foundation
