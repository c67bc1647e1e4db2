#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "design/component/OrvelWindow.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/layout/Box.hpp"

namespace orv::design::component {
namespace {

using namespace ui::unit::literals;
using theme::OrvelFrameStyle;
using ui::layout::Modifier;

TEST(OrvelWindowTest, thePlateIsCentredOnTheFramesTopBand) {
    struct Case {
        OrvelFrameStyle style;
        float band;
        TitlePlate plate;
    };
    const std::vector<Case> cases = {
        {OrvelFrameStyle("plain", 2_dp, 1, 8_dp, false, std::nullopt, false), 2.f, {22_dp, 10_dp, 10_dp, false}},
        {OrvelFrameStyle("inner line", 6_dp, 1, 8_dp, true, std::nullopt, false), 18.f, {34_dp, 8_dp, 8_dp, false}},
        {OrvelFrameStyle("framed title", 8_dp, 0, 8_dp, false, std::nullopt, true), 8.f, {34_dp, 13_dp, 13_dp, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titlePlate(c.style, 18_dp, ui::unit::Dp{c.band}), c.plate) << c.style.name;
}

TEST(OrvelWindowTest, aTitleLiftsTheFrameAndTheContentClearsThePlate) {
    for (const std::optional<std::string>& title :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("Settings")}) {
        SCOPED_TRACE(title.value_or("(none)"));
        testing::ComponentHost host({.width = 400, .height = 300, .density = {2}});
        host.setContent([&] {
            OrvelWindow(Modifier().width(190_dp).testTag("window"), {.title = title},
                        [] { ui::layout::Box(Modifier().size(10_dp).testTag("content")); });
        });
        const auto window = host.tester.onNodeWithTag("window").boundsInRoot;
        const auto content = host.tester.onNodeWithTag("content").boundsInRoot;
        // Classic: a 3 dp band and 12 dp padding; a plate of max(18, 3 + 6) + 4 = 22 dp lifted by 9.5 dp.
        EXPECT_EQ(window.top, 0);
        EXPECT_EQ(content.top, title ? (22 + 12) * 2 : (3 + 12) * 2);
        EXPECT_EQ(content.left, (3 + 12) * 2);
        // Above the lifted frame the window is empty outside the plate.
        const ui::graphics::Color corner = host.pixel(20, title ? 10 : 1);
        EXPECT_EQ(corner == ui::graphics::Color::TRANSPARENT, title.has_value());
    }
}

TEST(OrvelWindowTest, aPaintedStyleProvidesItsColoursInsideAndLeavesTheSchemeAlone) {
    const OrvelFrameStyle* painted = nullptr;
    for (const auto& style : OrvelFrameStyle::builtIn()) {
        if (style.paint && !painted)
            painted = &style;
    }
    ASSERT_NE(painted, nullptr);
    testing::ComponentHost host;
    std::optional<theme::OrvelColors> inside, scheme, outside;
    host.setContent([&] {
        outside = theme::OrvelTheme::colors();
        OrvelWindow({}, {.style = *painted}, [&] {
            inside = theme::OrvelTheme::colors();
            scheme = theme::OrvelTheme::scheme();
        });
    });
    ASSERT_TRUE(inside && outside);
    EXPECT_EQ(*inside, paintedWindowColors(*painted->paint, *outside));
    EXPECT_EQ(inside->surface, painted->paint->fillTop);
    EXPECT_EQ(inside->background, outside->background);
    EXPECT_TRUE(inside->isDark);
    EXPECT_EQ(scheme, outside);
}

TEST(OrvelWindowTest, aNegativeDefaultPaddingIsRefused) {
    testing::ComponentHost host;
    const OrvelFrameStyle style("odd", 2_dp, 0, ui::unit::Dp{-1.f}, false, std::nullopt, false);
    EXPECT_THROW(host.setContent([&] { OrvelWindow({}, {.style = style}, [] {}); }), std::invalid_argument);
}

}  // namespace
}  // namespace orv::design::component
