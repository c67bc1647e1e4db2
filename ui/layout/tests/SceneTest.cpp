#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/concurrent/StateFlow.hpp"
#include "ui/image/ImageDecoder.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::layout {
namespace {

using namespace unit::literals;
using graphics::Color;
using test::ComposeTester;

TEST(SceneTest, aStateReadOnlyWhileDrawingRedrawsWithoutRecomposingOrRelayout) {
    ComposeTester tester({.width = 2, .height = 2});
    runtime::MutableState<Color> color(Color::RED);
    tester.setContent([&] { Box(Modifier().size(2_dp).drawBehind([&](DrawScope& s) { s.drawRect(color.value()); })); });
    auto recompositions = tester.recompositionCount(), layouts = tester.layoutCount(), draws = tester.drawCount();
    color.setValue(Color::BLUE);
    tester.waitForIdle();
    EXPECT_EQ(tester.captureToImage().pixel(1, 1), Color::BLUE);
    EXPECT_EQ(tester.recompositionCount(), recompositions);
    EXPECT_EQ(tester.layoutCount(), layouts);
    EXPECT_EQ(tester.drawCount(), draws + 1);
    // Idle: nothing to do, nothing drawn; an equal write changes nothing.
    color.setValue(Color::BLUE);
    tester.waitForIdle();
    EXPECT_EQ(tester.drawCount(), draws + 1);
}

TEST(SceneTest, aStateReadWhilePlacingRelayoutsWithoutRecomposing) {
    ComposeTester tester({.width = 20, .height = 20});
    runtime::MutableState<int> x(0);
    tester.setContent([&] {
        Box(Modifier()
                .offset([&](const unit::Density&) {
                    return unit::IntOffset{x.value(), 0};
                })
                .size(2_dp)
                .testTag("moving"));
    });
    auto recompositions = tester.recompositionCount(), layouts = tester.layoutCount();
    x.setValue(7);
    tester.waitForIdle();
    EXPECT_EQ(tester.onNodeWithTag("moving").boundsInRoot.left, 7);
    EXPECT_EQ(tester.recompositionCount(), recompositions);
    EXPECT_EQ(tester.layoutCount(), layouts + 1);
}

platform::concurrent::Task<void> slide(std::shared_ptr<runtime::FrameClock> clock, runtime::MutableState<int> x,
                                       int64_t start) {
    for (;;) {
        int64_t t = co_await clock->nextFrame();
        int next = static_cast<int>((t - start) / 16);
        x.setValue(std::min(next, 5));
        if (next >= 5)
            co_return;
    }
}

TEST(SceneTest, anEffectDrivenByTheFrameClockAnimatesFrameByFrame) {
    ComposeTester tester({.width = 20, .height = 5});
    runtime::MutableState<int> x(0);
    auto clock = tester.scene().composition().frameClock();
    tester.setContent([&] {
        runtime::LaunchedEffect(0, slide(clock, x, tester.nowMs()));
        Box(Modifier().offset(unit::Dp{static_cast<float>(x.value())}, 0_dp).size(1_dp).testTag("dot"));
    });
    std::vector<int> positions;
    for (int i = 0; i < 7; ++i) {
        tester.advanceFrame();
        positions.push_back(tester.onNodeWithTag("dot").boundsInRoot.left);
    }
    // A frame's wake-up lands in that frame's composition; the effect ends at 5.
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4, 5, 5, 5}));
    EXPECT_FALSE(clock->hasAwaiters());
}

TEST(SceneTest, onSizeChangedReportsEachNewSizeOnce) {
    ComposeTester tester({.width = 50, .height = 50, .density = {2, 1.f}});
    runtime::MutableState<unit::Dp> side(5_dp);
    std::vector<unit::IntSize> reported;
    tester.setContent([&] {
        Box(Modifier().padding(1_dp).onSizeChanged([&](unit::IntSize s) { reported.push_back(s); }).size(side.value()));
    });
    side.setValue(6_dp);
    tester.waitForIdle();
    tester.scene().composition().invalidate(runtime::Phase::COMPOSITION);
    tester.waitForIdle();
    EXPECT_EQ(reported, (std::vector<unit::IntSize>{{10, 10}, {12, 12}}));
}

