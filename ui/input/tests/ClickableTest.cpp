#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/input/Clickable.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::input {
namespace {

using namespace unit::literals;
using layout::Box;
using layout::Modifier;
using platform::concurrent::Task;
using test::ComposeTester;

std::vector<Interaction::Kind> kinds(const std::vector<Interaction>& interactions) {
    std::vector<Interaction::Kind> out;
    for (const auto& i : interactions)
        out.push_back(i.kind);
    return out;
}

// Collects a source's interactions for the length of a test.
struct InteractionLog {
    explicit InteractionLog(ComposeTester& tester, const MutableInteractionSource& source)
        : subscription(source.interactions().collect(tester.sharedDispatcher(),
                                                     [this](const Interaction& i) { seen.push_back(i); })) {}
    std::vector<Interaction> seen;
    platform::concurrent::Subscription subscription;
};

TEST(ClickableTest, aClickNeedsTheReleaseInsideAndNoMoveOutside) {
    using Kind = Interaction::Kind;
    struct Case {
        const char* name;
        std::vector<Offset> moves;
        Offset releaseAt;
        int clicks;
        std::vector<Kind> interactions;
    };
    // The button covers x and y in [10, 30) of a 40 x 40 scene.
    std::vector<Case> cases = {
        {"release inside", {}, {20, 20}, 1, {Kind::PRESS, Kind::RELEASE}},
        {"move inside, release inside", {{25, 25}}, {29, 29}, 1, {Kind::PRESS, Kind::RELEASE}},
        {"release outside", {}, {35, 20}, 0, {Kind::PRESS, Kind::CANCEL}},
        {"release just past the edge", {}, {30, 20}, 0, {Kind::PRESS, Kind::CANCEL}},
        {"out and back in", {{35, 20}, {20, 20}}, {20, 20}, 0, {Kind::PRESS, Kind::CANCEL}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComposeTester tester({.width = 40, .height = 40});
        MutableInteractionSource source;
        InteractionLog log(tester, source);
        int clicks = 0;
        tester.setContent([&] {
            Box(Modifier()
                    .offset(10_dp, 10_dp)
                    .size(20_dp)
                    .then(clickable([&] { ++clicks; }, {.interactionSource = source})));
        });
        tester.press({20, 20});
        EXPECT_TRUE(source.isPressed());
        for (auto at : c.moves)
            tester.moveTo(at);
        tester.release(c.releaseAt);
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_FALSE(source.isPressed());
        EXPECT_EQ(kinds(log.seen), c.interactions);
        ASSERT_EQ(log.seen.size(), 2u);
        EXPECT_EQ(log.seen[0].pressId, log.seen[1].pressId);
        EXPECT_EQ(log.seen[0].pressPosition, (Offset{10, 10}));  // in the button's own coordinates
    }
}

TEST(ClickableTest, eachTapClicksOnceAndTheLatestCallbackIsCalled) {
    ComposeTester tester({.width = 20, .height = 20});
    runtime::MutableState<int> generation(0);
    std::vector<int> calls;
    tester.setContent([&] {
        int g = generation.value();
        Box(Modifier().size(20_dp).then(clickable([&calls, g] { calls.push_back(g); })));
    });
    tester.press({5, 5});
    tester.release({5, 5});
    generation.setValue(1);
    tester.waitForIdle();
    tester.press({5, 5});
    tester.release({6, 6});
    EXPECT_EQ(calls, (std::vector<int>{0, 1}));
}

TEST(ClickableTest, disablingDuringAPressEndsItWithoutAClick) {
    ComposeTester tester({.width = 20, .height = 20});
    MutableInteractionSource source;
    InteractionLog log(tester, source);
    runtime::MutableState<bool> enabled(true);
    int clicks = 0;
    tester.setContent([&] {
        Box(Modifier().size(20_dp).then(
            clickable([&] { ++clicks; }, {.enabled = enabled.value(), .interactionSource = source})));
    });
    tester.press({5, 5});
    EXPECT_TRUE(source.isPressed());
    enabled.setValue(false);
    tester.waitForIdle();
    EXPECT_FALSE(source.isPressed());
    EXPECT_EQ(kinds(log.seen), (std::vector<Interaction::Kind>{Interaction::Kind::PRESS, Interaction::Kind::CANCEL}));
    tester.release({5, 5});
    EXPECT_EQ(clicks, 0);
    // While disabled nothing reacts; enabled again, it clicks.
    tester.press({5, 5});
    tester.release({5, 5});
    EXPECT_EQ(clicks, 0);
    enabled.setValue(true);
    tester.waitForIdle();
    tester.press({5, 5});
    tester.release({5, 5});
    EXPECT_EQ(clicks, 1);
}

// Consumes every change in the INITIAL pass when `consume` is set, before any child sees it.
Task<void> takeInInitialPass(PointerInputScope scope, bool consume) {
    for (;;) {
        PointerEvent event = co_await scope.awaitPointerEvent(PointerEventPass::INITIAL);
        if (consume) {
            for (const auto& c : event.changes)
                c.consume();
        }
    }
}

TEST(ClickableTest, aParentTakingEventsInTheInitialPassPreventsTheChildsClick) {
    for (bool parentConsumes : {false, true}) {
        SCOPED_TRACE(parentConsumes ? "parent consumes" : "parent only looks");
        ComposeTester tester({.width = 20, .height = 20});
        int clicks = 0;
        tester.setContent([&] {
            Box(Modifier().size(20_dp).then(pointerInput(
                    0, [parentConsumes](PointerInputScope s) { return takeInInitialPass(s, parentConsumes); })),
                [&] { Box(Modifier().size(10_dp).then(clickable([&] { ++clicks; }))); });
        });
        tester.press({5, 5});
        tester.release({5, 5});
        EXPECT_EQ(clicks, parentConsumes ? 0 : 1);
    }
}

TEST(ClickableTest, ofOverlappingSiblingsOnlyTheTopmostIsHit) {
    ComposeTester tester({.width = 20, .height = 20});
    std::vector<std::string> clicks;
    tester.setContent([&] {
        Box(Modifier().size(20_dp), [&] {
            Box(Modifier().size(20_dp).zIndex(1.f).then(clickable([&] { clicks.push_back("raised"); })));
            Box(Modifier().size(20_dp).then(clickable([&] { clicks.push_back("later"); })));
            // No pointer input: does not shadow the ones below.
            Box(Modifier().size(20_dp));
        });
    });
    tester.press({5, 5});
    tester.release({5, 5});
    EXPECT_EQ(clicks, (std::vector<std::string>{"raised"}));
}

// A click target that appears, moves and goes away deep inside a part composed alone, under nodes with no pointer
// input of their own: the hit test finds it where the last layout put it, and its press is cancelled when it goes.
TEST(ClickableTest, aClickTargetComposedAloneUnderNodesWithoutPointerInputIsHitWhereItIsAndCancelledWhenItGoes) {
    ComposeTester tester({.width = 40, .height = 60});
    MutableInteractionSource source;
    InteractionLog log(tester, source);
    runtime::MutableState<bool> on(false);
    runtime::MutableState<float> above(10.f);
    int rootRuns = 0, clicks = 0;
    tester.setContent([&] {
        ++rootRuns;
        Box(Modifier().size(40_dp, 60_dp), [&] {
            layout::Column([&] {
                Box(Modifier().size(10_dp, unit::Dp{above.value()}));
                Box(Modifier().size(20_dp), [&] {
                    runtime::restartableGroup(runtime::Site::current(), [&] {
                        Box(Modifier().size(20_dp).then(
                            on.value() ? clickable([&] { ++clicks; }, {.interactionSource = source}) : Modifier()));
                    });
                });
            });
        });
    });
    auto click = [&](Offset at) {
        tester.press(at);
        tester.release(at);
    };
    click({5, 15});
    EXPECT_EQ(clicks, 0);

    on.setValue(true);
    tester.waitForIdle();
    EXPECT_EQ(rootRuns, 1);  // only the part ran
    click({5, 15});
    EXPECT_EQ(clicks, 1);

    above.setValue(30.f);  // the target moves down by 20
    tester.waitForIdle();
    click({5, 15});
    EXPECT_EQ(clicks, 1);
    click({5, 45});
    EXPECT_EQ(clicks, 2);

    tester.press({5, 45});
    EXPECT_TRUE(source.isPressed());
    on.setValue(false);
    tester.waitForIdle();
    EXPECT_FALSE(source.isPressed());
    tester.release({5, 45});
    EXPECT_EQ(clicks, 2);
    using Kind = Interaction::Kind;
    EXPECT_EQ(kinds(log.seen),
              (std::vector<Kind>{Kind::PRESS, Kind::RELEASE, Kind::PRESS, Kind::RELEASE, Kind::PRESS, Kind::CANCEL}));
}

}  // namespace
}  // namespace orv::ui::input
