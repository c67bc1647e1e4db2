#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelTooltip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "design/component/OrvelFavoriteButton.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "design/component/tests/TextContrast.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"

namespace orv::design::component {
namespace {

using ui::graphics::Color;
using ui::layout::Modifier;
using namespace ui::unit::literals;
const theme::OrvelColors& light = theme::LightOrvelColors;
const theme::OrvelColors& dark = theme::DarkOrvelColors;

ui::input::Offset centreOf(ui::unit::IntRect r) {
    return {float(r.left + r.right) / 2.f, float(r.top + r.bottom) / 2.f};
}

// Fill, content and border of a text button, in the light scheme, for each state.
TEST(OrvelButtonTest, TheColoursFollowPressSelectionAndEnabled) {
    struct Case {
        const char* name;
        bool enabled;
        std::optional<bool> selected;
        bool press;
        Color fill;
        Color content;
        Color border;
    };
    const std::vector<Case> cases{
        {"idle", true, std::nullopt, false, light.surface, light.text, light.border},
        {"pressed", true, std::nullopt, true, light.text, light.surface, light.border},
        {"selected", true, true, false, light.text, light.surface, light.border},
        {"not selected", true, false, false, light.surface, light.text, light.border},
        {"disabled", false, std::nullopt, false, light.surface, light.textDim, light.textDim},
        {"disabled and selected", false, true, false, light.text, light.textDim, light.textDim},
        {"disabled and pressed", false, std::nullopt, true, light.surface, light.textDim, light.textDim},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ComponentHost host;
        int clicks = 0;
        host.setContent(
            [&] {
                OrvelButton("Play", [&] { ++clicks; }, Modifier().testTag("button"),
                            {.enabled = c.enabled, .selected = c.selected});
            },
            false);
        const auto bounds = host.tester.onNodeWithTag("button").boundsInRoot;
        if (c.press) {
            host.tester.press(centreOf(bounds));
        }
        EXPECT_EQ(host.pixel(bounds.left + bounds.width() / 2, bounds.top), c.border);
        EXPECT_EQ(host.pixel(bounds.left + 5, bounds.top + bounds.height() / 2), c.fill);
        EXPECT_EQ(host.inkOf(host.boundsOfText("Play"), c.fill), c.content);
        if (c.press) {
            host.tester.release(centreOf(bounds));
        }
        EXPECT_EQ(clicks, c.press && c.enabled ? 1 : 0);
    }
}

TEST(OrvelButtonTest, AnUnselectedOptionLooksOrdinaryButSaysItIsNotSelected) {
    testing::ComponentHost host;
    host.setContent([] {
        ui::layout::Column([] {
            OrvelButton(
                "On", [] {}, Modifier().testTag("plain"));
            OrvelButton("On", [] {}, Modifier().testTag("option"), {.selected = false});
        });
    });
    const auto plain = host.tester.onNodeWithTag("plain");
    const auto option = host.tester.onNodeWithTag("option");
    EXPECT_EQ(plain.config.selected, std::nullopt);
    EXPECT_EQ(option.config.selected, false);
    EXPECT_EQ(plain.config.role, ui::layout::Role::BUTTON);
    ASSERT_EQ(plain.boundsInRoot.width(), option.boundsInRoot.width());
    for (int y = 0; y < plain.boundsInRoot.height(); ++y) {
        for (int x = 0; x < plain.boundsInRoot.width(); ++x) {
            ASSERT_EQ(host.pixel(plain.boundsInRoot.left + x, plain.boundsInRoot.top + y),
                      host.pixel(option.boundsInRoot.left + x, option.boundsInRoot.top + y))
                << x << "," << y;
        }
    }
}

TEST(OrvelButtonTest, AReleaseOutsideGivesNoClick) {
    testing::ComponentHost host;
    int clicks = 0;
    host.setContent([&] {
        OrvelButton(
            "Go", [&] { ++clicks; }, Modifier().testTag("button"));
    });
    const auto bounds = host.tester.onNodeWithTag("button").boundsInRoot;
    host.tester.press(centreOf(bounds));
    host.tester.moveTo({float(bounds.right + 20), float(bounds.bottom + 20)});
    host.tester.release({float(bounds.right + 20), float(bounds.bottom + 20)});
    EXPECT_EQ(clicks, 0);
    host.tester.performClick(host.tester.onNode(ui::semantics::hasTestTag("button")));
    EXPECT_EQ(clicks, 1);
}

TEST(OrvelButtonTest, IconAndTextSit8DpApartCentredInAtLeastTouchSize) {
    testing::ComponentHost host({.width = 500, .height = 300, .density = {2}});
    host.setContent(
        [] {
            ui::layout::Column([] {
                OrvelButton(
                    "A", [] {}, Modifier().testTag("small"));
                OrvelButton("Stop", [] {}, Modifier().width(200_dp).testTag("wide"), {.icon = &PixelIcons::Stop()});
            });
        },
        false);
    const auto small = host.tester.onNodeWithTag("small").boundsInRoot;
    EXPECT_EQ(small.width(), 96);
    EXPECT_EQ(small.height(), 96);
    const auto wide = host.tester.onNodeWithTag("wide").boundsInRoot;
    EXPECT_EQ(wide.width(), 400);
    EXPECT_GE(wide.height(), 96);
    // The 16 dp icon square ends 8 dp before the text; Stop lights its columns 2..9, pixel 2 in the square.
    const auto text = host.boundsOfText("Stop");
    const int iconLeft = text.left - 16 - 32;
    const auto icon = host.inkBox({wide.left + 6, wide.top + 6, text.left, wide.bottom - 6}, light.text);
    EXPECT_EQ(icon.left, iconLeft + 8);
    EXPECT_EQ(icon.right, iconLeft + 24);
    EXPECT_EQ(icon.height(), 16);
    EXPECT_LE(std::abs((iconLeft - wide.left) - (wide.right - text.right)), 1);
}

TEST(OrvelButtonTest, AnIconButtonShowsOnlyItsIconUntilPressed) {
    struct Case {
        const char* name;
        bool selected;
        bool press;
        Color square;
        Color icon;
    };
    const std::vector<Case> cases{
        {"idle", false, false, Color::TRANSPARENT, dark.text},
        {"selected", true, false, Color::TRANSPARENT, dark.accent},
        {"pressed", false, true, dark.text, dark.surface},
        {"selected and pressed", true, true, dark.text, dark.surface},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ComponentHost host;
        int clicks = 0;
        host.setContent([&] {
            OrvelIconButton(PixelIcons::Stop(), "Stop", [&] { ++clicks; }, Modifier().testTag("stop"),
                            {.selected = c.selected});
        });
        const auto node = host.tester.onNodeWithContentDescription("Stop");
        EXPECT_EQ(node.boundsInRoot, (ui::unit::IntRect{0, 0, 96, 96}));
        EXPECT_EQ(node.config.role, ui::layout::Role::BUTTON);
        if (c.press) {
            host.tester.press({48.f, 48.f});
        }
        // A 24 dp icon (pixel 4) centred at 24: Stop's lit square from 24 + 8 to 24 + 40.
        EXPECT_EQ(host.inkBox({0, 0, 96, 96}, c.icon), (ui::unit::IntRect{32, 32, 64, 64}));
        EXPECT_EQ(host.pixel(0, 0), c.square);
        EXPECT_EQ(host.pixel(95, 95), c.square);
        EXPECT_EQ(host.pixel(18, 48), c.square);
        if (c.press) {
            host.tester.release({48.f, 48.f});
        }
        EXPECT_EQ(clicks, c.press ? 1 : 0);
    }
}

TEST(OrvelButtonTest, AnIconButtonsDescriptionShowsUnderItWhileTheMouseRestsOnIt) {
    testing::ComponentHost host;
    host.setContent([&] {
        ui::layout::Box(Modifier().padding(40_dp, 0_dp), {},
                        [&] { OrvelIconButton(PixelIcons::Stop(), "Stop", [] {}); });
    });
    const auto tooltips = [&] { return host.tester.onAllNodesWithTag("orvel-tooltip"); };
    const auto button = host.tester.onNodeWithContentDescription("Stop").boundsInRoot;
    host.tester.moveTo(centreOf(button));
    host.tester.advanceTimeBy(TooltipDelayMs - 1);
    EXPECT_TRUE(tooltips().empty());
    host.tester.advanceTimeBy(1);
    ASSERT_EQ(tooltips().size(), 1u);
    const auto tip = tooltips().front().boundsInRoot;
    EXPECT_EQ(tip.top, button.bottom + 4 * 2) << "4 dp under it";
    EXPECT_EQ((tip.left + tip.right) / 2, (button.left + button.right) / 2);
    EXPECT_FALSE(host.tester.onAllNodes(ui::semantics::hasText("Stop"), ui::semantics::TreeMode::UNMERGED).empty());

    // Leaving it, pressing it and the mouse leaving the window end it; a drag over it starts none.
    host.tester.moveTo({1.f, 1.f});
    EXPECT_TRUE(tooltips().empty());
    host.tester.moveTo(centreOf(button));
    host.tester.advanceTimeBy(TooltipDelayMs);
    ASSERT_EQ(tooltips().size(), 1u);
    host.tester.press(centreOf(button));
    EXPECT_TRUE(tooltips().empty());
    host.tester.moveTo({centreOf(button).x + 1.f, centreOf(button).y});
    host.tester.advanceTimeBy(TooltipDelayMs);
    EXPECT_TRUE(tooltips().empty());
    host.tester.release(centreOf(button));
    host.tester.moveTo(centreOf(button));
    host.tester.advanceTimeBy(TooltipDelayMs);
    ASSERT_EQ(tooltips().size(), 1u);
    host.tester.leaveWindow();
    EXPECT_TRUE(tooltips().empty());
}

TEST(OrvelButtonTest, AFramedDisabledIconButtonKeepsItsBorderAndACallerSizeWins) {
    testing::ComponentHost host;
    int clicks = 0;
    host.setContent(
        [&] {
            ui::layout::Column([&] {
                OrvelIconButton(PixelIcons::Minus(), "Less", [&] { ++clicks; }, {},
                                {.enabled = false, .stateDescription = "off", .iconSize = 16_dp, .framed = true});
                OrvelIconButton(
                    PixelIcons::Stop(), "Small", [] {}, Modifier().size(32_dp));
            });
        },
        false);
    const auto less = host.tester.onNodeWithContentDescription("Less");
    EXPECT_EQ(less.config.stateDescription, "off");
    EXPECT_EQ(host.pixel(48, 0), light.border);
    EXPECT_EQ(host.pixel(48, 95), light.border);
    EXPECT_EQ(host.pixel(10, 48), light.surface);
    EXPECT_FALSE(host.inkBox({0, 0, 96, 96}, light.textDim).isEmpty());
    host.tester.performClick(host.tester.onNodeWithContentDescription("Less"));
    EXPECT_EQ(clicks, 0);
    const auto small = host.tester.onNodeWithContentDescription("Small").boundsInRoot;
    EXPECT_EQ(small.width(), 64);
    EXPECT_EQ(small.height(), 64);
    // The 24 dp icon (48 px) centred in the 64 px square: Stop lit from 8 + 8 to 8 + 40.
    EXPECT_EQ(host.inkBox(small, light.text), (ui::unit::IntRect{16, small.top + 16, 48, small.top + 48}));
}

TEST(OrvelButtonTest, TheHeartSaysWhatATapDoesInTheAppLanguage) {
    for (const char* language : {"en", "de"}) {
        SCOPED_TRACE(language);
        testing::ComponentHost host({.width = 100, .height = 100, .density = {2}}, language);
        ui::runtime::MutableState<bool> state(true);
        host.setContent([&] { OrvelFavoriteButton(state.value(), [&] { state.setValue(!state.value()); }); });
        const bool german = std::string(language) == "de";
        const std::string remove = german ? "Aus Favoriten entfernen" : "Remove from favorites";
        const std::string add = german ? "Zu Favoriten hinzufügen" : "Add to favorites";
        const auto heart = host.tester.onNodeWithContentDescription(remove);
        // A 20 dp icon (pixel 3, at 28 + 2) in accent: the heart's columns 1..10 and rows 1..9.
        EXPECT_EQ(host.inkBox(heart.boundsInRoot, dark.accent), (ui::unit::IntRect{33, 33, 63, 60}));
        host.tester.performClick(heart);
        const auto outline = host.tester.onNodeWithContentDescription(add);
        EXPECT_TRUE(host.inkBox(outline.boundsInRoot, dark.accent).isEmpty());
        EXPECT_FALSE(host.inkBox(outline.boundsInRoot, dark.text).isEmpty());
        // The outline leaves the heart's middle empty.
        EXPECT_EQ(host.pixel(48, 40), Color::TRANSPARENT);
        EXPECT_TRUE(host.logged.empty());
    }
}

// The keyboard's mark on the framed play button, inside a window of each built-in frame style in both schemes:
// along each of its four sides some of it stands out (3:1 at least) against what it covers, a thick border, a
// painted frame's own fill or the button's.
TEST(OrvelButtonTest, TheFocusMarkStandsOutOnTheFramedPlayButtonInEveryFrameAndScheme) {
    for (const theme::OrvelFrameStyle& frame : theme::OrvelFrameStyle::builtIn()) {
        for (const bool isDark : {true, false}) {
            SCOPED_TRACE(frame.name + (isDark ? " dark" : " light"));
            testing::ComponentHost host({.width = 240, .height = 240, .density = {2}});
            host.setContent(
                [&] {
                    theme::OrveltideTheme(isDark, frame, theme::OrvelFontStyle::Classic(), [] {
                        OrvelWindow(Modifier().fillMaxSize(), {}, [] {
                            OrvelIconButton(PixelIcons::Play(), "Play", [] {}, Modifier().size(64_dp).testTag("play"),
                                            {.iconSize = 28_dp, .framed = true});
                        });
                    });
                },
                isDark);
            const auto before = host.tester.captureToImage();
            host.tester.pressKey(ui::input::Key::TAB);
            ASSERT_EQ(host.tester.onNodeWithTag("play").config.focused, true);
            const auto after = host.tester.captureToImage();
            // The mark: what the focus changed, all of it within the button.
            const auto box = host.tester.onNodeWithTag("play").boundsInRoot;
            ui::unit::IntRect mark{box.right, box.bottom, box.left, box.top};
            for (int y = 0; y < after.height(); ++y) {
                for (int x = 0; x < after.width(); ++x) {
                    if (before.pixel(x, y) == after.pixel(x, y))
                        continue;
                    ASSERT_TRUE(x >= box.left && x < box.right && y >= box.top && y < box.bottom) << x << "," << y;
                    mark = {std::min(mark.left, x), std::min(mark.top, y), std::max(mark.right, x + 1),
                            std::max(mark.bottom, y + 1)};
                }
            }
            ASSERT_FALSE(mark.isEmpty());
            // Its sides, two cells (4 px) deep.
            const int depth = 4;
            const std::vector<std::pair<const char*, ui::unit::IntRect>> sides = {
                {"top", {mark.left, mark.top, mark.right, mark.top + depth}},
                {"bottom", {mark.left, mark.bottom - depth, mark.right, mark.bottom}},
                {"left", {mark.left, mark.top, mark.left + depth, mark.bottom}},
                {"right", {mark.right - depth, mark.top, mark.right, mark.bottom}},
            };
            for (const auto& [side, strip] : sides) {
                double best = 1.0;
                for (int y = strip.top; y < strip.bottom; ++y) {
                    for (int x = strip.left; x < strip.right; ++x)
                        best = std::max(best, testing::contrast(before.pixel(x, y), after.pixel(x, y)));
                }
                EXPECT_GE(best, 3.0) << side;
            }
        }
    }
}

}  // namespace
}  // namespace orv::design::component
