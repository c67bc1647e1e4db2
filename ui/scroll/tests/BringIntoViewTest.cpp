/*
 * Checks how far scrolling goes to make a node visible, first as plain arithmetic on edges, then
 * through real layouts. The layout tests launch a request in the composition's effect scope or go
 * through the tester, let the work settle, and read the outcome from ScrollState handles that
 * share their state with the containers. Layout counts taken on both sides of a suspension show
 * when the requesting coroutine resumes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/scroll/BringIntoView.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::scroll {
namespace {

using namespace unit::literals;
using layout::Box;
using layout::Modifier;
using platform::concurrent::Task;
using test::ComposeTester;

TEST(BringIntoViewTest, theLeastScrollShowsTheNearerEdgeAndAlignsALargerNodeAtItsStart) {
    // A positive result scrolls towards the end. 350..450 ends 50 past 400, so 50 is enough;
    // 450..900 is 450 long and cannot fit into 300, so its start is brought to 100 by a scroll of
    // 350.
    struct Case {
        int start, end, expected;
    };
    // A viewport over [100, 400).
    for (Case c : {Case{150, 250, 0}, Case{100, 400, 0}, Case{350, 450, 50}, Case{50, 150, -50}, Case{450, 900, 350},
                   Case{-500, 50, -600}, Case{50, 450, -50}}) {
        EXPECT_EQ(leastScrollToShow(c.start, c.end, 100, 400), c.expected) << c.start << ".." << c.end;
    }
}

struct Brought {
    bool done = false;
    uint64_t layoutsBefore = 0;
    uint64_t layoutsAtResume = 0;
};

// The requester and the result are taken by value, so the coroutine's frame keeps its own copies
// while suspended. The tester is a bare pointer and must outlive the coroutine.
Task<void> bring(BringIntoViewRequester requester, ComposeTester* tester, std::shared_ptr<Brought> out) {
    out->layoutsBefore = tester->layoutCount();
    co_await requester.bringIntoView();
    out->layoutsAtResume = tester->layoutCount();
    out->done = true;
}

TEST(BringIntoViewTest, aBoxInAHorizontalScrollComesIntoViewByTheLeastDistanceAfterOneLayout) {
    ComposeTester tester({.width = 400, .height = 100});
    ScrollState state(0);
    std::vector<BringIntoViewRequester> requesters(10);
    tester.setContent([&] {
        layout::Row(Modifier().size(300_dp, 80_dp).then(horizontalScroll(state)), [&] {
            for (const auto& r : requesters)
                Box(Modifier().size(80_dp).then(bringIntoViewRequester(r)));
        });
    });
    struct Case {
        int box;
        int value;
        bool moves;
    };
    // The cases share one state, so their order matters. Box 7 spans 560..640 and needs 640 - 300
    // = 340; box 2 starts at 160, now before the viewport, so the value goes back to 160; box 3 at
    // 240..320 then already lies within 160..460.
    for (Case c : {Case{7, 340, true}, Case{2, 160, true}, Case{3, 160, false}}) {
        SCOPED_TRACE("box " + std::to_string(c.box));
        auto out = std::make_shared<Brought>();
        tester.scene().composition().effectScope().launch(bring(requesters[c.box], &tester, out));
        tester.waitForIdle();
        // Stops the test here if the coroutine has not finished: layoutsAtResume would still be 0
        // and the unsigned subtraction below could wrap around.
        ASSERT_TRUE(out->done);
        EXPECT_EQ(state.value(), c.value);
        EXPECT_EQ(out->layoutsAtResume - out->layoutsBefore, c.moves ? 1u : 0u)
            << "resumes after the layout that applied the scroll";
    }
}

// A 200 x 300 page at density 1: 400 px, a 200 px wide strip of ten 80 px boxes (100 px high), 400 px.
struct NestedPage {
    ComposeTester tester{{.width = 200, .height = 300}};
    ScrollState page{0};
    ScrollState strip{0};
    BringIntoViewRequester requester;

    NestedPage() {
        // The content captures `this`, so a NestedPage must stay at its address while the
        // composition can run it again.
        tester.setContent([this] {
            layout::Column(Modifier().size(200_dp, 300_dp).then(verticalScroll(page)).testTag("page"), [this] {
                Box(Modifier().fillMaxWidth().height(400_dp));
                layout::Row(Modifier().fillMaxWidth().height(100_dp).then(horizontalScroll(strip)), [this] {
                    for (int i = 0; i < 10; ++i) {
                        auto box = Modifier().size(80_dp, 100_dp).testTag("box " + std::to_string(i));
                        Box(i == 5 ? box.then(bringIntoViewRequester(requester)) : box);
                    }
                });
                Box(Modifier().fillMaxWidth().height(400_dp));
            });
        });
    }
};

TEST(BringIntoViewTest, aBoxInAStripInsideAPageMovesBothInnerFirstEachByTheLeast) {
    struct Case {
        const char* name;
        std::function<void(NestedPage&)> bring;
    };
    std::vector<Case> cases = {
        {"bringIntoView",
         [](NestedPage& p) {
             p.tester.scene().composition().effectScope().launch(
                 bring(p.requester, &p.tester, std::make_shared<Brought>()));
             p.tester.waitForIdle();
         }},
        {"performScrollTo",
         [](NestedPage& p) { p.tester.performScrollTo(p.tester.onNode(semantics::hasTestTag("box 5"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NestedPage nested;
        c.bring(nested);
        // Box 5 is at 400..480 in the strip (200 wide) and the strip at 400..500 in the page (300 high).
        EXPECT_EQ(nested.strip.value(), 280);
        // The strip moves by 480 - 200 = 280 and the page by 500 - 300 = 200, each just far enough
        // to show the end edge.
        EXPECT_EQ(nested.page.value(), 200);
        auto box = nested.tester.onNodeWithTag("box 5").boundsInRoot;
        EXPECT_EQ(box, (unit::IntRect{120, 200, 200, 300}));

        auto page = nested.tester.onNode(semantics::hasTestTag("page"));
        ASSERT_TRUE(page.config.verticalScrollAxisRange);
        EXPECT_EQ(page.config.verticalScrollAxisRange->value(), 200.f);
        // The content is 400 + 100 + 400 = 900 px high, which leaves 600 beyond the 300 px
        // viewport.
        EXPECT_EQ(page.config.verticalScrollAxisRange->maxValue(), 600.f);
        EXPECT_FALSE(page.config.horizontalScrollAxisRange);
    }
}

}  // namespace
}  // namespace orv::ui::scroll
