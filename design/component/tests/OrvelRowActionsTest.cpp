#include "design/component/OrvelRowActions.hpp"

#include <gtest/gtest.h>

#include <string>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/RowColumn.hpp"

namespace orv::design::component {
namespace {

using ui::graphics::Color;
using ui::layout::Modifier;
using namespace ui::unit::literals;
const theme::OrvelColors& dark = theme::DarkOrvelColors;

TEST(OrvelRowActionsTest, HeartThenPlaylistButtonEachTakingOnlyItsOwnTaps) {
    testing::ComponentHost host;
    int toggles = 0;
    int playlist = 0;
    host.setContent([&] {
        OrvelRowActions(
            false, [&] { ++toggles; }, OrvelPlaylistAction::ADD, [&] { ++playlist; }, Modifier().testTag("actions"));
    });
    EXPECT_EQ(host.tester.onNodeWithTag("actions").boundsInRoot, (ui::unit::IntRect{0, 0, 160, 96}));
    const auto heart = host.tester.onNodeWithContentDescription("Add to favorites");
    const auto add = host.tester.onNodeWithContentDescription("Add to playlist");
    EXPECT_EQ(heart.boundsInRoot, (ui::unit::IntRect{0, 0, 80, 96}));
    EXPECT_EQ(add.boundsInRoot, (ui::unit::IntRect{80, 0, 160, 96}));
    host.tester.performClick(heart);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(playlist, 0);
    host.tester.performClick(add);
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(playlist, 1);
    // Nothing changes until the caller composes again with new values.
    EXPECT_NO_THROW(host.tester.onNodeWithContentDescription("Add to favorites"));
}

TEST(OrvelRowActionsTest, EachPlaylistActionHasItsIconSizeColourAndLabel) {
    struct Case {
        const char* name;
        OrvelPlaylistAction action;
        std::optional<ui::unit::Dp> iconSize;
        const char* label;
        Color colour;
        // The icon's lit extent: Plus and Minus span columns 1..10, Close 2..9, times the pixel.
        int inkWidth;
    };
    const std::vector<Case> cases{
        {"add", OrvelPlaylistAction::ADD, std::nullopt, "Add to playlist", dark.text, 20},
        {"take out", OrvelPlaylistAction::TAKE_OUT, std::nullopt, "Remove from playlist", dark.accent, 20},
        {"remove", OrvelPlaylistAction::REMOVE, std::nullopt, "Remove from playlist", dark.text, 24},
        {"remove at 16 dp", OrvelPlaylistAction::REMOVE, 16_dp, "Remove from playlist", dark.text, 16},
        {"add at 24 dp", OrvelPlaylistAction::ADD, 24_dp, "Add to playlist", dark.text, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ComponentHost host;
        host.setContent([&] {
            OrvelPlaylistButton(
                c.action, [] {}, {}, c.iconSize);
        });
        const auto node = host.tester.onNodeWithContentDescription(c.label);
        EXPECT_EQ(host.inkBox(node.boundsInRoot, c.colour).width(), c.inkWidth);
    }
}

TEST(OrvelRowActionsTest, APressedTakeOutShowsThePressedLook) {
    testing::ComponentHost host;
    host.setContent([] {
        OrvelRowActions(
            true, [] {}, OrvelPlaylistAction::TAKE_OUT, [] {});
    });
    EXPECT_FALSE(host.inkBox({0, 0, 80, 96}, dark.accent).isEmpty());
    host.tester.press({120.f, 48.f});
    EXPECT_EQ(host.pixel(82, 2), dark.text);
    EXPECT_TRUE(host.inkBox({80, 0, 160, 96}, dark.accent).isEmpty());
    EXPECT_EQ(host.inkBox({80, 0, 160, 96}, dark.surface).width(), 20);
    host.tester.release({120.f, 48.f});
    EXPECT_FALSE(host.inkBox({80, 0, 160, 96}, dark.accent).isEmpty());
}

}  // namespace
}  // namespace orv::design::component