TEST(SceneTest, capturesAsPngThatDecodesToTheCanvas) {
    ComposeTester tester({.width = 3, .height = 2});
    tester.setContent([] { Box(Modifier().size(2_dp, 1_dp).background(Color(0x80102030))); });
    auto decoded = image::decodeImage(tester.capturePng());
    const auto& canvas = tester.captureToImage();
    EXPECT_EQ(decoded, (image::RgbaImage{3, 2, {canvas.rgba().begin(), canvas.rgba().end()}}));
}

TEST(SceneTest, findingByTagNeedsExactlyOneNode) {
    ComposeTester tester({.width = 3, .height = 3});
    tester.setContent([] {
        Box(Modifier().testTag("twice"));
        Box(Modifier().testTag("twice"));
    });
    EXPECT_THROW(tester.onNodeWithTag("twice"), std::runtime_error);
    EXPECT_THROW(tester.onNodeWithTag("missing"), std::runtime_error);
}

TEST(SceneTest, emittingLayoutsOutsideASceneFails) {
    EXPECT_THROW(Box(), platform::errors::StateError);
}

// A recomposition that changes one box redraws only its area; a box that leaves is painted over with the
// background; the rest of the picture stays as it was.
TEST(SceneTest, aChangeRedrawsOnlyTheDamagedAreaAndARemovedNodeIsErased) {
    ComposeTester tester({.width = 8, .height = 4, .background = Color::WHITE});
    runtime::MutableState<Color> second(Color::RED);
    runtime::MutableState<bool> third(true);
    tester.setContent([&] {
        Row(Modifier(), {}, [&] {
            Box(Modifier().size(2_dp).background(Color::BLUE));
            Spacer(Modifier().width(1_dp));
            Box(Modifier().size(2_dp).background(second.value()));
            Spacer(Modifier().width(1_dp));
            if (third.value())
                Box(Modifier().size(2_dp).background(Color::GREEN));
        });
    });
    second.setValue(Color::BLACK);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{3, 0, 5, 2}));
    EXPECT_EQ(tester.captureToImage().pixel(4, 1), Color::BLACK);
    EXPECT_EQ(tester.captureToImage().pixel(0, 0), Color::BLUE);
    third.setValue(false);
    tester.waitForIdle();
    // The row narrowed with it, so its old area is damaged too; the canvas below it is not.
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{0, 0, 8, 2}));
    EXPECT_EQ(tester.captureToImage().pixel(7, 1), Color::WHITE);
    EXPECT_EQ(tester.captureToImage().pixel(4, 1), Color::BLACK);
}

// A container whose placement is a function (made anew by every composition) damages only what moved: the
// geometry of each node is compared, not the function.
TEST(SceneTest, aLayoutFunctionMadeAnewDamagesOnlyWhereNodesMoved) {
    ComposeTester tester({.width = 12, .height = 4, .background = Color::WHITE});
    runtime::MutableState<int> shift(0);
    runtime::MutableState<Color> other(Color::RED);
    tester.setContent([&] {
        const int dx = shift.value();
        other.value();
        Row(Modifier(), {}, [&] {
            Box(Modifier().offset([dx](const unit::Density&) {
                return unit::IntOffset{dx, 0};
            }),
                {}, [] { Box(Modifier().size(2_dp).background(Color::BLUE)); });
            Spacer(Modifier().width(4_dp));
            Box(Modifier().size(2_dp).background(Color::GREEN));
        });
    });
    other.setValue(Color::BLACK);
    tester.waitForIdle();
    EXPECT_TRUE(tester.scene().lastDamage().isEmpty());
    shift.setValue(3);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{0, 0, 5, 2}));
    const auto image = tester.captureToImage();
    EXPECT_EQ(image.pixel(0, 0), Color::WHITE);
    EXPECT_EQ(image.pixel(4, 1), Color::BLUE);
    EXPECT_EQ(image.pixel(6, 0), Color::GREEN);
}

