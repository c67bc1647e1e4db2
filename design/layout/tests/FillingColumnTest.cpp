#include "design/layout/FillingColumn.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/layout/Box.hpp"
#include "ui/layout/LayoutId.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::layout {
namespace {

using ui::layout::Modifier;
using ui::unit::Constraints;
using ui::unit::Dp;

// A child of a fixed height in px (density 1), tagged by its index, the marked ones with Fills.
struct Child {
    int height;
    bool marked = false;
};

struct Outcome {
    std::vector<int> heights;
    std::vector<int> tops;
    int area = 0;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "heights";
    for (int h : o.heights)
        out << ' ' << h;
    out << ", tops";
    for (int t : o.tops)
        out << ' ' << t;
    return out << ", area " << o.area;
}

// The area's children laid out by the filling rule in a viewport `viewport` px high, 200 px wide.
Outcome laidOut(const std::vector<Child>& children, int viewport) {
    ui::test::ComposeTester tester({.width = 200, .height = 2000});
    tester.setContent([&] {
        ui::layout::Layout(
            Modifier().width(Dp{200}).testTag("area"),
            [viewport](ui::layout::MeasureScope& scope, std::span<ui::layout::Measurable* const> measurables,
                       const Constraints& constraints) {
                return fillingMeasure(scope, measurables, constraints, viewport, 12);
            },
            [&] {
                for (std::size_t i = 0; i < children.size(); ++i) {
                    Modifier child = Modifier().fillMaxWidth().sizeIn(
                        Dp{Dp::UNSPECIFIED}, Dp{float(children[i].height)}, Dp{Dp::UNSPECIFIED}, Dp{Dp::UNSPECIFIED});
                    if (children[i].marked)
                        child = child.then(ui::layout::layoutId(Fills{}));
                    ui::layout::Box(child.testTag(std::to_string(i)));
                }
            });
    });
    Outcome outcome;
    const int top = tester.onNodeWithTag("area").boundsInRoot.top;
    outcome.area = tester.onNodeWithTag("area").boundsInRoot.height();
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto bounds = tester.onNodeWithTag(std::to_string(i)).boundsInRoot;
        outcome.heights.push_back(bounds.height());
        outcome.tops.push_back(bounds.top - top);
    }
    return outcome;
}

TEST(FillingColumnTest, TheMarkedChildTakesWhatTheViewportLeaves) {
    const std::vector<Child> three{{100}, {200, true}, {50}};
    struct Case {
        const char* name;
        std::vector<Child> children;
        int viewport;
        Outcome expected;
    };
    const std::vector<Case> cases{
        {"room to fill: the area is the viewport", three, 600, {{100, 426, 50}, {0, 112, 550}, 600}},
        {"too tall: the filler keeps its height and the area scrolls",
         three,
         300,
         {{100, 200, 50}, {0, 112, 324}, 374}},
        {"less than the others: least height 0", three, 150, {{100, 200, 50}, {0, 112, 324}, 374}},
        {"nothing marked: stacked", {{100}, {200}, {50}}, 600, {{100, 200, 50}, {0, 112, 324}, 374}},
        {"a second marked child is ordinary",
         {{100, true}, {200, true}, {50}},
         600,
         {{326, 200, 50}, {0, 338, 550}, 600}},
        {"an unbounded viewport stretches nothing", three, Constraints::INFINITE, {{100, 200, 50}, {0, 112, 324}, 374}},
        {"one child alone has no gap", {{40, true}}, 90, {{90}, {0}, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(laidOut(c.children, c.viewport), c.expected);
    }
}

TEST(FillingColumnTest, TheAreaFillsWhatTheFooterLeavesAndScrollsWhenTaller) {
    ui::test::ComposeTester tester({.width = 200, .height = 400});
    const auto show = [&](int fillerHeight) {
        tester.setContent([fillerHeight] {
            FillingColumn(
                Modifier().fillMaxSize(),
                [] { ui::layout::Box(Modifier().fillMaxWidth().height(Dp{60}).testTag("footer")); },
                [fillerHeight] {
                    ui::layout::Box(Modifier().fillMaxWidth().height(Dp{50}).testTag("top"));
                    ui::layout::Box(Modifier()
                                        .fillMaxWidth()
                                        .sizeIn(Dp{Dp::UNSPECIFIED}, Dp{float(fillerHeight)}, Dp{Dp::UNSPECIFIED},
                                                Dp{Dp::UNSPECIFIED})
                                        .then(ui::layout::layoutId(Fills{}))
                                        .testTag("filler"));
                });
        });
    };
    show(100);
    // 400 - 60 footer - 12 gap = 328 for the area; 328 - 50 - 12 = 266 for the filler.
    EXPECT_EQ(tester.onNodeWithTag("filler").boundsInRoot, (ui::unit::IntRect{0, 62, 200, 328}));
    EXPECT_EQ(tester.onNodeWithTag("footer").boundsInRoot, (ui::unit::IntRect{0, 340, 200, 400}));
    show(500);
    EXPECT_EQ(tester.onNodeWithTag("filler").boundsInRoot.height(), 500);
    EXPECT_EQ(tester.onNodeWithTag("footer").boundsInRoot.top, 340) << "the footer stays in view";
}

}  // namespace
}  // namespace orv::design::layout
