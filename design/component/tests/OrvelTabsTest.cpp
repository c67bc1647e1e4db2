#include "design/component/OrvelTabs.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/semantics/GroupsAndProgress.hpp"

namespace orv::design::component {
namespace {

using ui::layout::Modifier;
using ui::semantics::hasRole;
using namespace ui::unit::literals;
const theme::OrvelColors& dark = theme::DarkOrvelColors;
const std::vector<std::string> TITLES{"Consoles", "Library", "Tracks", "Favorites", "Playlist"};

std::vector<ui::unit::IntRect> tabBounds(const testing::ComponentHost& host) {
    std::vector<ui::unit::IntRect> bounds;
    for (const auto& node : host.tester.onAllNodes(hasRole(ui::layout::Role::TAB))) {
        bounds.push_back(node.boundsInRoot);
    }
    return bounds;
}

// A strip in a row `width` pixels wide (density 1, so dp are pixels).
struct Strip {
    testing::ComponentHost host{{.width = 1000, .height = 100, .density = {1}}};
    ui::runtime::MutableState<int> width{1000};
    ui::runtime::MutableState<int> selected{0};
    std::vector<int> taps;

    explicit Strip(std::vector<std::string> titles) {
        host.setContent([this, titles] {
            ui::layout::Box(Modifier().width(ui::unit::Dp{float(width.value())}),
                            [&] { OrvelTabs(titles, selected.value(), [this](int index) { taps.push_back(index); }); });
        });
    }
    void resize(int pixels) {
        width.setValue(pixels);
        host.tester.waitForIdle();
    }
};

TEST(OrvelTabsTest, TheRoomiestSpacingThatFitsIsChosenThenTheStripScrolls) {
    Strip strip(TITLES);
    // At the roomiest level each tab is its title plus 2 x 12: what the titles themselves take.
    std::vector<int> natural;
    for (const auto& bounds : tabBounds(strip.host)) {
        natural.push_back(bounds.width() - 24);
        EXPECT_GT(natural.back(), 40);
    }
    ASSERT_EQ(natural.size(), TITLES.size());
    const auto total = [&](const TabSpacing& level) {
        return std::accumulate(natural.begin(), natural.end(), 0) + 2 * int(level.padding.value) * 5 +
               int(level.gap.value) * 4;
    };
    const auto expectLevel = [&](const TabSpacing& level, const std::string& what) {
        const auto bounds = tabBounds(strip.host);
        ASSERT_EQ(bounds.size(), natural.size()) << what;
        for (std::size_t i = 0; i < bounds.size(); ++i) {
            EXPECT_EQ(bounds[i].width(), natural[i] + 2 * int(level.padding.value)) << what << " tab " << i;
            if (i > 0) {
                EXPECT_EQ(bounds[i].left - bounds[i - 1].right, int(level.gap.value)) << what << " tab " << i;
            }
        }
    };
    for (int k = 0; k < 6; ++k) {
        strip.resize(total(TabSpacings[k]));
        expectLevel(TabSpacings[k], "exactly level " + std::to_string(k + 1));
        strip.resize(total(TabSpacings[k]) - 1);
        expectLevel(TabSpacings[std::min(k + 1, 5)], "one pixel under level " + std::to_string(k + 1));
    }
    // Under the tightest level the strip keeps its widths and scrolls.
    strip.resize(200);
    expectLevel(TabSpacings[5], "200 px");
    const auto group = strip.host.tester.onNode(ui::semantics::isSelectableGroup());
    ASSERT_TRUE(group.config.horizontalScrollAxisRange.has_value());
    EXPECT_EQ(group.config.horizontalScrollAxisRange->maxValue(), float(total(TabSpacings[5]) - 200));
}

TEST(OrvelTabsTest, NoTitlesGiveAnEmptyTouchHighStrip) {
    Strip strip({});
    const auto group = strip.host.tester.onNode(ui::semantics::isSelectableGroup());
    EXPECT_EQ(group.boundsInRoot.width(), 0);
    EXPECT_EQ(group.boundsInRoot.height(), 48);
}

TEST(OrvelTabsTest, TheSelectedTabIsMarkedAndTapsAreReportedEvenWhenSelected) {
    Strip strip(TITLES);
    const auto tabs = tabBounds(strip.host);
    // The 3 dp accent bar along the selected tab's bottom edge, its title in accent, the others dimmed.
    EXPECT_EQ(strip.host.inkBox({0, 0, 1000, 100}, dark.accent).bottom, tabs[0].bottom);
    EXPECT_EQ(strip.host.pixel(tabs[0].left, tabs[0].bottom - 3), dark.accent);
    EXPECT_NE(strip.host.pixel(tabs[0].left, tabs[0].bottom - 4), dark.accent);
    EXPECT_EQ(strip.host.inkOf(tabs[1], ui::graphics::Color::TRANSPARENT), dark.textDim);
    const auto first = strip.host.tester.onAllNodes(hasRole(ui::layout::Role::TAB))[0];
    EXPECT_EQ(first.config.selected, true);
    EXPECT_EQ(first.texts, (std::vector<std::string>{"Consoles"}));
    strip.host.tester.performClick(first);
    strip.host.tester.performClick(strip.host.tester.onAllNodes(hasRole(ui::layout::Role::TAB))[3]);
    EXPECT_EQ(strip.taps, (std::vector<int>{0, 3}));

    // Held: filled with `text`, the title in `surface`, no marker; released outside, nothing is reported.
    const ui::input::Offset inside{float(tabs[0].left + 4), float(tabs[0].top + 4)};
    strip.host.tester.press(inside);
    EXPECT_EQ(strip.host.pixel(tabs[0].left + 1, tabs[0].bottom - 1), dark.text);
    EXPECT_TRUE(strip.host.inkBox(tabs[0], dark.accent).isEmpty());
    EXPECT_FALSE(strip.host.inkBox(tabs[0], dark.surface).isEmpty());
    strip.host.tester.moveTo({900.f, 90.f});
    strip.host.tester.release({900.f, 90.f});
    EXPECT_EQ(strip.taps.size(), 2u);

    strip.selected.setValue(-1);
    strip.host.tester.waitForIdle();
    EXPECT_TRUE(strip.host.inkBox({0, 0, 1000, 100}, dark.accent).isEmpty());
    for (const auto& node : strip.host.tester.onAllNodes(hasRole(ui::layout::Role::TAB))) {
        EXPECT_EQ(node.config.selected, false);
    }
}

TEST(OrvelTabsTest, ASelectedTabOutOfViewIsBroughtInAFrameLater) {
    Strip strip(TITLES);
    strip.resize(150);
    const auto group = strip.host.tester.onNode(ui::semantics::isSelectableGroup());
    EXPECT_EQ(group.config.horizontalScrollAxisRange->value(), 0.f);
    strip.selected.setValue(4);
    strip.host.tester.waitForIdle();
    EXPECT_GT(tabBounds(strip.host)[4].right, 150);
    strip.host.tester.advanceFrame();
    strip.host.tester.waitForIdle();
    const auto last = tabBounds(strip.host)[4];
    EXPECT_EQ(last.right, 150);
    EXPECT_GT(last.left, 0);
}

}  // namespace
}  // namespace orv::design::component