// Paints its colour over its own area only, read while drawing.
class FillFromState final : public DrawModifierElement {
  public:
    explicit FillFromState(runtime::MutableState<Color> color) : color_(std::move(color)) {}
    void draw(ContentDrawScope& scope) const override {
        scope.drawRect(color_.value());
        scope.drawContent();
    }
    bool paintsWithinBounds() const override { return true; }

  private:
    runtime::MutableState<Color> color_;
};

TEST(SceneTest, aStateReadWhileDrawingRedrawsOnlyTheNodesThatReadIt) {
    ComposeTester tester({.width = 8, .height = 4, .background = Color::WHITE});
    runtime::MutableState<Color> left(Color::RED), right(Color::GREEN), wide(Color::BLUE);
    tester.setContent([&] {
        Row(Modifier(), {}, [&] {
            Box(Modifier().size(2_dp).then(std::make_shared<const FillFromState>(left)));
            Spacer(Modifier().width(1_dp));
            Box(Modifier().size(2_dp).then(std::make_shared<const FillFromState>(right)));
        });
        Box(Modifier().offset(0_dp, 3_dp).size(8_dp, 1_dp).drawBehind([&](DrawScope& s) { s.drawRect(wide.value()); }));
    });
    const uint64_t recompositions = tester.recompositionCount();
    left.setValue(Color::BLACK);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{0, 0, 2, 2}));
    EXPECT_EQ(tester.captureToImage().pixel(1, 1), Color::BLACK);
    // The right box was not drawn again just now; what it read is still watched.
    right.setValue(Color::BLUE);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{3, 0, 5, 2}));
    EXPECT_EQ(tester.captureToImage().pixel(4, 1), Color::BLUE);
    EXPECT_EQ(tester.captureToImage().pixel(1, 1), Color::BLACK);
    // A reader that may paint beyond its bounds redraws everything.
    wide.setValue(Color::RED);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{0, 0, 8, 4}));
    EXPECT_EQ(tester.captureToImage().pixel(7, 3), Color::RED);
    EXPECT_EQ(tester.recompositionCount(), recompositions);
}

// Paints `first` or `second` over its own area, as `pick` says: what it reads changes with a redraw.
class FillPicked final : public DrawModifierElement {
  public:
    FillPicked(runtime::MutableState<bool> pick, runtime::MutableState<Color> first,
               runtime::MutableState<Color> second)
        : pick_(std::move(pick)), first_(std::move(first)), second_(std::move(second)) {}
    void draw(ContentDrawScope& scope) const override {
        scope.drawRect(pick_.value() ? first_.value() : second_.value());
        scope.drawContent();
    }
    bool paintsWithinBounds() const override { return true; }

  private:
    runtime::MutableState<bool> pick_;
    runtime::MutableState<Color> first_;
    runtime::MutableState<Color> second_;
};

// A node that reads another state after one of the redraws of readers alone is watched for that state from then on,
// also through redraws that leave it out, and no longer for the state it stopped reading.
TEST(SceneTest, aReaderRedrawnAloneIsWatchedForWhatItReadsNowAndNotForWhatItReadBefore) {
    ComposeTester tester({.width = 8, .height = 2, .background = Color::WHITE});
    runtime::MutableState<bool> pick(true);
    runtime::MutableState<Color> first(Color::RED), second(Color::GREEN), other(Color::BLUE);
    tester.setContent([&] {
        Row(Modifier(), {}, [&] {
            Box(Modifier().size(2_dp).then(std::make_shared<const FillPicked>(pick, first, second)));
            Spacer(Modifier().width(1_dp));
            Box(Modifier().size(2_dp).then(std::make_shared<const FillFromState>(other)));
        });
    });
    pick.setValue(false);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{0, 0, 2, 2}));
    EXPECT_EQ(tester.captureToImage().pixel(1, 1), Color::GREEN);
    other.setValue(Color::BLACK);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{3, 0, 5, 2}));
    second.setValue(Color::BLUE);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{0, 0, 2, 2}));
    EXPECT_EQ(tester.captureToImage().pixel(1, 1), Color::BLUE);
    const uint64_t draws = tester.scene().drawCount();
    first.setValue(Color::BLACK);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().drawCount(), draws) << "nothing reads it any more";
    EXPECT_EQ(tester.captureToImage().pixel(4, 1), Color::BLACK);
}

