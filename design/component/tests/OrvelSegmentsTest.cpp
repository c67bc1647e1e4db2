#include "design/component/OrvelSegments.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/component/OrvelStepper.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "ui/semantics/GroupsAndProgress.hpp"

namespace orv::design::component {
namespace {

using ui::graphics::Color;
using ui::layout::Modifier;
using ui::semantics::hasRole;
using namespace ui::unit::literals;
const theme::OrvelColors& dark = theme::DarkOrvelColors;

std::vector<ui::semantics::SemanticsNode> segments(const testing::ComponentHost& host) {
    return host.tester.onAllNodes(hasRole(ui::layout::Role::RADIO_BUTTON));
}

TEST(OrvelSegmentsTest, TheSelectedSegmentIsAnInvertedChipInOneGroup) {
    testing::ComponentHost host;
    std::vector<int> taps;
    host.setContent([&] { OrvelSegments({"All", "NES", "SNES"}, 1, [&](int index) { taps.push_back(index); }); });
    const auto boxes = segments(host);
    ASSERT_EQ(boxes.size(), 3u);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_GE(boxes[i].boundsInRoot.width(), 96) << i;
        EXPECT_GE(boxes[i].boundsInRoot.height(), 96) << i;
        EXPECT_EQ(boxes[i].config.selected, i == 1) << i;
        if (i > 0) {
            EXPECT_EQ(boxes[i].boundsInRoot.left - boxes[i - 1].boundsInRoot.right, 8) << i;
        }
    }
    const auto chip = host.boundsOfText("NES");
    EXPECT_EQ(host.pixel(chip.left + 1, chip.top + 1), dark.text);
    EXPECT_EQ(host.inkOf(chip, dark.text), dark.surface);
    EXPECT_EQ(host.pixel(host.boundsOfText("All").left + 1, host.boundsOfText("All").top + 1), Color::TRANSPARENT);
    EXPECT_EQ(host.inkOf(host.boundsOfText("SNES"), Color::TRANSPARENT), dark.textDim);
    const auto group = host.tester.onNode(ui::semantics::isSelectableGroup());
    EXPECT_EQ(group.children.size(), 3u);
    host.tester.performClick(boxes[1]);
    host.tester.performClick(boxes[2]);
    EXPECT_EQ(taps, (std::vector<int>{1, 2}));
}

TEST(OrvelSegmentsTest, TooWideARowScrollsAndCutsNothing) {
    const std::vector<std::string> options{"Game Boy Advance", "Super Nintendo", "Master System", "PC Engine"};
    const auto widthsAt = [&](int windowWidth, float* scrollRange) {
        testing::ComponentHost host({.width = windowWidth, .height = 120, .density = {2}});
        host.setContent([&] { OrvelSegments(options, 0, [](int) {}); });
        std::vector<int> widths;
        for (const std::string& option : options) {
            widths.push_back(host.boundsOfText(option).width());
        }
        const auto group = host.tester.onNode(ui::semantics::isSelectableGroup());
        *scrollRange = group.config.horizontalScrollAxisRange->maxValue();
        return widths;
    };
    float roomy = 0.f;
    float narrow = 0.f;
    EXPECT_EQ(widthsAt(300, &narrow), widthsAt(3000, &roomy));
    EXPECT_EQ(roomy, 0.f);
    EXPECT_GT(narrow, 0.f);
}

// A row cut by its edge ends there in an ellipsis in the labels' dim colour, beside the scrolled segments and not
// over them, as text that does not fit ends; scrolled to its end, the ellipsis stands at its start; a row that
// fits has none.
TEST(OrvelSegmentsTest, ARowCutByItsEdgeEndsInAnEllipsisWhereItIsCut) {
    enum class Mark { NONE, AT_THE_END, AT_THE_START };
    struct Case {
        const char* name;
        int width;
        bool scrolledToTheEnd;
        Mark mark;
    };
    const std::vector<std::string> options{"All", "Game Boy Advance", "Super Nintendo", "Master System"};
    for (const Case& c : {Case{"fits", 3000, false, Mark::NONE}, Case{"cut", 300, false, Mark::AT_THE_END},
                          Case{"scrolled to its end", 300, true, Mark::AT_THE_START}}) {
        SCOPED_TRACE(c.name);
        testing::ComponentHost host({.width = c.width, .height = 120, .density = {2}});
        host.setContent([&] { OrvelSegments(options, 0, [](int) {}); });
        if (c.scrolledToTheEnd)
            host.tester.performScrollTo(segments(host).back());
        const auto row = host.tester.onNode(ui::semantics::isSelectableGroup()).boundsInRoot;
        // The dim ink in the columns [left, right) of the row's height.
        const auto inkBetween = [&](int left, int right) {
            return host.inkBox({left, row.top, right, row.bottom}, dark.textDim);
        };
        switch (c.mark) {
            case Mark::NONE: {
                EXPECT_EQ(row.left, 0);
                const int lastLabel = host.boundsOfText(options.back()).right;
                EXPECT_TRUE(inkBetween(lastLabel, c.width).isEmpty()) << "nothing after the last segment";
                break;
            }
            case Mark::AT_THE_END: {
                EXPECT_EQ(row.left, 0);
                ASSERT_LT(row.right, c.width) << "the segments stop short of the edge";
                const auto mark = inkBetween(row.right, c.width);
                EXPECT_FALSE(mark.isEmpty()) << "an ellipsis in the room left";
                EXPECT_LT(mark.height(), 12) << "dots, not a label";
                EXPECT_TRUE(inkBetween(0, row.left).isEmpty());
                break;
            }
            case Mark::AT_THE_START: {
                EXPECT_EQ(row.right, c.width);
                ASSERT_GT(row.left, 0);
                const auto mark = inkBetween(0, row.left);
                EXPECT_FALSE(mark.isEmpty());
                EXPECT_LT(mark.height(), 12);
                break;
            }
        }
    }
}

TEST(OrvelSegmentsTest, TheStepperDimsAndIgnoresADisabledButton) {
    testing::ComponentHost host({.width = 600, .height = 200, .density = {2}});
    int decreases = 0;
    int increases = 0;
    ui::runtime::MutableState<std::string> value("1");
    host.setContent(
        [&] {
            OrvelStepper(
                value.value(), [&] { ++decreases; }, [&] { ++increases; }, "Shorter", "Longer", {},
                {.canDecrease = false});
        },
        false);
    const theme::OrvelColors& light = theme::LightOrvelColors;
    const auto minus = host.tester.onNodeWithContentDescription("Shorter");
    const auto plus = host.tester.onNodeWithContentDescription("Longer");
    // Framed: the buttons' nodes are the area inside the 2 dp frame band, whose top edge is `border`.
    for (const auto& button : {minus, plus}) {
        EXPECT_EQ(button.boundsInRoot.width(), 96 - 8);
        EXPECT_EQ(host.pixel(button.boundsInRoot.left + 44, button.boundsInRoot.top - 4), light.border);
    }
    // 16 dp icons: Minus and Plus span 10 columns at pixel 2.
    EXPECT_EQ(host.inkBox(minus.boundsInRoot, light.textDim).width(), 20);
    EXPECT_EQ(host.inkBox(plus.boundsInRoot, light.text).width(), 20);
    host.tester.performClick(minus);
    host.tester.performClick(plus);
    EXPECT_EQ(decreases, 0);
    EXPECT_EQ(increases, 1);
    // The value slot is at least 64 dp, centred; a wider value pushes plus to the right.
    const auto slot = host.boundsOfText("1");
    EXPECT_EQ(slot.width(), 128);
    EXPECT_EQ(slot.left, minus.boundsInRoot.right + 4 + 16);
    EXPECT_EQ(plus.boundsInRoot.left - 4, slot.right + 16);
    const auto ink = host.inkBox(slot, light.text);
    EXPECT_LE(std::abs((ink.left - slot.left) - (slot.right - ink.right)), 2);
    value.setValue("10:00 minutes");
    host.tester.waitForIdle();
    const auto wide = host.boundsOfText("10:00 minutes");
    EXPECT_GT(wide.width(), 128);
    EXPECT_EQ(host.tester.onNodeWithContentDescription("Longer").boundsInRoot.left - 4, wide.right + 16);
}

}  // namespace
}  // namespace orv::design::component
