#include "design/component/OrvelText.hpp"

#include <gtest/gtest.h>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/RowColumn.hpp"

namespace orv::design::component {
namespace {

using ui::layout::Modifier;
using namespace ui::unit::literals;

TEST(OrvelTextTest, AnEmptyTextTakesOneLineAndACutLineStaysWithinTheWidth) {
    testing::ComponentHost host({.width = 200, .height = 200, .density = {2}});
    host.setContent([] {
        ui::layout::Column([] {
            OrvelText("", Modifier().testTag("empty"));
            OrvelText("a long title that needs more than one line here", Modifier().width(60_dp).testTag("cut"),
                      {.maxLines = 1});
            OrvelText("a long title that needs more than one line here", Modifier().width(60_dp).testTag("wrapped"));
        });
    });
    // The body style: 22 sp lines, 44 px at density 2.
    EXPECT_EQ(host.tester.onNodeWithTag("empty").boundsInRoot.height(), 44);
    const auto cut = host.tester.onNodeWithTag("cut").boundsInRoot;
    EXPECT_EQ(cut.height(), 44);
    EXPECT_EQ(cut.width(), 120);
    EXPECT_GT(host.tester.onNodeWithTag("wrapped").boundsInRoot.height(), 88);
    EXPECT_TRUE(host.logged.empty());
}

TEST(OrvelTextTest, TheDefaultColourIsTheSchemesTextAndAGivenOneWins) {
    for (const bool dark : {true, false}) {
        testing::ComponentHost host({.width = 200, .height = 100, .density = {2}});
        host.setContent(
            [] {
                ui::layout::Column([] {
                    OrvelText("■■■■", Modifier().testTag("default"));
                    OrvelText("■■■■", Modifier().testTag("given"), {.color = ui::graphics::Color::BLUE});
                });
            },
            dark);
        const theme::OrvelColors colors = dark ? theme::DarkOrvelColors : theme::LightOrvelColors;
        const auto inkOf = [&](const std::string& tag) {
            const auto bounds = host.tester.onNodeWithTag(tag).boundsInRoot;
            for (int y = bounds.top; y < bounds.bottom; ++y) {
                for (int x = bounds.left; x < bounds.right; ++x) {
                    if (host.pixel(x, y).alpha() == 255) {
                        return host.pixel(x, y);
                    }
                }
            }
            return ui::graphics::Color::TRANSPARENT;
        };
        EXPECT_EQ(inkOf("default"), colors.text);
        EXPECT_EQ(inkOf("given"), ui::graphics::Color::BLUE);
    }
}

}  // namespace
}  // namespace orv::design::component