// Frames that only redraw the readers of a state leave the tree as it was; a recomposition after them still finds
// what changed against the last picture: a node that left is erased, one whose colour changed is redrawn, and what
// the untouched readers read is still watched.
TEST(SceneTest, aRecompositionAfterRedrawsOfReadersStillFindsWhatChangedSinceTheLastPicture) {
    ComposeTester tester({.width = 8, .height = 4, .background = Color::WHITE});
    runtime::MutableState<Color> left(Color::RED), second(Color::RED);
    runtime::MutableState<bool> third(true);
    tester.setContent([&] {
        Row(Modifier(), {}, [&] {
            Box(Modifier().size(2_dp).then(std::make_shared<const FillFromState>(left)));
            Spacer(Modifier().width(1_dp));
            Box(Modifier().size(2_dp).background(second.value()));
            Spacer(Modifier().width(1_dp));
            if (third.value())
                Box(Modifier().size(2_dp).background(Color::GREEN));
        });
    });
    const uint64_t layouts = tester.layoutCount();
    for (Color c : {Color::BLACK, Color::BLUE}) {
        left.setValue(c);
        tester.waitForIdle();
        EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{0, 0, 2, 2}));
        EXPECT_EQ(tester.captureToImage().pixel(1, 1), c);
    }
    EXPECT_EQ(tester.layoutCount(), layouts);
    second.setValue(Color::BLACK);
    third.setValue(false);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{0, 0, 8, 2}));
    auto image = tester.captureToImage();
    EXPECT_EQ(image.pixel(7, 1), Color::WHITE);
    EXPECT_EQ(image.pixel(4, 1), Color::BLACK);
    EXPECT_EQ(image.pixel(1, 1), Color::BLUE);
    left.setValue(Color::GREEN);
    tester.waitForIdle();
    EXPECT_EQ(tester.scene().lastDamage(), (unit::IntRect{0, 0, 2, 2}));
    image = tester.captureToImage();
    EXPECT_EQ(image.pixel(1, 1), Color::GREEN);
    EXPECT_EQ(image.pixel(4, 1), Color::BLACK);
}

// Flow collection follows the window: nothing is collected while it is hidden, and showing it again brings the
// flow's current value (the writes made while hidden are not replayed one by one).
TEST(SceneTest, collectAsStateCollectsOnlyWhileTheWindowIsShown) {
    ComposeTester tester({.width = 4, .height = 4});
    platform::concurrent::MutableStateFlow<int> flow(1);
    std::vector<int> seen;
    tester.setContent([&] { seen.push_back(lifecycle::collectAsState(flow.asStateFlow()).value()); });
    EXPECT_EQ(flow.subscriptionCount(), 1u);

    tester.setWindowVisible(false);
    EXPECT_EQ(flow.subscriptionCount(), 0u);
    flow.setValue(2);
    flow.setValue(3);
    tester.waitForIdle();
    EXPECT_EQ(seen.back(), 1);

    tester.setWindowVisible(true);
    EXPECT_EQ(flow.subscriptionCount(), 1u);
    EXPECT_EQ(seen.back(), 3);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 2), 0);
    flow.setValue(4);
    tester.waitForIdle();
    EXPECT_EQ(seen.back(), 4);

    // Hidden twice in a row and a flow that did not change meanwhile: one subscription at a time, the same value.
    tester.setWindowVisible(false);
    tester.setWindowVisible(false);
    tester.setWindowVisible(true);
    EXPECT_EQ(flow.subscriptionCount(), 1u);
    EXPECT_EQ(seen.back(), 4);
}

}  // namespace
}  // namespace orv::ui::layout
