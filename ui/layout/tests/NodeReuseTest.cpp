#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/layout/Box.hpp"
#include "ui/layout/FlowRow.hpp"
#include "ui/layout/Layout.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::layout {
namespace {

using namespace unit::literals;
using graphics::Color;
using test::ComposeTester;

// Column { Row { a (4x4), b (6x6 with padding `pad` around red) }, outer (w x w) { inner (fills outer) } }:
// seven nodes with the root. Every state is read by composition, so each write recomposes from the root.
struct Tree {
    runtime::MutableState<Color> colorA{Color::GREEN};
    runtime::MutableState<float> pad{0.f};
    runtime::MutableState<float> outerSize{8.f};

    void content() {
        Column(Modifier(), {}, [this] {
            Row(Modifier(), {}, [this] {
                Box(Modifier().size(4_dp).background(colorA.value()).testTag("a"));
                Box(Modifier().size(6_dp).padding(unit::Dp{pad.value()}).background(Color::RED).testTag("b"));
            });
            Box(Modifier().size(unit::Dp{outerSize.value()}).testTag("outer"), {},
                [] { Box(Modifier().fillMaxSize().background(Color::BLUE).testTag("inner")); });
        });
    }
};

TEST(NodeReuseTest, aReusedNodeMeasuresAgainOnlyWhenItsInputsOrConstraintsChange) {
    struct Case {
        std::string name;
        std::function<void(Tree&)> change;
        uint64_t measured;  // nodes that ran their measurement in the frame
        std::function<void(ComposeTester&)> check;
    };
    std::vector<Case> cases = {
        {"a colour (drawing only)", [](Tree& t) { t.colorA.setValue(Color::BLACK); }, 0,
         [](ComposeTester& tester) { EXPECT_EQ(tester.captureToImage().pixel(1, 1), Color::BLACK); }},
        // b, and the ancestors whose child changed: root, column, row.
        {"b's padding", [](Tree& t) { t.pad.setValue(2.f); }, 4,
         [](ComposeTester& tester) {
             EXPECT_EQ(tester.captureToImage().pixel(5, 1), Color::TRANSPARENT);
             EXPECT_EQ(tester.captureToImage().pixel(7, 3), Color::RED);
             EXPECT_EQ(tester.captureToImage().pixel(1, 1), Color::GREEN);
         }},
        // outer's own size, and inner (its inputs are equal, its constraints are not); root and column above.
        {"outer's size (inner's constraints)", [](Tree& t) { t.outerSize.setValue(5.f); }, 4,
         [](ComposeTester& tester) {
             auto inner = tester.onNodeWithTag("inner").boundsInRoot;
             EXPECT_EQ(inner, (unit::IntRect{0, 6, 5, 11}));
             EXPECT_EQ(tester.captureToImage().pixel(4, 10), Color::BLUE);
             EXPECT_EQ(tester.captureToImage().pixel(6, 12), Color::TRANSPARENT);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeTester tester({.width = 20, .height = 20});
        Tree tree;
        tester.setContent([&] { tree.content(); });
        auto measures = tester.measureCount(), recompositions = tester.recompositionCount();
        // A recomposition where nothing changed measures nothing.
        tester.scene().composition().invalidate(runtime::Phase::COMPOSITION);
        tester.waitForIdle();
        EXPECT_EQ(tester.recompositionCount(), recompositions + 1);
        EXPECT_EQ(tester.measureCount(), measures);

        c.change(tree);
        tester.waitForIdle();
        EXPECT_EQ(tester.recompositionCount(), recompositions + 2);
        EXPECT_EQ(tester.measureCount(), measures + c.measured);
        c.check(tester);
    }
}

TEST(NodeReuseTest, aLayoutThatMayReadStateMeasuresOnEveryPassAndAResizeMeasuresAll) {
    ComposeTester tester({.width = 20, .height = 20});
    runtime::MutableState<int> unrelated(0);
    int customRuns = 0;
    tester.setContent([&] {
        (void)unrelated.value();
        Box(Modifier().size(3_dp).testTag("plain"));
        Layout(Modifier().testTag("custom"),
               [&](MeasureScope& s, std::span<Measurable* const>, const unit::Constraints& c) {
                   ++customRuns;
                   return s.layout(c.maxWidth / 2, 2);
               });
    });
    int runs = customRuns;
    unrelated.setValue(1);
    tester.waitForIdle();
    // The function's node and its parent (the root) measure; the plain box keeps its measurement.
    EXPECT_EQ(customRuns, runs + 1);
    EXPECT_EQ(tester.onNodeWithTag("plain").boundsInRoot, (unit::IntRect{0, 0, 3, 3}));

    auto measures = tester.measureCount();
    tester.scene().resize(16, 20);
    tester.waitForIdle();
    EXPECT_EQ(tester.measureCount(), measures + 3);
    EXPECT_EQ(tester.onNodeWithTag("custom").boundsInRoot.width(), 8);
}

TEST(NodeReuseTest, removingAKeyedChildMovesTheOthersIntoPlace) {
    ComposeTester tester({.width = 4, .height = 8});
    runtime::MutableState<std::vector<int>> keys(std::vector<int>{0, 1, 2, 3});
    const Color colors[] = {Color::RED, Color::GREEN, Color::BLUE, Color::BLACK};
    tester.setContent([&] {
        Column(Modifier(), {}, [&] {
            for (int k : keys.value())
                runtime::key(k, [&] { Box(Modifier().size(2_dp).background(colors[k])); });
        });
    });
    keys.setValue({0, 2, 3});
    tester.waitForIdle();
    const auto& image = tester.captureToImage();
    EXPECT_EQ(image.pixel(1, 1), Color::RED);
    EXPECT_EQ(image.pixel(1, 3), Color::BLUE);
    EXPECT_EQ(image.pixel(1, 5), Color::BLACK);
    EXPECT_EQ(image.pixel(1, 7), Color::TRANSPARENT);
    keys.setValue({3, 0});
    tester.waitForIdle();
    EXPECT_EQ(tester.captureToImage().pixel(1, 1), Color::BLACK);
    EXPECT_EQ(tester.captureToImage().pixel(1, 3), Color::RED);
    EXPECT_EQ(tester.captureToImage().pixel(1, 5), Color::TRANSPARENT);
}

// Row { "first", a restart scope emitting `count` boxes of `color`, "last" }, and under it a Box whose content is a
// restart scope reading `inner`: a scope composed alone puts its nodes between the ones around it.
TEST(NodeReuseTest, aRestartScopeComposedAloneReplacesOnlyItsOwnNodes) {
    struct Case {
        std::string name;
        std::function<void()> change;
        int scopeRuns;      // runs of the row's scope
        uint64_t measured;  // measurements counted over the nodes in the tree
        std::vector<std::pair<std::string, unit::IntRect>> bounds;
    };
    runtime::MutableState<Color> color(Color::RED);
    runtime::MutableState<int> count(1);
    runtime::MutableState<float> inner(2.f);
    int rootRuns = 0, scopeRuns = 0;
    ComposeTester tester({.width = 20, .height = 20});
    tester.setContent([&] {
        ++rootRuns;
        Column(Modifier(), {}, [&] {
            Row(Modifier(), {}, [&] {
                Box(Modifier().size(2_dp).background(Color::GREEN).testTag("first"));
                runtime::restartableGroup(Site::current(), [&] {
                    ++scopeRuns;
                    for (int i = 0; i < count.value(); ++i)
                        Box(Modifier().size(2_dp).background(color.value()).testTag("part" + std::to_string(i)));
                });
                Box(Modifier().size(2_dp).background(Color::BLUE).testTag("last"));
            });
            Box(Modifier().testTag("holder"), {}, [&] {
                runtime::restartableGroup(Site::current(), [&] {
                    Box(Modifier().size(unit::Dp{inner.value()}).background(Color::BLACK).testTag("inner"));
                });
            });
        });
    });
    std::vector<Case> cases = {
        {"a colour: the scope runs, nothing measures",
         [&] { color.setValue(Color::WHITE); },
         1,
         0,
         {{"first", {0, 0, 2, 2}}, {"part0", {2, 0, 4, 2}}, {"last", {4, 0, 6, 2}}}},
        // The new box, the last one (the space left to it changed), and the row, column and root above.
        {"one box more: the last one moves",
         [&] { count.setValue(2); },
         1,
         5,
         {{"part0", {2, 0, 4, 2}}, {"part1", {4, 0, 6, 2}}, {"last", {6, 0, 8, 2}}, {"inner", {0, 2, 2, 4}}}},
        // The last one, the row, column and root measure (4); the two boxes leave with their one measurement each.
        {"no box: the last follows the first",
         [&] { count.setValue(0); },
         1,
         2,
         {{"first", {0, 0, 2, 2}}, {"last", {2, 0, 4, 2}}}},
        // The inner box, its holder and the column and root above; the row keeps its measurement.
        {"a scope inside a box: the row's scope does not run",
         [&] { inner.setValue(3.f); },
         0,
         4,
         {{"inner", {0, 2, 3, 5}}, {"holder", {0, 2, 3, 5}}, {"last", {2, 0, 4, 2}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int roots = rootRuns, scopes = scopeRuns;
        const auto measures = tester.measureCount();
        c.change();
        tester.waitForIdle();
        EXPECT_EQ(rootRuns, roots);
        EXPECT_EQ(scopeRuns, scopes + c.scopeRuns);
        EXPECT_EQ(tester.measureCount(), measures + c.measured);
        for (const auto& [tag, rect] : c.bounds)
            EXPECT_EQ(tester.onNodeWithTag(tag).boundsInRoot, rect) << tag;
    }
    EXPECT_EQ(tester.captureToImage().pixel(1, 1), Color::GREEN);
    EXPECT_EQ(tester.captureToImage().pixel(3, 1), Color::BLUE);
    EXPECT_EQ(tester.captureToImage().pixel(2, 4), Color::BLACK);
    EXPECT_TRUE(tester.onAllNodesWithTag("part0").empty());
}

// Row { for each row: a skippable group keyed by the row { a box of the row's width } , then a box `gap` wide }:
// the whole screen state is read at the root, so every write composes from there.
TEST(NodeReuseTest, aSkippedGroupKeepsItsNodesInPlaceBetweenChangingSiblings) {
    struct RowData {
        int id;
        float width;
        bool operator==(const RowData&) const = default;
    };
    struct Screen {
        std::vector<RowData> rows;
        float gap = 1.f;
        bool operator==(const Screen&) const = default;
    };
    runtime::MutableState<Screen> screen(Screen{{{1, 2.f}, {2, 3.f}, {3, 1.f}}, 1.f});
    runtime::MutableState<Color> shade(Color::RED);
    auto runs = std::make_shared<std::vector<int>>();
    ComposeTester tester({.width = 40, .height = 10});
    tester.setContent([&] {
        const Screen now = screen.value();
        Row(Modifier(), {}, [&] {
            for (const RowData& row : now.rows) {
                runtime::key(row.id, [&] {
                    runtime::skippableGroup(Site::current(), runtime::Keys(row), [runs, row, shade] {
                        runs->push_back(row.id);
                        Box(Modifier()
                                .size(unit::Dp{row.width}, 2_dp)
                                .background(Color::GREEN)
                                .testTag("row" + std::to_string(row.id)));
                        runtime::restartableGroup(Site::current(), [row, shade] {
                            Box(Modifier()
                                    .size(1_dp)
                                    .background(shade.value())
                                    .testTag("mark" + std::to_string(row.id)));
                        });
                    });
                });
                Box(Modifier().size(unit::Dp{now.gap}, 2_dp).testTag("gap" + std::to_string(row.id)));
            }
        });
    });
    auto edit = [&](auto change) {
        return [&screen, change] {
            Screen next = screen.peek();
            change(next);
            screen.setValue(next);
        };
    };
    struct Case {
        std::string name;
        std::function<void()> change;
        std::vector<int> ran;
        // The tags in the row, left to right, with their left edge.
        std::vector<std::pair<std::string, int>> lefts;
    };
    std::vector<Case> cases = {
        {"the gaps widen: no row runs, each keeps its nodes and moves",
         edit([](Screen& s) { s.gap = 2.f; }),
         {},
         {{"row1", 0}, {"mark1", 2}, {"gap1", 3}, {"row2", 5}, {"mark2", 8}, {"gap2", 9}, {"row3", 11}}},
        {"one row wider: it alone runs",
         edit([](Screen& s) { s.rows[1].width = 4.f; }),
         {2},
         {{"row1", 0}, {"row2", 5}, {"mark2", 9}, {"gap2", 10}, {"row3", 12}, {"mark3", 13}}},
        {"rows reordered and one new: the moved ones keep their nodes, in the new order",
         edit([](Screen& s) {
             s.rows = {s.rows[2], {4, 1.f}, s.rows[0]};
         }),
         {4},
         {{"row3", 0}, {"mark3", 1}, {"gap3", 2}, {"row4", 4}, {"gap4", 6}, {"row1", 8}, {"mark1", 10}}},
        {"a state read inside: the marks compose alone",
         [&] { shade.setValue(Color::BLUE); },
         {},
         {{"row3", 0}, {"mark3", 1}, {"row4", 4}, {"mark4", 5}, {"row1", 8}, {"mark1", 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runs->clear();
        c.change();
        tester.waitForIdle();
        EXPECT_EQ(*runs, c.ran);
        for (const auto& [tag, left] : c.lefts)
            EXPECT_EQ(tester.onNodeWithTag(tag).boundsInRoot.left, left) << tag;
        const auto image = tester.captureToImage();
        for (const auto& [tag, left] : c.lefts) {
            const Color want = tag.starts_with("row")   ? Color::GREEN
                               : tag.starts_with("gap") ? Color::TRANSPARENT
                                                        : shade.peek();
            EXPECT_EQ(image.pixel(left, 0), want) << tag;
        }
    }
    EXPECT_TRUE(tester.onAllNodesWithTag("row2").empty());
    EXPECT_TRUE(tester.onAllNodesWithTag("mark2").empty());
}

// A flow row in a box of `width` holding three 4 x 4 boxes: it keeps its measurement while its options, children
// and constraints are the same, and lays out anew when one of them changes.
TEST(NodeReuseTest, aFlowRowKeepsItsMeasurementOnlyWhileItsOptionsAndConstraintsAreTheSame) {
    struct Flow {
        float gap = 1.f;
        int perLine = 3;
        float width = 20.f;
        int unrelated = 0;
        bool operator==(const Flow&) const = default;
    };
    struct Case {
        std::string name;
        std::function<void(Flow&)> change;
        bool measuresAgain;
        unit::IntRect third;  // where the third box ends up
    };
    const std::vector<Case> cases = {
        {"equal values", [](Flow& f) { ++f.unrelated; }, false, {10, 0, 14, 4}},
        {"a wider gap", [](Flow& f) { f.gap = 2.f; }, true, {12, 0, 16, 4}},
        {"two a line", [](Flow& f) { f.perLine = 2; }, true, {0, 5, 4, 9}},
        {"a narrower box", [](Flow& f) { f.width = 12.f; }, true, {0, 5, 4, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runtime::MutableState<Flow> flow{Flow{}};
        ComposeTester tester({.width = 30, .height = 30});
        tester.setContent([&] {
            const Flow& f = flow.value();
            Box(Modifier().width(unit::Dp{f.width}), {}, [&] {
                FlowRow(Modifier(),
                        {.horizontalArrangement = Arrangement::spacedBy(unit::Dp{f.gap}),
                         .verticalArrangement = Arrangement::spacedBy(1_dp),
                         .maxItemsInEachRow = f.perLine},
                        [] {
                            for (int i = 0; i < 3; ++i)
                                Box(Modifier().size(4_dp).testTag("box" + std::to_string(i)));
                        });
            });
        });
        const LayoutNode& row = *tester.scene().root()->children()[0]->children()[0];
        const auto measures = row.measureCount();
        Flow next = flow.peek();
        c.change(next);
        flow.setValue(next);
        tester.waitForIdle();
        ASSERT_EQ(&row, tester.scene().root()->children()[0]->children()[0].get());
        EXPECT_EQ(row.measureCount() > measures, c.measuresAgain);
        EXPECT_EQ(tester.onNodeWithTag("box2").boundsInRoot, c.third);
    }
}

}  // namespace
}  // namespace orv::ui::layout
