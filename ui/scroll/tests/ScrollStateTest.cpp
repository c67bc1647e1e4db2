#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "ui/layout/Box.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::scroll {
namespace {

using namespace unit::literals;
using layout::Box;
using layout::Modifier;
using platform::concurrent::Task;
using test::ComposeTester;

// A 100 x 300 viewport over one box of `contentHeight`.
struct Column {
    ComposeTester tester{{.width = 200, .height = 400}};
    runtime::MutableState<float> contentHeight{1'000.f};
    std::optional<ScrollState> state;
    int compositions = 0;

    void show() {
        tester.setContent([this] {
            ++compositions;
            auto scroll = rememberScrollState();
            state = scroll;
            Box(Modifier().size(100_dp, 300_dp).then(verticalScroll(scroll)).testTag("viewport"),
                [this] { Box(Modifier().size(100_dp, unit::Dp{contentHeight.value()}).testTag("content")); });
        });
    }
    int contentTop() const { return tester.onNodeWithTag("content").boundsInRoot.top; }
};

TEST(ScrollStateTest, theRangeFollowsTheContentAndScrollingMovesItInWholePixelsWithoutRecomposing) {
    Column column;
    column.show();
    ScrollState& s = *column.state;
    EXPECT_EQ(s.maxValue(), 700);
    EXPECT_EQ(s.viewportSize(), 300);
    EXPECT_FALSE(s.canScrollBackward());
    EXPECT_TRUE(s.canScrollForward());
    int compositions = column.compositions;

    EXPECT_EQ(s.scrollBy(800.f), 700.f) << "only what fits is taken";
    column.tester.waitForIdle();
    EXPECT_EQ(s.value(), 700);
    EXPECT_EQ(column.contentTop(), -700);
    EXPECT_FALSE(s.canScrollForward());
    EXPECT_EQ(s.scrollBy(10.f), 0.f);
    EXPECT_EQ(column.compositions, compositions) << "scrolling lays out again and never recomposes";

    column.contentHeight.setValue(500.f);
    column.tester.waitForIdle();
    EXPECT_EQ(s.maxValue(), 200);
    EXPECT_EQ(s.value(), 200) << "clamped when the content shrinks";
    EXPECT_EQ(column.contentTop(), -200);

    s.scrollTo(0);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(s.scrollBy(0.4f), 0.4f);
    column.tester.waitForIdle();
    EXPECT_EQ(s.value(), 1) << "fractions add up";
    EXPECT_EQ(column.contentTop(), -1);
    EXPECT_EQ(s.scrollBy(-5.f), -1.f);
    EXPECT_EQ(s.value(), 0);
}

TEST(ScrollStateTest, aSavedValueComesBackAndIsClampedToTheRestoredContent) {
    ComposeTester tester{{.width = 200, .height = 400}};
    auto registry = std::make_shared<runtime::SaveableStateRegistry>();
    runtime::MutableState<bool> shown(true);
    runtime::MutableState<float> contentHeight(1'000.f);
    std::optional<ScrollState> state;
    tester.setContent([&] {
        runtime::CompositionLocalProvider({runtime::LocalSaveableStateRegistry.provides(registry)}, [&] {
            if (!shown.value())
                return;
            auto scroll = rememberScrollState();
            state = scroll;
            Box(Modifier().size(100_dp, 300_dp).then(verticalScroll(scroll)),
                [&] { Box(Modifier().size(100_dp, unit::Dp{contentHeight.value()})); });
        });
    });
    state->scrollTo(650);
    tester.waitForIdle();
    auto saved = registry->performSave();
    shown.setValue(false);
    tester.waitForIdle();
    state.reset();

    registry = std::make_shared<runtime::SaveableStateRegistry>(saved);
    contentHeight.setValue(500.f);
    shown.setValue(true);
    tester.scene().composition().invalidate(runtime::Phase::COMPOSITION);
    tester.waitForIdle();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->maxValue(), 200);
    EXPECT_EQ(state->value(), 200);
}

Task<void> animateTo(ScrollState state, int value) {
    co_await state.animateScrollTo(value);
}

TEST(ScrollStateTest, animateScrollToSpringsThereFrameByFrameAndThenAsksForNoFrame) {
    Column column;
    column.show();
    ScrollState& s = *column.state;
    column.tester.scene().composition().effectScope().launch(animateTo(s, 5'000));
    column.tester.waitForIdle();
    column.tester.advanceFrame();
    column.tester.advanceFrame();
    EXPECT_TRUE(s.isScrollInProgress());
    EXPECT_GT(s.value(), 0);
    EXPECT_LT(s.value(), 700);
    column.tester.advanceTimeBy(1'000);
    EXPECT_EQ(s.value(), 700) << "the target is clamped to the range";
    EXPECT_FALSE(s.isScrollInProgress());
    EXPECT_FALSE(column.tester.scene().needsFrame());
    EXPECT_EQ(column.contentTop(), -700);
}

}  // namespace
}  // namespace orv::ui::scroll
