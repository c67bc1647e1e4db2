#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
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

// A canvas drawn from a state that tells where a new value changes it is drawn again only there, at its place in
// the window (inside its own chain's padding), cut to its bounds; told that it may change anywhere, all of its node.
// The picture equals one drawn whole.
TEST(CanvasComposableTest, aCanvasThatTellsWhereANewValueChangesItIsDrawnAgainOnlyThere) {
    struct Step {
        const char* name;
        int column;                          // the one red column the canvas draws
        bool tells = true;                   // else it may change anywhere
        std::optional<unit::IntRect> cover;  // told instead of the columns between the old and the new one
        unit::IntRect damage;
    };
    // The canvas is 8 x 2 px at (2, 1): a 2 px padding to the left and 1 px above in its own modifier chain.
    const std::vector<Step> steps = {
        {"a column further", 3, true, std::nullopt, {4, 1, 6, 3}},
        {"a column back", 2, true, std::nullopt, {4, 1, 6, 3}},
        {"told past its right edge", 7, true, unit::IntRect{2, 0, 12, 2}, {4, 1, 10, 3}},
        {"told it may change anywhere: its node with the padding", 0, false, std::nullopt, {0, 0, 10, 3}},
    };
    const auto content = [](runtime::State<int> column, std::shared_ptr<int> drawn,
                            std::function<std::optional<unit::IntRect>(int, int)> told) {
        Canvas(
            Modifier().padding(2_dp, 1_dp, 0_dp, 0_dp).size(8_dp, 2_dp), runtime::AnyKey::of(column),
            [column, drawn](layout::DrawScope& scope) {
                *drawn = column.value();
                scope.drawRect(Color::RED, {*drawn, 0, *drawn + 1, 2});
            },
            [column, drawn, told](unit::IntSize) { return told(*drawn, column.peek()); });
    };
    ComposeTester tester({.width = 12, .height = 4, .background = Color::WHITE});
    runtime::MutableState<int> column(2);
    const Step* now = nullptr;
    const auto told = [&now](int was, int is) -> std::optional<unit::IntRect> {
        if (!now->tells)
            return std::nullopt;
        return now->cover.value_or(unit::IntRect{std::min(was, is), 0, std::max(was, is) + 1, 2});
    };
    tester.setContent([&] { content(column, std::make_shared<int>(0), told); });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        now = &step;
        column.setValue(step.column);
        tester.waitForIdle();
        EXPECT_EQ(tester.scene().lastDamage(), step.damage);
        ComposeTester whole({.width = 12, .height = 4, .background = Color::WHITE});
        runtime::MutableState<int> shown(step.column);
        whole.setContent([&] { content(shown, std::make_shared<int>(0), told); });
        EXPECT_EQ(test::asciiPicture(tester.captureToImage(), {{Color::RED, 'r'}}),
                  test::asciiPicture(whole.captureToImage(), {{Color::RED, 'r'}}));
    }
}

}  // namespace
}  // namespace orv::ui::foundation
