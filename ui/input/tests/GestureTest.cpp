/*
 * Runs pointer handlers written as coroutines on a headless tester and compares what they recorded
 * with exact lists. Most handlers append strings to a shared log, while the drag detector reports
 * through callbacks into a record. Between them the tests cover the order of the three event
 * passes, the slop and lifetime of a horizontal drag, cancellation when an element leaves or its
 * key changes, and the coordinates an element receives. State changes are followed by waitForIdle,
 * because an element is only removed or restarted by recomposition.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/input/HorizontalDragDetector.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::input {
namespace {

using namespace unit::literals;
using layout::Box;
using layout::Modifier;
using platform::concurrent::CancelledError;
using platform::concurrent::Task;
using test::ComposeTester;
using Log = std::shared_ptr<std::vector<std::string>>;

// One lap handles one event, so each node adds three lines per event. The loop has no exit of its
// own and ends only when the coroutine is cancelled or destroyed.
Task<void> recordPasses(PointerInputScope scope, std::string name, Log log) {
    for (;;) {
        co_await scope.awaitPointerEvent(PointerEventPass::INITIAL);
        log->push_back(name + " initial");
        co_await scope.awaitPointerEvent(PointerEventPass::MAIN);
        log->push_back(name + " main");
        co_await scope.awaitPointerEvent(PointerEventPass::FINAL);
        log->push_back(name + " final");
    }
}

// "outer" and "parent" are two modifiers on the same Box, so the order also shows that an earlier
// modifier in a chain wraps a later one.
TEST(GestureTest, anEventRunsInitialDownwardsMainUpwardsAndFinalDownwards) {
    ComposeTester tester({.width = 20, .height = 20});
    auto log = std::make_shared<std::vector<std::string>>();
    auto recorder = [log](std::string name) {
        // The name serves as the key too: it stays the same across compositions, so it gives no
        // cause to restart the handler.
        return pointerInput(name, [log, name](PointerInputScope s) { return recordPasses(s, name, log); });
    };
    tester.setContent([&] {
        Box(Modifier().size(20_dp).then(recorder("outer")).then(recorder("parent")),
            [&] { Box(Modifier().size(10_dp).then(recorder("child"))); });
    });
    tester.press({5, 5});
    EXPECT_EQ(*log,
              (std::vector<std::string>{"outer initial", "parent initial", "child initial", "child main", "parent main",
                                        "outer main", "outer final", "parent final", "child final"}));
    // Outside the child only its ancestors are hit.
    log->clear();
    tester.release({15, 15});  // a pressed pointer keeps its targets until released
    // Nine lines are three nodes times three passes. Without the kept targets, the child at 10 by
    // 10 would miss a release at 15,15 and only six would appear.
    EXPECT_EQ(log->size(), 9u);
    log->clear();
    tester.press({15, 15});
    // The child, which the mouse no longer is over, is told so first (EXIT).
    EXPECT_EQ(*log,
              (std::vector<std::string>{"child initial", "child main", "child final", "outer initial", "parent initial",
                                        "parent main", "outer main", "outer final", "parent final"}));
}

// Writes each callback as one short string, cutting coordinates to whole pixels. The callbacks
// hold this, so the record has to stay in place while a gesture can still run.
struct DragRecord {
    std::vector<std::string> events;
    HorizontalDragCallbacks callbacks() {
        return {
            .onDragStart = [this](Offset at) { events.push_back("start " + std::to_string(int(at.x))); },
            .onHorizontalDrag = [this](const PointerInputChange&,
                                       float dx) { events.push_back("drag " + std::to_string(int(dx))); },
            .onDragEnd = [this] { events.push_back("end"); },
            .onDragCancel = [this] { events.push_back("cancel"); },
        };
    }
};

TEST(GestureTest, aHorizontalDragStartsOnlyPastTheSlopAndReportsStartMovesAndEnd) {
    // Density 2: the 8 dp slop is 16 px.
    ComposeTester tester({.width = 100, .height = 20, .density = {2, 1.f}});
    // At density 2 the 50 by 10 dp Box below covers the whole 100 by 20 px window, so each press
    // lands on it.
    DragRecord record;
    tester.setContent([&] {
        Box(Modifier().size(50_dp, 10_dp).then(pointerInput(0, [&record](PointerInputScope s) {
            return detectHorizontalDragGestures(s, record.callbacks());
        })));
    });
    tester.press({10, 5});
    tester.moveTo({20, 30});  // 10 px across (vertical movement does not count), under the slop
    tester.moveTo({26, 5});   // exactly the slop: not past it
    EXPECT_TRUE(record.events.empty());
    // The start carries the position where the slop was passed, 29, and the first drag only the
    // excess: 29 - 10 - 16 = 3.
    tester.moveTo({29, 5});  // 19 px: 3 past the slop
    // From here on the full step since the last event is reported: 24 - 29 = -5.
    tester.moveTo({24, 5});
    tester.moveTo({24, 9});  // no horizontal movement: no drag call
    tester.release({24, 9});
    EXPECT_EQ(record.events, (std::vector<std::string>{"start 29", "drag 3", "drag -5", "end"}));

    // A press released under the slop is no drag at all.
    record.events.clear();
    tester.press({10, 5});
    // 10 px is under the slop of 16, so neither an end nor a cancel may follow, as no start was
    // reported.
    tester.moveTo({0, 5});
    tester.release({0, 5});
    EXPECT_TRUE(record.events.empty());
    // Leftwards works the same.
    tester.press({60, 5});
    tester.moveTo({40, 5});
    tester.release({40, 5});
    // The slop is taken off in the direction of travel: 40 - 60 = -20, which leaves -4.
    EXPECT_EQ(record.events, (std::vector<std::string>{"start 40", "drag -4", "end"}));
}

// A drag that has started finishes with either an end or a cancel; removing the element must give
// the cancel.
TEST(GestureTest, aDragWhoseElementLeavesTheCompositionIsCancelled) {
    ComposeTester tester({.width = 100, .height = 20});
    DragRecord record;
    runtime::MutableState<bool> shown(true);
    tester.setContent([&] {
        if (shown.value()) {
            Box(Modifier().size(100_dp, 20_dp).then(pointerInput(0, [&record](PointerInputScope s) {
                return detectHorizontalDragGestures(s, record.callbacks());
            })));
        }
    });
    tester.press({10, 5});
    tester.moveTo({30, 5});
    shown.setValue(false);
    tester.waitForIdle();
    // At density 1 the slop is 8 px, so 30 - 10 leaves a first drag of 12.
    EXPECT_EQ(record.events, (std::vector<std::string>{"start 30", "drag 12", "cancel"}));
    tester.release({30, 5});
    // The late release adds neither an end nor a second cancel.
    EXPECT_EQ(record.events.size(), 3u);
}

// Waits for a press and then for anything; records when its clean-up runs on cancellation.
Task<void> guarded(PointerInputScope scope, int generation, Log log) {
    // Outside the try block, so a cancellation before the first press logs no "finally".
    co_await awaitFirstDown(scope);
    log->push_back("down " + std::to_string(generation));
    try {
        for (;;)
            co_await scope.awaitPointerEvent();
    } catch (const CancelledError&) {
        log->push_back("finally " + std::to_string(generation));
        // Rethrown so that the task ends as cancelled rather than as one that finished normally.
        throw;
    }
}

TEST(GestureTest, changingTheKeysCancelsTheRunningGestureAndStartsAFreshOne) {
    ComposeTester tester({.width = 20, .height = 20});
    auto log = std::make_shared<std::vector<std::string>>();
    runtime::MutableState<int> key(1);
    runtime::MutableState<int> unrelated(0);
    tester.setContent([&] {
        // Copied out of the state, so a handler keeps logging the generation it was composed with
        // even after the key has moved on.
        int k = key.value();
        (void)unrelated.value();
        Box(Modifier().size(20_dp).then(pointerInput(k, [log, k](PointerInputScope s) { return guarded(s, k, log); })));
    });
    tester.press({5, 5});
    unrelated.setValue(1);  // recomposes with the same key: the gesture goes on
    tester.waitForIdle();
    key.setValue(2);
    tester.waitForIdle();
    // Generation 2 started while the pointer was already down and never saw that press; the
    // release does not count as a first down, so only the next press logs "down 2".
    tester.release({5, 5});
    tester.press({5, 5});
    // No "finally 2", because the second gesture is still waiting when the log is compared.
    EXPECT_EQ(*log, (std::vector<std::string>{"down 1", "finally 1", "down 2"}));
}

// Logs one line for each pointer in an event, with the position as the element sees it. It waits
// for a single pass per lap, so an event is not recorded three times.
Task<void> recordChanges(PointerInputScope scope, Log log) {
    for (;;) {
        PointerEvent event = co_await scope.awaitPointerEvent();
        for (const auto& c : event.changes) {
            log->push_back(std::to_string(c.id.value) + (c.type == PointerType::TOUCH ? " touch " : " mouse ") +
                           std::to_string(int(c.position.x)) + "," + std::to_string(int(c.position.y)) +
                           (c.pressed ? " down" : " up") + " scroll " + std::to_string(int(c.scrollDelta.y)));
        }
    }
}

TEST(GestureTest, wheelHoverAndTouchReachTheElementUnderThePointerInItsCoordinates) {
    ComposeTester tester({.width = 40, .height = 20});
    auto log = std::make_shared<std::vector<std::string>>();
    tester.setContent([&] {
        // The offset comes before pointerInput, so the element covers x from 20 to 40 in the
        // window and its own x is the window's minus 20.
        Box(Modifier().offset(20_dp, 0_dp).size(20_dp).then(pointerInput(0, [log](PointerInputScope s) {
            return recordChanges(s, log);
        })));
    });
    auto send = [&](PointerEventType type, int64_t id, PointerType pointerType, Offset at, bool pressed, float scroll) {
        tester.sendPointer({type, {id}, pointerType, at, pressed, tester.nowMs(), {0.f, scroll}});
    };
    send(PointerEventType::MOVE, 0, PointerType::MOUSE, {5, 5}, false, 0);     // hover outside: nobody
    send(PointerEventType::MOVE, 0, PointerType::MOUSE, {25, 5}, false, 0);    // hover inside
    send(PointerEventType::SCROLL, 0, PointerType::MOUSE, {30, 6}, false, 3);  // the wheel, three notches down
    // The element hears this only as the mouse leaving: x is 10 - 20 = -10 and the scroll is 0, as
    // the wheel's three notches are not passed on.
    send(PointerEventType::SCROLL, 0, PointerType::MOUSE, {10, 6}, false, 3);  // outside: nobody
    send(PointerEventType::PRESS, 7, PointerType::TOUCH, {21, 1}, true, 0);
    // Positions may go negative during a held press: 2 - 20 = -18.
    send(PointerEventType::MOVE, 7, PointerType::TOUCH, {2, 1}, true, 0);  // a pressed pointer keeps its target
    send(PointerEventType::RELEASE, 7, PointerType::TOUCH, {2, 1}, false, 0);
    // The wheel outside is the mouse's leaving: the element hears it (EXIT, where the mouse now is), a touch never.
    EXPECT_EQ(*log, (std::vector<std::string>{"0 mouse 5,5 up scroll 0", "0 mouse 10,6 up scroll 3",
                                              "0 mouse -10,6 up scroll 0", "7 touch 1,1 down scroll 0",
                                              "7 touch -18,1 down scroll 0", "7 touch -18,1 up scroll 0"}));
}

}  // namespace
}  // namespace orv::ui::input
