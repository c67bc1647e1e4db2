#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "design/component/OrvelArtwork.hpp"
#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelProgressBar.hpp"
#include "design/component/OrvelTabs.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"

namespace orv::design::component {
namespace {

using testing::ComponentHost;
using ui::graphics::Color;
using ui::layout::Modifier;
using ui::unit::Dp;
using ui::unit::IntRect;

// What a screen shows between two recompositions: the pieces drawn from plain values.
struct Shown {
    int report = 0;  // read only to compose again
    Color tint = Color::RED;
    float progress = 0.25f;
    std::string emblem = "tidewake";
    bool operator==(const Shown&) const = default;
};

void Pieces(const Shown& shown) {
    ui::layout::Row(Modifier(), {}, [&] {
        OrvelPanel(Modifier().size(Dp{40}, Dp{40}).testTag("panel"), std::nullopt, [] {});
        OrvelIconButton(PixelIcons::Back(), "Back", [] {}, Modifier().testTag("button"), {.framed = true});
        PixelIconImage(PixelIcons::Plus(), std::nullopt, {.modifier = Modifier().testTag("icon"), .tint = shown.tint});
        OrvelArtwork(std::nullopt, Modifier().size(Dp{30}, Dp{30}).testTag("placeholder"));
        OrvelArtwork("emblem:" + shown.emblem, Modifier().size(Dp{30}, Dp{30}).testTag("emblem"));
        ui::layout::Box(Modifier().width(Dp{60}).testTag("bar"), [&] { OrvelProgressBar(shown.progress); });
    });
}

// Panels, framed buttons, icons, a placeholder picture, an emblem and a gauge composed again from the same values paint
// what they painted, so nothing is damaged; a changed value damages that piece alone. The picture drawn so equals one
// drawn whole.
TEST(RedrawTest, piecesComposedAgainFromTheSameValuesDamageNothing) {
    struct Step {
        const char* name;
        Shown shown;
        std::optional<std::string> damaged;  // the tag of the one piece drawn again
    };
    const std::vector<Step> steps = {
        {"the same values", {.report = 1}, std::nullopt},
        {"another tint", {.report = 2, .tint = Color::GREEN}, "icon"},
        {"further along", {.report = 3, .tint = Color::GREEN, .progress = 0.75f}, "bar"},
        {"another game's emblem",
         {.report = 4, .tint = Color::GREEN, .progress = 0.75f, .emblem = "lantern"},
         "emblem"},
    };
    ComponentHost host({.width = 320, .height = 60, .density = {1}});
    ui::runtime::MutableState<Shown> shown(Shown{});
    host.setContent([shown] { Pieces(shown.value()); });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const uint64_t before = host.tester.recompositionCount();
        shown.setValue(step.shown);
        host.tester.waitForIdle();
        EXPECT_GT(host.tester.recompositionCount(), before);
        const IntRect damage = host.tester.scene().lastDamage();
        if (!step.damaged) {
            EXPECT_TRUE(damage.isEmpty());
        } else {
            const IntRect piece = host.tester.onNodeWithTag(*step.damaged).boundsInRoot;
            EXPECT_FALSE(damage.isEmpty());
            EXPECT_EQ(damage.intersect(piece), damage);
        }
        ComponentHost whole({.width = 320, .height = 60, .density = {1}});
        whole.setContent([s = step.shown] { Pieces(s); });
        const auto drawn = host.tester.captureToImage(), expected = whole.tester.captureToImage();
        int wrong = 0;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 320; ++x)
                wrong += drawn.pixel(x, y) != expected.pixel(x, y);
        }
        EXPECT_EQ(wrong, 0);
    }
}

// Tab until the element tagged `tag` has the focus (a few stops at most).
void focus(ComponentHost& host, const std::string& tag) {
    for (int stop = 0; stop < 8 && !host.tester.onNodeWithTag(tag).config.focused.value_or(false); ++stop)
        host.tester.pressKey(ui::input::Key::TAB);
}

