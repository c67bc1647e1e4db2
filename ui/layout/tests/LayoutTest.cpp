#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ui/layout/Box.hpp"
#include "ui/layout/BoxWithConstraints.hpp"
#include "ui/layout/FlowRow.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::layout {
namespace {

using namespace unit::literals;
using test::ComposeTester;
using unit::Dp;
using unit::IntRect;

std::string tagOf(size_t i) {
    return "c" + std::to_string(i);
}

// A child of a Row under test: a fixed width, or a weight (with or without fill) around content of `inner` width.
struct Child {
    Dp width{NAN};
    float weight = 0;
    Fill fill = Fill::YES;
    Dp inner{NAN};
};

void emitChild(const Child& c, size_t i) {
    Modifier m = c.weight > 0 ? Modifier().weight(c.weight, c.fill) : Modifier().width(c.width);
    Box(m.height(10_dp).testTag(tagOf(i)), [&] {
        if (!c.inner.isUnspecified())
            Box(Modifier().width(c.inner).height(10_dp));
    });
}

struct RowCase {
    std::string name;
    Dp rowWidth;
    Arrangement arrangement;
    std::vector<Child> children;
    std::vector<std::pair<int, int>> expected;  // left, width of each child
};

TEST(RowLayoutTest, weightsSpacingAndArrangements) {
    const std::vector<RowCase> cases = {
        {"fixed and weights share the rest",
         100_dp,
         Arrangement::start(),
         {{20_dp}, {.weight = 1}, {.weight = 2}},
         {{0, 20}, {20, 27}, {47, 53}}},
        {"spacing leaves less to share",
         100_dp,
         Arrangement::spacedBy(5_dp),
         {{20_dp}, {.weight = 1}, {.weight = 1}},
         {{0, 20}, {25, 35}, {65, 35}}},
        {"a weight without fill takes only its content",
         100_dp,
         Arrangement::start(),
         {{.weight = 1, .fill = Fill::NO, .inner = 10_dp}, {.weight = 1}},
         {{0, 10}, {10, 50}}},
        {"left-over pixels go to the first weights",
         10_dp,
         Arrangement::start(),
         {{.weight = 1}, {.weight = 1}, {.weight = 1}},
         {{0, 4}, {4, 3}, {7, 3}}},
        {"space between",
         100_dp,
         Arrangement::spaceBetween(),
         {{10_dp}, {10_dp}, {10_dp}},
         {{0, 10}, {45, 10}, {90, 10}}},
        {"center", 100_dp, Arrangement::center(), {{10_dp}, {10_dp}}, {{40, 10}, {50, 10}}},
        {"end", 100_dp, Arrangement::end(), {{10_dp}, {10_dp}}, {{80, 10}, {90, 10}}},
        {"space evenly rounds halves up", 100_dp, Arrangement::spaceEvenly(), {{10_dp}, {10_dp}}, {{27, 10}, {63, 10}}},
        {"space around", 100_dp, Arrangement::spaceAround(), {{10_dp}, {10_dp}}, {{20, 10}, {70, 10}}},
        {"spaced by, centred", 100_dp, Arrangement::spacedBy(10_dp, 0.f), {{10_dp}, {10_dp}}, {{35, 10}, {55, 10}}},
        {"fixed children past the width get nothing left",
         30_dp,
         Arrangement::start(),
         {{20_dp}, {20_dp}, {.weight = 1}},
         {{0, 20}, {20, 10}, {30, 0}}},
    };
    for (const auto& c : cases) {
        ComposeTester tester({.width = 200, .height = 50});
        tester.setContent([&] {
            Row(Modifier().width(c.rowWidth), {.horizontalArrangement = c.arrangement}, [&] {
                for (size_t i = 0; i < c.children.size(); ++i)
                    emitChild(c.children[i], i);
            });
        });
        for (size_t i = 0; i < c.expected.size(); ++i) {
            IntRect r = tester.onNodeWithTag(tagOf(i)).boundsInRoot;
            EXPECT_EQ((std::pair{r.left, r.width()}), c.expected[i]) << c.name << ", child " << i;
        }
    }
}

TEST(RowLayoutTest, crossAxisAlignmentsAndBaselines) {
    ComposeTester tester({.width = 200, .height = 100});
    auto withBaseline = [](const std::string& tag, int height, int baseline) {
        Layout(Modifier().alignByBaseline().testTag(tag),
               [height, baseline](MeasureScope& s, std::span<Measurable* const>, const unit::Constraints&) {
                   return s.layout(10, height, {}, baseline);
               });
    };
    tester.setContent([&] {
        Column([&] {
            Row(Modifier().height(30_dp), {.verticalAlignment = VerticalAlignment::CENTER_VERTICALLY}, [&] {
                Box(Modifier().size(10_dp).testTag("default"));
                Box(Modifier().size(10_dp).align(VerticalAlignment::TOP).testTag("top"));
                Box(Modifier().size(10_dp).align(VerticalAlignment::BOTTOM).testTag("bottom"));
            });
            Row(Modifier().testTag("baselineRow"), [&] {
                withBaseline("tall", 20, 15);
                withBaseline("short", 10, 4);
            });
            Column(Modifier().width(30_dp), {.horizontalAlignment = HorizontalAlignment::END}, [&] {
                Box(Modifier().size(10_dp).testTag("end"));
                Box(Modifier().size(10_dp).align(HorizontalAlignment::CENTER_HORIZONTALLY).testTag("middle"));
            });
        });
    });
    EXPECT_EQ(tester.onNodeWithTag("default").boundsInRoot.top, 10);
    EXPECT_EQ(tester.onNodeWithTag("top").boundsInRoot.top, 0);
    EXPECT_EQ(tester.onNodeWithTag("bottom").boundsInRoot.top, 20);
    // Baselines at 15 and 4 line up at 30 + 15; the row is tall enough for both (15 above, 6 below).
    EXPECT_EQ(tester.onNodeWithTag("tall").boundsInRoot.top, 30);
    EXPECT_EQ(tester.onNodeWithTag("short").boundsInRoot.top, 41);
    EXPECT_EQ(tester.onNodeWithTag("baselineRow").boundsInRoot.height(), 21);
    EXPECT_EQ(tester.onNodeWithTag("end").boundsInRoot.left, 20);
    EXPECT_EQ(tester.onNodeWithTag("middle").boundsInRoot.left, 10);
}

TEST(RowLayoutTest, aSpacerTakesOnlyTheSpaceItsModifierGives) {
    ComposeTester tester({.width = 100, .height = 50});
    tester.setContent([&] {
        Row(Modifier().testTag("row"), [&] {
            Box(Modifier().size(10_dp));
            Spacer(Modifier().width(5_dp));
            Box(Modifier().size(10_dp).testTag("after"));
            Spacer(Modifier());
        });
    });
    EXPECT_EQ(tester.onNodeWithTag("after").boundsInRoot.left, 15);
    EXPECT_EQ(tester.onNodeWithTag("row").boundsInRoot, (IntRect{0, 0, 25, 10}));
}

TEST(IntrinsicLayoutTest, aColumnOfRowsTakesItsWidestRowsMaxIntrinsicWidth) {
    ComposeTester tester({.width = 200, .height = 100});
    tester.setContent([&] {
        Column(Modifier().width(IntrinsicSize::MAX).testTag("column"), [&] {
            Row([&] {
                Box(Modifier().size(20_dp, 5_dp));
                Box(Modifier().padding(2_dp, 0_dp).size(10_dp, 5_dp));
            });
            Row(Modifier(), {.horizontalArrangement = Arrangement::spacedBy(3_dp)}, [&] {
                Box(Modifier().size(10_dp, 5_dp));
                Box(Modifier().size(12_dp, 5_dp));
            });
            Box(Modifier().fillMaxWidth().height(5_dp).testTag("fill"));
        });
    });
    EXPECT_EQ(tester.onNodeWithTag("column").boundsInRoot, (IntRect{0, 0, 34, 15}));
    EXPECT_EQ(tester.onNodeWithTag("fill").boundsInRoot.width(), 34);
}

TEST(ModifierLayoutTest, negativePaddingIsRefused) {
    try {
        Modifier().padding(0_dp, -1_dp);
        FAIL() << "negative padding accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Padding must be non-negative");
    }
    EXPECT_NO_THROW(Modifier().padding(0_dp));
}

