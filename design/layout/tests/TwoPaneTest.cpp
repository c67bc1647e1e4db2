#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "design/layout/FoldAwareBox.hpp"
#include "design/layout/OrvelBreakpoints.hpp"
#include "design/layout/OrvelTwoPane.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::layout {
namespace {

using ui::layout::Box;
using ui::layout::Modifier;
using ui::runtime::MutableState;
using ui::test::ComposeTester;
using ui::unit::Dp;
using ui::unit::IntRect;

WindowFold verticalFold(float left, float right, bool separating = true) {
    return {{left, 0, right, 600}, true, separating};
}

// A two-pane layout `width` dp wide starting `x` dp from the window's left edge, under the fold in `fold`.
struct TwoPaneHost {
    ComposeTester tester{{.width = 1400, .height = 600}};
    MutableState<float> width{1000};
    MutableState<std::optional<WindowFold>> fold{};

    explicit TwoPaneHost(float x = 0, OrvelTwoPaneOptions options = {}) {
        tester.setContent([this, x, options] {
            ui::runtime::CompositionLocalProvider({LocalWindowFold.provides(fold.value())}, [&] {
                Box(Modifier().padding(Dp{x}, Dp{0}, Dp{0}, Dp{0}).width(Dp{width.value()}).height(Dp{100}), [&] {
                    OrvelTwoPane([] { Box(Modifier().fillMaxSize().testTag("first")); },
                                 [] { Box(Modifier().fillMaxSize().testTag("second")); }, {}, options);
                });
            });
        });
    }
    IntRect first() const { return tester.onNodeWithTag("first").boundsInRoot; }
    IntRect second() const { return tester.onNodeWithTag("second").boundsInRoot; }
};

TEST(TwoPaneTest, withoutAFoldTheWidthIsSplitAroundTheGapAndFollowsAResize) {
    TwoPaneHost host;
    EXPECT_EQ(host.first(), (IntRect{0, 0, 494, 100}));
    EXPECT_EQ(host.second(), (IntRect{506, 0, 1000, 100}));
    host.width.setValue(700);
    host.tester.waitForIdle();
    EXPECT_EQ(host.first(), (IntRect{0, 0, 344, 100}));
    EXPECT_EQ(host.second(), (IntRect{356, 0, 700, 100}));
}

TEST(TwoPaneTest, aSeparatingVerticalFoldPutsThePanesOnItsTwoSides) {
    TwoPaneHost host;
    host.width.setValue(1200);
    host.fold.setValue(verticalFold(590, 610));
    host.tester.waitForIdle();
    EXPECT_EQ(host.first(), (IntRect{0, 0, 584, 100}));
    EXPECT_EQ(host.second(), (IntRect{616, 0, 1200, 100}));

    // Folds that do not part the layout: the width rule, (W - gap) / 2.
    const struct {
        const char* what;
        std::optional<WindowFold> fold;
    } others[] = {
        {"not separating", verticalFold(590, 610, false)},
        {"horizontal", WindowFold{{0, 40, 1400, 60}, false, true}},
        {"below the box", WindowFold{{590, 300, 610, 600}, true, true}},
        {"none", std::nullopt},
    };
    for (const auto& other : others) {
        host.fold.setValue(other.fold);
        host.tester.waitForIdle();
        EXPECT_EQ(host.first(), (IntRect{0, 0, 594, 100})) << other.what;
    }
}

TEST(TwoPaneTest, aFoldTooNearTheBoxEdgeGivesTheWidthRule) {
    // The box runs from 400 to 1200 px: the fold is 190 px in, under a quarter of 800.
    TwoPaneHost host(400);
    host.width.setValue(800);
    host.fold.setValue(verticalFold(590, 610));
    host.tester.waitForIdle();
    EXPECT_EQ(host.first(), (IntRect{400, 0, 794, 100}));
}

TEST(TwoPaneTest, aBoxNarrowerThanTheGapGivesAnEmptyFirstPane) {
    TwoPaneHost host(0, {.firstPaneWidth = [](Dp width) { return width; }});
    host.width.setValue(10);
    host.tester.waitForIdle();
    EXPECT_EQ(host.first().width(), 0);
    host.width.setValue(100);
    host.tester.waitForIdle();
    EXPECT_EQ(host.first().width(), 88);
}

TEST(TwoPaneTest, theContentSeesTheCrossingBeforeTheFirstFrameAndAnEqualFoldRecomposesNothing) {
    ComposeTester tester({.width = 1200, .height = 100});
    MutableState<std::optional<WindowFold>> fold(verticalFold(590, 610));
    std::vector<std::optional<FoldCrossing>> seen;
    tester.setContent([&] {
        ui::runtime::CompositionLocalProvider({LocalWindowFold.provides(fold.value())}, [&] {
            FoldAwareBox(Modifier().fillMaxSize(),
                         [&](const ui::layout::BoxWithConstraintsScope&, const std::optional<FoldCrossing>& crossing) {
                             seen.push_back(crossing);
                         });
        });
    });
    // The box's content is composed once the box has been placed, so it sees the crossing before the first frame
    // is drawn (at most a none before it).
    ASSERT_FALSE(seen.empty());
    EXPECT_LE(seen.size(), 2u);
    if (seen.size() == 2)
        EXPECT_EQ(seen[0], std::nullopt);
    EXPECT_EQ(seen.back(), (FoldCrossing{590, 610, true}));

    const size_t composed = seen.size();
    auto before = tester.recompositionCount();
    fold.setValue(verticalFold(590, 610));
    tester.waitForIdle();
    EXPECT_EQ(tester.recompositionCount(), before);
    EXPECT_EQ(seen.size(), composed);

    fold.setValue(std::nullopt);
    tester.waitForIdle();
    EXPECT_EQ(seen.back(), std::nullopt);
}

// A scrolled box moves in the window on every step; it composes again only when the crossing it sees changes.
TEST(TwoPaneTest, aBoxScrolledThroughTheWindowComposesAgainOnlyWhenItsCrossingChanges) {
    ComposeTester tester({.width = 1200, .height = 200});
    MutableState<std::optional<WindowFold>> fold{};
    ui::scroll::ScrollState scroll;
    std::vector<std::optional<FoldCrossing>> seen;
    tester.setContent([&] {
        ui::runtime::CompositionLocalProvider({LocalWindowFold.provides(fold.value())}, [&] {
            ui::layout::Column(Modifier().fillMaxSize().then(ui::scroll::verticalScroll(scroll)), {}, [&] {
                Box(Modifier().fillMaxWidth().height(Dp{300}));
                FoldAwareBox(Modifier().fillMaxWidth().height(Dp{100}),
                             [&](const ui::layout::BoxWithConstraintsScope&,
                                 const std::optional<FoldCrossing>& crossing) { seen.push_back(crossing); });
                Box(Modifier().fillMaxWidth().height(Dp{300}));
            });
        });
    });
    const size_t composed = seen.size();
    const auto before = tester.recompositionCount();
    for (int step = 0; step < 5; ++step) {
        scroll.scrollBy(40);
        tester.waitForIdle();
    }
    EXPECT_EQ(tester.recompositionCount(), before) << "no fold: moving changes nothing the content sees";
    EXPECT_EQ(seen.size(), composed);

    // A horizontal fold across the window's middle: the box sees it once it lies across it, and not again while
    // the crossing stays the same (the fold moves through it as it scrolls, so each step is a new crossing).
    fold.setValue(WindowFold{{0, 90, 1200, 110}, false, true});
    tester.waitForIdle();
    scroll.scrollTo(300 - 50);
    tester.waitForIdle();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (FoldCrossing{40, 60, false}));
    const size_t across = seen.size();
    scroll.scrollTo(0);
    tester.waitForIdle();
    EXPECT_EQ(seen.back(), std::nullopt) << "scrolled below the fold";
    EXPECT_GT(seen.size(), across);
}