// The focus moving from one framed button to the next and another tab chosen damage those elements alone (their
// marks paint within them), and the picture drawn so equals one drawn whole.
TEST(RedrawTest, aFocusMoveAndAnotherTabDamageThoseElementsAlone) {
    const auto content = [](int tab) {
        ui::layout::Column(Modifier(), {}, [&] {
            OrvelTabs(
                {"One", "Two"}, tab, [](int) {}, Modifier().testTag("tabs"));
            ui::layout::Row(Modifier(), {}, [] {
                OrvelIconButton(PixelIcons::Back(), "Back", [] {}, Modifier().testTag("back"), {.framed = true});
                OrvelIconButton(PixelIcons::Plus(), "Add", [] {}, Modifier().testTag("add"), {.framed = true});
            });
        });
    };
    ComponentHost host({.width = 320, .height = 120, .density = {1}});
    ui::runtime::MutableState<int> tab(0);
    host.setContent([tab, content] { content(tab.value()); });
    const auto damagedWithin = [&host](std::vector<std::string> tags) {
        const IntRect damage = host.tester.scene().lastDamage();
        IntRect pieces;
        for (const std::string& tag : tags) {
            const IntRect piece = host.tester.onNodeWithTag(tag).boundsInRoot;
            pieces = pieces.isEmpty()
                         ? piece
                         : IntRect{std::min(pieces.left, piece.left), std::min(pieces.top, piece.top),
                                   std::max(pieces.right, piece.right), std::max(pieces.bottom, piece.bottom)};
        }
        EXPECT_FALSE(damage.isEmpty());
        EXPECT_EQ(damage.intersect(pieces), damage);
    };
    const auto drawnAsWhole = [&host, content](int shownTab, const char* focused) {
        ComponentHost whole({.width = 320, .height = 120, .density = {1}});
        whole.setContent([shownTab, content] { content(shownTab); });
        focus(whole, focused);
        const auto drawn = host.tester.captureToImage(), expected = whole.tester.captureToImage();
        EXPECT_TRUE(
            std::equal(drawn.rgba().begin(), drawn.rgba().end(), expected.rgba().begin(), expected.rgba().end()));
    };
    focus(host, "back");
    ASSERT_EQ(host.tester.onNodeWithTag("back").config.focused, true);
    host.tester.pressKey(ui::input::Key::TAB);
    host.tester.waitForIdle();
    ASSERT_EQ(host.tester.onNodeWithTag("add").config.focused, true);
    damagedWithin({"back", "add"});
    drawnAsWhole(0, "add");
    tab.setValue(1);
    host.tester.waitForIdle();
    damagedWithin({"tabs"});
    drawnAsWhole(1, "add");
}

// A gauge showing a state draws again only the columns between its fill's old end and its new one: a step of a pixel
// damages one column of the fill's rows, a value that stays on the pixel damages nothing, and a wider bar all of it.
// The picture drawn so equals one drawn whole, and a recomposition around the gauge keeps what it knows it drew.
TEST(RedrawTest, aGaugeShowingAStateDrawsAgainOnlyTheColumnsItsFillMoved) {
    // At density 1 a 60 px wide gauge has lines of 2 px and 52 steps; its fill's rows are 4..10.
    constexpr int STEPS = 52;
    const auto at = [](float pixels) { return pixels / static_cast<float>(STEPS); };
    struct Step {
        const char* name;
        float progress;
        int width = 60;
        int around = 0;                  // read only to compose again around the gauge
        std::optional<IntRect> damaged;  // in the bar's pixels; nullopt: the whole bar
    };
    const std::vector<Step> steps = {
        {"a pixel further", at(14.f), 60, 0, IntRect{17, 4, 18, 10}},
        {"within the same pixel", at(14.3f), 60, 0, IntRect{}},
        {"a pixel back", at(13.f), 60, 0, IntRect{17, 4, 18, 10}},
        {"composed again around it and a pixel further", at(14.f), 60, 1, IntRect{17, 4, 18, 10}},
        {"to the end", 1.f, 60, 1, IntRect{18, 4, 56, 10}},
        {"back to the start", 0.f, 60, 1, IntRect{4, 4, 56, 10}},
        {"not a number, shown as the start", std::nanf(""), 60, 1, IntRect{}},
        // 80 px wide: 72 steps.
        {"further along on a wider bar", 28.f / 72.f, 80, 1, std::nullopt},
        {"a pixel further on the wider bar", 29.f / 72.f, 80, 1, IntRect{32, 4, 33, 10}},
    };
    const auto content = [](ui::runtime::State<float> progress, int width) {
        ui::layout::Column(Modifier(), {}, [&] {
            ui::layout::Box(Modifier().size(Dp{10}, Dp{4}));
            ui::layout::Box(Modifier().width(Dp{static_cast<float>(width)}).testTag("bar"),
                            [&] { OrvelProgressBar(progress); });
        });
    };
    ComponentHost host({.width = 120, .height = 40, .density = {1}});
    ui::runtime::MutableState<float> progress(at(13.f));
    ui::runtime::MutableState<int> width(60), around(0);
    int composed = 0;
    host.setContent([=, &composed] {
        composed += around.value() >= 0;
        content(progress, width.value());
    });
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const int before = composed;
        const bool recomposes = step.around != around.peek() || step.width != width.peek();
        progress.setValue(step.progress);
        width.setValue(step.width);
        around.setValue(step.around);
        host.tester.waitForIdle();
        EXPECT_EQ(composed > before, recomposes) << "the content around the gauge composed again";
        const IntRect bar = host.tester.onNodeWithTag("bar").boundsInRoot;
        const IntRect damage = host.tester.scene().lastDamage();
        if (step.damaged)
            EXPECT_EQ(damage, step.damaged->isEmpty() ? IntRect{} : step.damaged->translate(bar.left, bar.top));
        else
            EXPECT_EQ(damage.intersect(bar), bar);
        ComponentHost whole({.width = 120, .height = 40, .density = {1}});
        ui::runtime::MutableState<float> shown(step.progress);
        whole.setContent([=] { content(shown, step.width); });
        const auto drawn = host.tester.captureToImage(), expected = whole.tester.captureToImage();
        EXPECT_TRUE(
            std::equal(drawn.rgba().begin(), drawn.rgba().end(), expected.rgba().begin(), expected.rgba().end()));
    }
}

}  // namespace
}  // namespace orv::design::component