TEST(ModifierLayoutTest, sizesResolveInChainOrder) {
    struct Case {
        std::string name;
        Modifier modifier;
        IntRect expected;
    };
    const std::vector<Case> cases = {
        {"the caller's size wins over the component's", Modifier().size(24_dp).size(48_dp), {0, 0, 24, 24}},
        {"sizeIn bounds a fill", Modifier().sizeIn(0_dp, 0_dp, 50_dp, 20_dp).fillMaxSize(), {0, 0, 50, 20}},
        {"fraction of the maximum", Modifier().fillMaxWidth(0.25f).height(5_dp), {0, 0, 50, 5}},
        {"a tag after padding sees the content inside it", Modifier().padding(3_dp, 4_dp).size(10_dp), {3, 4, 13, 14}},
        {"a tag before padding sees the padded size",
         Modifier().testTag("it").padding(3_dp, 4_dp).size(10_dp).testTag("inner"),
         {0, 0, 16, 18}},
        {"offset moves without resizing", Modifier().offset(-5_dp, 7_dp).size(10_dp), {-5, 7, 5, 17}},
        {"default min size yields to a caller's", Modifier().size(5_dp).defaultMinSize(40_dp, 40_dp), {0, 0, 5, 5}},
        {"default min size applies when free", Modifier().defaultMinSize(40_dp, 30_dp), {0, 0, 40, 30}},
        {"an unspecified (NaN) width leaves the width free", Modifier().width(Dp{NAN}).height(3_dp), {0, 0, 0, 3}},
        {"a size past the space is clamped", Modifier().size(500_dp), {0, 0, 200, 100}},
    };
    for (const auto& c : cases) {
        ComposeTester tester({.width = 200, .height = 100});
        tester.setContent([&] { Box(c.modifier.testTag("it")); });
        EXPECT_EQ(tester.onNodeWithTag("it").boundsInRoot, c.expected) << c.name;
    }
}

