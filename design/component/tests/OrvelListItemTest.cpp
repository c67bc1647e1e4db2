#include "design/component/OrvelListItem.hpp"

#include <gtest/gtest.h>

#include <string>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"

namespace orv::design::component {
namespace {

using ui::layout::Modifier;
using ui::semantics::hasText;
using ui::semantics::TreeMode;
using namespace ui::unit::literals;
const theme::OrvelColors& dark = theme::DarkOrvelColors;

TEST(OrvelListItemTest, ARowWithoutClickIsOneNodeThatNeverInverts) {
    testing::ComponentHost host;
    host.setContent([] {
        OrvelListItem("Green Hill", nullptr, Modifier().testTag("row"), {.subtitle = "Zone 1", .selected = true});
    });
    const auto merged = host.tester.onNodeWithTag("row");
    EXPECT_EQ(merged.config.selected, true);
    const auto node = host.tester.onNode(ui::semantics::hasTestTag("row"));
    EXPECT_EQ(node.texts, (std::vector<std::string>{"Green Hill", "Zone 1"}));
    EXPECT_FALSE(ui::semantics::hasClickAction().matches(node));
    host.tester.press({2.f, 2.f});
    EXPECT_EQ(host.pixel(2, 2), ui::graphics::Color::TRANSPARENT);
    // The cursor in the accent colour at the row's start, the title in accent too.
    EXPECT_EQ(host.inkOf({0, 0, 16, merged.boundsInRoot.bottom}, ui::graphics::Color::TRANSPARENT), dark.accent);
    EXPECT_EQ(host.inkOf(host.boundsOfText("Green Hill"), ui::graphics::Color::TRANSPARENT), dark.accent);
    EXPECT_EQ(host.inkOf(host.boundsOfText("Zone 1"), ui::graphics::Color::TRANSPARENT), dark.textDim);
    host.tester.release({2.f, 2.f});
}

TEST(OrvelListItemTest, PressedOrHighlightedRowsAreInverted) {
    testing::ComponentHost host;
    int clicks = 0;
    host.setContent([&] {
        ui::layout::Column([&] {
            OrvelListItem("Pressed", [&] { ++clicks; }, Modifier().testTag("pressed"), {.subtitle = "sub"});
            OrvelListItem("Dragged", nullptr, Modifier().testTag("dragged"),
                          {.subtitle = "moving", .selected = true, .highlighted = true});
        });
    });
    const auto pressed = host.tester.onNodeWithTag("pressed").boundsInRoot;
    EXPECT_EQ(host.pixel(2, pressed.top + 2), ui::graphics::Color::TRANSPARENT);
    host.tester.press({2.f, float(pressed.top + 2)});
    EXPECT_EQ(host.pixel(2, pressed.top + 2), dark.text);
    EXPECT_EQ(host.inkOf(host.boundsOfText("Pressed"), dark.text), dark.surface);
    host.tester.release({2.f, float(pressed.top + 2)});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(host.pixel(2, pressed.top + 2), ui::graphics::Color::TRANSPARENT);

    const auto dragged = host.tester.onNodeWithTag("dragged").boundsInRoot;
    EXPECT_EQ(host.pixel(dragged.right - 2, dragged.top + 2), dark.text);
    EXPECT_EQ(host.inkOf(host.boundsOfText("Dragged"), dark.text), dark.surface);
    EXPECT_EQ(host.inkOf(host.boundsOfText("moving"), dark.text), dark.surface);
}

TEST(OrvelListItemTest, TitlesLineUpAndTheCursorColumnCanBeLeftOut) {
    testing::ComponentHost host;
    host.setContent([] {
        ui::layout::Column([] {
            OrvelListItem("Selected", [] {}, {}, {.selected = true});
            OrvelListItem("Plain", [] {});
            OrvelListItem("Bare", [] {}, Modifier().testTag("bare"), {.selected = true, .reserveCursor = false});
        });
    });
    // Density 2: the 8 dp column and the 8 dp gap.
    EXPECT_EQ(host.boundsOfText("Selected").left, 32);
    EXPECT_EQ(host.boundsOfText("Plain").left, 32);
    const auto bare = host.tester.onNodeWithTag("bare");
    EXPECT_EQ(host.boundsOfText("Bare").left, 0);
    EXPECT_EQ(bare.config.selected, true);
    EXPECT_EQ(host.inkOf(host.boundsOfText("Bare"), ui::graphics::Color::TRANSPARENT), dark.accent);
}

TEST(OrvelListItemTest, TheSuffixIsAlwaysWholeAndSharesTheSubtitlesBaseline) {
    testing::ComponentHost host({.width = 400, .height = 300, .density = {2}});
    host.setContent([] {
        ui::layout::Column([] {
            OrvelListItem("Title", nullptr, Modifier().width(200_dp),
                          {.subtitle = "a subtitle far too long for the row", .subtitleSuffix = " · 3:12"});
            OrvelListItem("Only", nullptr, {}, {.subtitleSuffix = " · 0:45"});
            // The text column is 200 - 16 - 4 dp wide; a suffix of that width leaves nothing to the subtitle.
            ui::layout::Box(Modifier().width(200_dp), [] {
                OrvelListItem("Wide", nullptr, {},
                              {.subtitle = "gone", .subtitleSuffix = std::string(60, 'W'), .reserveCursor = true});
            });
            OrvelListItem("Mixed", nullptr, {}, {.subtitle = "한국어", .subtitleSuffix = " · 1:00"});
        });
    });
    const auto cutSubtitle = host.boundsOfText("a subtitle far too long for the row");
    const auto suffix = host.boundsOfText(" · 3:12");
    EXPECT_EQ(cutSubtitle.right, suffix.left);
    EXPECT_LE(suffix.right, 400 - 8);
    EXPECT_EQ(host.boundsOfText(" · 0:45").left, 32);
    EXPECT_EQ(host.boundsOfText("gone").width(), 0);
    // Hangul comes from Unifont, the rest from DotGothic16: one baseline, the line as high as the higher text.
    const auto hangul = host.boundsOfText("한국어");
    const auto time = host.boundsOfText(" · 1:00");
    EXPECT_EQ(hangul.right, time.left);
    EXPECT_TRUE(host.logged.empty());
}

TEST(OrvelListItemTest, TrailingContentIsPulledInAndTheRowIsAtLeastTouchHigh) {
    testing::ComponentHost host({.width = 400, .height = 400, .density = {2}});
    host.setContent([] {
        ui::layout::Column([] {
            OrvelListItem("Narrow", nullptr, Modifier().testTag("narrow"),
                          {.trailing = [] { ui::layout::Box(Modifier().size(10_dp).testTag("small")); }});
            OrvelListItem("Wide", nullptr, Modifier().testTag("wide"),
                          {.trailingText = "3:12",
                           .trailing = [] { ui::layout::Box(Modifier().size(80_dp, 20_dp).testTag("actions")); }});
            OrvelListItem("A title long enough to need a second line in a row this narrow", nullptr,
                          Modifier().width(150_dp).testTag("two"), {.titleMaxLines = 2});
        });
    });
    const auto narrow = host.tester.onNodeWithTag("narrow").boundsInRoot;
    EXPECT_EQ(narrow.height(), 96);
    // 10 dp of content reports no width: its slot is at the row's end and it is drawn wholly left of it.
    const auto small = host.tester.onNodeWithTag("small").boundsInRoot;
    EXPECT_EQ(small.width(), 20);
    EXPECT_EQ(small.right, 400);
    const auto actions = host.tester.onNodeWithTag("actions").boundsInRoot;
    EXPECT_EQ(actions.right, 400);
    EXPECT_EQ(actions.width(), 160);
    const auto time = host.boundsOfText("3:12");
    EXPECT_EQ(actions.left, time.right + 16 - 24);
    const auto two = host.tester.onNodeWithTag("two").boundsInRoot;
    const auto title = host.boundsOfText("A title long enough to need a second line in a row this narrow");
    EXPECT_EQ(title.height(), 88);
    EXPECT_EQ(two.height(), 88 + 24);
}

}  // namespace
}  // namespace orv::design::component