TEST(TwoPaneTest, foldCrossingsLeaveAQuarterOnEachSide) {
    const IntRect box{100, 0, 900, 400};
    const struct {
        const char* what;
        std::optional<WindowFold> fold;
        std::optional<FoldCrossing> crossing;
    } cases[] = {
        {"vertical, in the middle", verticalFold(480, 520), FoldCrossing{380, 420, true}},
        {"vertical, exactly a quarter in", verticalFold(300, 310), FoldCrossing{200, 210, true}},
        {"vertical, just under a quarter in", verticalFold(299, 310), std::nullopt},
        {"vertical, a quarter left after it", verticalFold(650, 700), FoldCrossing{550, 600, true}},
        {"vertical, above the box", WindowFold{{480, -50, 520, 0}, true, true}, std::nullopt},
        {"horizontal, in the middle", WindowFold{{0, 190, 1000, 210}, false, true}, FoldCrossing{190, 210, false}},
        {"horizontal, beside the box", WindowFold{{900, 190, 1000, 210}, false, true}, std::nullopt},
        {"not separating", verticalFold(480, 520, false), std::nullopt},
        {"no fold", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldCrossing(c.fold, box), c.crossing) << c.what;
    EXPECT_EQ(foldCrossing(verticalFold(480, 520), IntRect{100, 0, 100, 400}), std::nullopt) << "an empty box";
}

TEST(TwoPaneTest, listPaneWidthKeepsItsShareWithinItsBounds) {
    const struct { float width, pane; } cases[] = {{840, 340}, {1000, 360}, {1440, 440}, {NAN, 440}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(OrvelBreakpoints::listPaneWidth(Dp{c.width}).value, c.pane) << c.width;
}

}  // namespace
}  // namespace orv::design::layout