TEST(ModifierLayoutTest, layoutModifierMayPlaceContentAtNegativeOffsets) {
    ComposeTester tester({.width = 100, .height = 100});
    tester.setContent([&] {
        Box(Modifier().offset(20_dp, 20_dp), [&] {
            Box(Modifier()
                    .layout([](MeasureScope& s, Measurable& inner, const unit::Constraints& c) {
                        Placeable& p = inner.measure(c);
                        return s.layout(p.width() - 10, p.height(), [&](PlacementScope& at) { at.place(p, -10, -4); });
                    })
                    .size(30_dp)
                    .testTag("shifted"));
        });
    });
    EXPECT_EQ(tester.onNodeWithTag("shifted").boundsInRoot, (IntRect{10, 16, 40, 46}));
}

TEST(BoxWithConstraintsTest, contentSeesTheIncomingConstraints) {
    ComposeTester tester({.width = 400, .height = 300, .density = {2, 1.f}});
    std::vector<std::string> seen;
    tester.setContent([&] {
        Column([&] {
            BoxWithConstraints(Modifier().size(123_dp, 50_dp), {}, [&](const BoxWithConstraintsScope& scope) {
                seen.push_back(std::to_string(scope.constraints.maxWidth) + "px " +
                               std::to_string(int(scope.maxWidth.value)) + "dp");
                Box(Modifier().size(scope.maxWidth / 2, 5_dp).testTag("half"));
            });
            // Unbounded width, as inside a horizontally scrolling parent: counted as wide.
            Layout(
                Modifier(),
                [](MeasureScope& s, std::span<Measurable* const> children, const unit::Constraints& c) {
                    Placeable& p = children[0]->measure({0, unit::Constraints::INFINITE, 0, c.maxHeight});
                    return s.layout(0, p.height(), [&](PlacementScope& at) { at.place(p, 0, 0); });
                },
                [&] {
                    BoxWithConstraints(Modifier(), {}, [&](const BoxWithConstraintsScope& scope) {
                        Box(Modifier().size(1_dp).testTag(scope.maxWidth >= 600_dp ? "wide" : "narrow"));
                    });
                });
        });
    });
    EXPECT_EQ(seen.back(), "246px 123dp");
    EXPECT_EQ(tester.onNodeWithTag("half").boundsInRoot.width(), 123);
    EXPECT_EQ(tester.onAllNodesWithTag("wide").size(), 1u);
}

TEST(FlowRowTest, wrapsWhenTheNextChildDoesNotFit) {
    ComposeTester tester({.width = 100, .height = 100});
    tester.setContent([&] {
        FlowRow(
            Modifier().width(35_dp).testTag("flow"),
            {.horizontalArrangement = Arrangement::spacedBy(2_dp), .verticalArrangement = Arrangement::spacedBy(1_dp)},
            [&] {
                for (size_t i = 0; i < 4; ++i)
                    Box(Modifier().size(10_dp, i == 1 ? 6_dp : 4_dp).testTag(tagOf(i)));
            });
    });
    std::vector<std::pair<int, int>> at;
    for (size_t i = 0; i < 4; ++i) {
        auto r = tester.onNodeWithTag(tagOf(i)).boundsInRoot;
        at.emplace_back(r.left, r.top);
    }
    EXPECT_EQ(at, (std::vector<std::pair<int, int>>{{0, 0}, {12, 0}, {24, 0}, {0, 7}}));
    EXPECT_EQ(tester.onNodeWithTag("flow").boundsInRoot.height(), 11);
}

}  // namespace
}  // namespace orv::ui::layout
