/*
 * Drives a Composition through state writes and checks which content runs again, which remembered
 * values survive and in what order effects start and end. Most tests take the same path: set the
 * content, settle(), write a state, settle() again, then compare a list that the content and its
 * effects appended to. A write alone only marks work as needed; the content runs again inside
 * settle(), so two writes before one settle() share a pass. Counters inside the logged text tell a
 * kept slot from a new one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrent/Delay.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "ui/runtime/Composition.hpp"
#include "ui/runtime/CompositionLocal.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"
#include "ui/runtime/SnapshotFlow.hpp"
#include "ui/runtime/StateList.hpp"
#include "ui/runtime/tests/CompositionTesting.hpp"

namespace orv::ui::runtime {
namespace {

namespace pc = platform::concurrent;
using Log = std::shared_ptr<std::vector<std::string>>;

// Gives each test its own composition on the base fixture's dispatcher. The log is held by shared
// pointer so that coroutines and dispose handlers can keep it by value for as long as they live.
class RuntimeTest : public pc::testing::MainThreadTest {
  protected:
    std::unique_ptr<Composition> composition = std::make_unique<Composition>(main);
    Log log = std::make_shared<std::vector<std::string>>();

    // One frame's worth of work: pending tasks, then recomposition until stable.
    void settle() { testing::settle(*main, *composition); }
    void TearDown() override {
        // Released while the base fixture, whose dispatcher the composition was built on, is still
        // set up.
        composition.reset();
        MainThreadTest::TearDown();
    }
};

TEST_F(RuntimeTest, rememberKeepsStateAndAKeyChangeResetsIt) {
    MutableState<int> id(1);
    MutableState<int> tick(0);
    int made = 0;
    std::vector<int> seen;
    composition->setContent([&] {
        // Read only to subscribe the content to tick, so that a write to it recomposes without
        // touching the key.
        tick.value();
        key(id.value(), [&] {
            // The reference leads into the slot, so counter++ is kept for the next pass: 100 is
            // logged and 101 stored. With id 2 the calculation runs a second time, made becomes 2
            // and the slot starts at 200.
            int& counter = remember([&] { return ++made * 100; });
            seen.push_back(counter++);
        });
    });
    settle();
    tick.setValue(1);
    settle();
    id.setValue(2);
    settle();
    EXPECT_EQ(seen, (std::vector<int>{100, 101, 200})) << "same key keeps the slot, a new key makes a new one";
}

void Counter(std::vector<std::string>& out, const std::string& name, const Site& site = Site::current()) {
    // Opens the group at the caller's site, taken by the default argument. This keeps the calls
    // for "a" and "b" apart, so b finds its own slot whether or not a was composed before it.
    group(site, [&] {
        int& count = remember([] { return 0; });
        out.push_back(name + "=" + std::to_string(count++));
    });
}

TEST_F(RuntimeTest, conditionalBranchesKeepTheirOwnSlots) {
    MutableState<bool> showFirst(true);
    std::vector<std::string> out;
    composition->setContent([&] {
        if (showFirst.value())
            Counter(out, "a");
        Counter(out, "b");
    });
    settle();
    showFirst.setValue(false);
    settle();
    showFirst.setValue(true);
    settle();
    // b is never disturbed by a coming and going; a starts over when it comes back.
    EXPECT_EQ(out, (std::vector<std::string>{"a=0", "b=0", "b=1", "a=0", "b=2"}));
}

TEST_F(RuntimeTest, rememberWithKeysRecomputesOnlyWhenAKeyChanges) {
    MutableState<int> a(1), tick(0);
    std::vector<int> seen;
    composition->setContent([&] {
        tick.value();
        int av = a.value();
        // The string is made anew on every pass, so the keys must be compared by value: after the
        // tick, (1, "x") equals the stored keys and 10 stays. With a at 2 the calculation runs and
        // gives 20.
        seen.push_back(remember(Keys(av, std::string("x")), [&] { return av * 10; }));
    });
    settle();
    tick.setValue(1);
    settle();
    a.setValue(2);
    settle();
    EXPECT_EQ(seen, (std::vector<int>{10, 10, 20}));
}

const auto LocalName = staticCompositionLocalOf<std::string>([] { return std::string("nobody"); });
// Has no default: current() without a provider throws a StateError carrying this text.
const auto LocalRequired = compositionLocalWithError<int>("CompositionLocal LocalRequired not present");

TEST_F(RuntimeTest, compositionLocalsGiveProvidedValueDefaultOrError) {
    std::vector<std::string> names;
    std::string error;
    composition->setContent([&] {
        names.push_back(LocalName.current());
        // The read after the nested provider checks that the outer value is put back when the
        // inner content ends, which is why "inner" comes before "outer" in the expected names. The
        // next read, after both providers, must find the default again.
        CompositionLocalProvider({LocalName.provides("outer")}, [&] {
            CompositionLocalProvider({LocalName.provides("inner")}, [&] { names.push_back(LocalName.current()); });
            names.push_back(LocalName.current());
        });
        names.push_back(LocalName.current());
        CompositionLocalProvider({LocalRequired.provides(7)},
                                 [&] { names.push_back(std::to_string(LocalRequired.current())); });
        // Caught inside the content so that the composition finishes normally; the message is
        // compared after settle().
        try {
            LocalRequired.current();
        } catch (const platform::errors::StateError& e) {
            error = e.what();
        }
    });
    settle();
    EXPECT_EQ(names, (std::vector<std::string>{"nobody", "inner", "outer", "nobody", "7"}));
    EXPECT_EQ(error, "CompositionLocal LocalRequired not present");
}

TEST_F(RuntimeTest, anEqualWriteDoesNotRecompose) {
    MutableState<std::string> name("a");
    composition->setContent([&] { name.value(); });
    settle();
    // Taken after the first settle(), so that the initial composition is not counted.
    uint64_t before = composition->recompositionCount();
    name.setValue("a");
    settle();
    EXPECT_EQ(composition->recompositionCount(), before);
    name.setValue("b");
    settle();
    EXPECT_EQ(composition->recompositionCount(), before + 1);
}

TEST_F(RuntimeTest, aStateReadOutsideCompositionDoesNotRecompose) {
    MutableState<int> drawnOnly(0);
    composition->setContent([] {});
    settle();
    // LAYOUT reads nothing and DRAW reads drawnOnly, so the write may invalidate DRAW alone. No
    // settle() follows the write, because the flags it sets are what is checked.
    composition->observe(Phase::LAYOUT, [] {});
    composition->observe(Phase::DRAW, [&] { drawnOnly.value(); });
    drawnOnly.setValue(1);
    EXPECT_TRUE(composition->isInvalid(Phase::DRAW));
    EXPECT_FALSE(composition->isInvalid(Phase::COMPOSITION));
    EXPECT_FALSE(composition->isInvalid(Phase::LAYOUT));
}

// Logs its start and then waits in a delay that the tests do not let run out. Cancelling it
// destroys the local `finally`, whose destructor logs the end; a "never" line would mean that the
// delay had completed. The parameters are taken by value because the coroutine uses them after it
// has been suspended, when the caller's arguments may be gone.
pc::Task<void> runUntilCancelled(Log log, std::string name) {
    struct Finally {
        Log log;
        std::string name;
        ~Finally() { log->push_back("finally " + name); }
    } finally{log, name};
    log->push_back("start " + name);
    co_await pc::delay(1'000'000);
    log->push_back("never " + name);
}

TEST_F(RuntimeTest, launchedEffectRestartsOnKeyChangeAndIsCancelledWhenItLeaves) {
    MutableState<std::string> id("one");
    MutableState<bool> shown(true);
    MutableState<int> tick(0);
    // The tick makes this content run again with the same key, and the single "start one" means
    // that no second job begins. A new key ends the old job before the new one starts, so "finally
    // one" comes before "start two".
    composition->setContent([&] {
        tick.value();
        if (shown.value())
            LaunchedEffect(id.value(), runUntilCancelled(log, id.value()));
    });
    settle();
    tick.setValue(1);
    settle();
    EXPECT_EQ(*log, (std::vector<std::string>{"start one"})) << "recomposing with the same key keeps the job";
    id.setValue("two");
    settle();
    shown.setValue(false);
    settle();
    EXPECT_EQ(*log, (std::vector<std::string>{"start one", "finally one", "start two", "finally two"}));
}

TEST_F(RuntimeTest, disposableAndSideEffectsRunInOrderAfterComposition) {
    MutableState<int> k(1);
    MutableState<bool> shown(true);
    composition->setContent([&] {
        // The early return leaves both effects out of the pass, so the last settle() logs "dispose
        // 2" and no further "side".
        if (!shown.value())
            return;
        int kv = k.value();
        log->push_back("compose " + std::to_string(kv));
        // The closures copy kv, so disposal still names the key it was made for. After the write
        // of 2 the content runs to its end first, then the old effect is disposed, then the new
        // one starts, and the side effect comes last.
        DisposableEffect(kv, [this, kv](DisposableEffectScope& scope) {
            log->push_back("effect " + std::to_string(kv));
            return scope.onDispose([this, kv] { log->push_back("dispose " + std::to_string(kv)); });
        });
        SideEffect([this] { log->push_back("side"); });
    });
    settle();
    k.setValue(2);
    settle();
    shown.setValue(false);
    settle();
    EXPECT_EQ(*log, (std::vector<std::string>{"compose 1", "effect 1", "side", "compose 2", "dispose 1", "effect 2",
                                              "side", "dispose 2"}));
}

TEST_F(RuntimeTest, rememberUpdatedStateGivesTheLatestValueToALongEffect) {
    MutableState<int> value(1);
    auto seen = std::make_shared<int>(0);
    MutableState<int>* latest = nullptr;
    composition->setContent([&] {
        auto updated = rememberUpdatedState(value.value());
        // Holds on to the handle from the first pass, as a long-running effect would. Reading 5
        // through it later shows that the second pass wrote into the same state instead of making
        // a new one.
        auto& kept = remember([&] { return updated; });
        latest = &kept;
    });
    settle();
    value.setValue(5);
    settle();
    EXPECT_EQ(latest->peek(), 5);
}

TEST_F(RuntimeTest, stateListChangesRecompose) {
    auto list = mutableStateListOf<int>({1});
    std::vector<size_t> sizes;
    composition->setContent([&] { sizes.push_back(list.size()); });
    settle();
    list.add(2);
    settle();
    // Element 0 holds 1 already, so set() returns before notifying and sizes gets no entry for
    // this step. The 2 comes from add() and the last 1 from removeAt().
    list.set(0, 1);
    settle();
    list.removeAt(0);
    settle();
    EXPECT_EQ(sizes, (std::vector<size_t>{1, 2, 1}));
}

TEST_F(RuntimeTest, rememberSaveableComesBackFromTheRegistry) {
    auto registry = std::make_shared<SaveableStateRegistry>();
    MutableState<bool> shown(true);
    MutableState<int>* counter = nullptr;
    composition->setContent([&] {
        CompositionLocalProvider({LocalSaveableStateRegistry.provides(registry)}, [&] {
            // The assignment runs again when the content comes back, which moves counter to the
            // new slot; the earlier pointer is not usable once its slot has left.
            if (shown.value())
                counter = &rememberSaveable([] { return MutableState<int>(0); });
        });
    });
    settle();
    counter->setValue(41);
    // Has to happen while the content is still composed: the provider holds the value weakly and
    // its registration ends with the slot, so a later save would have nothing to ask.
    auto saved = registry->performSave();
    ASSERT_EQ(saved.size(), 1u);
    // The entry leaves and comes back with a registry made from what was saved.
    shown.setValue(false);
    settle();
    // The content captured this variable by reference, so the next pass provides the new registry.
    // rememberSaveable then consumes the saved handle, which holds 41, and does not run the
    // calculation that would give 0.
    registry = std::make_shared<SaveableStateRegistry>(saved);
    shown.setValue(true);
    composition->invalidate(Phase::COMPOSITION);
    settle();
    EXPECT_EQ(counter->peek(), 41);
}

// Waits for exactly two frames and ends, so the clock has no waiter left after the second one.
pc::Task<void> countFrames(std::shared_ptr<FrameClock> clock, Log log) {
    for (int i = 0; i < 2; ++i) {
        int64_t t = co_await clock->nextFrame();
        log->push_back("frame " + std::to_string(t));
    }
}

TEST_F(RuntimeTest, frameClockWakesWaitersWithTheFrameTime) {
    int requests = 0;
    composition->setOnInvalidate([&] { ++requests; });
    auto clock = composition->frameClock();
    composition->setContent([&] { LaunchedEffect(0, countFrames(clock, log)); });
    settle();
    EXPECT_TRUE(clock->hasAwaiters());
    // The dispatcher runs after each frame so that the coroutine resumes and asks for its next
    // frame before 32 is sent.
    clock->sendFrame(16);
    main->runUntilIdle();
    clock->sendFrame(32);
    main->runUntilIdle();
    EXPECT_EQ(*log, (std::vector<std::string>{"frame 16", "frame 32"}));
    EXPECT_FALSE(clock->hasAwaiters());
    // A lower bound, since the callback counts every request, whatever caused it.
    EXPECT_GE(requests, 2);
}

TEST_F(RuntimeTest, snapshotFlowEmitsAtCollectionOnceForWritesInOneTaskAndNeverAnEqualValue) {
    MutableState<int> a(1);
    MutableState<int> b(10);
    MutableState<int> unread(0);
    int runs = 0;
    std::vector<int> seen;
    // Collecting runs nothing at once: the first run is posted to main, so runs and seen change
    // only in the runUntilIdle() that follows.
    auto subscription = snapshotFlow([&] {
                            ++runs;
                            return a.value() + b.value();
                        }).collect(main, [&](const int& v) { seen.push_back(v); });
    main->runUntilIdle();
    EXPECT_EQ(seen, std::vector<int>{11});

    // Both writes sit in one task and therefore come before the run they cause. The first write
    // posts that run and the second finds it pending, so the reader goes straight from 11 to 22
    // and never sees 2 + 10.
    main->post([&] {
        a.setValue(2);
        b.setValue(20);
    });
    main->runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{11, 22}));
    EXPECT_EQ(runs, 2) << "two writes in one task, one run";

    // A change that leaves the value equal is not emitted; a state the reader never read runs nothing.
    a.setValue(12);
    b.setValue(10);
    // This raises runs to 3, but 12 + 10 is 22 again and the collector is not called. The later
    // write to unread finds its address missing from the recorded reads and posts no run.
    main->runUntilIdle();
    unread.setValue(1);
    main->runUntilIdle();
    EXPECT_EQ(seen, (std::vector<int>{11, 22}));
    EXPECT_EQ(runs, 3);

    // Unsubscribing removes the write listener, so the next write to a posts nothing and runs
    // stays at 3.
    subscription.unsubscribe();
    a.setValue(5);
    main->runUntilIdle();
    EXPECT_EQ(runs, 3);
}

// Root { outer scope { inner scope per id (keyed) } , a sibling scope }: each write says which scopes run again.
TEST_F(RuntimeTest, onlyTheRestartScopesThatReadAChangedStateComposeAgain) {
    MutableState<int> rootState(0), outerState(0), innerState(0), siblingState(0);
    MutableState<std::vector<int>> ids(std::vector<int>{1, 2});
    // A local pointer for the [=] closures below; naming the member log in them would capture the
    // fixture's `this` instead.
    auto ran = log;
    composition->setContent([&] {
        rootState.value();
        ran->push_back("root");
        // The scopes capture by copy because a scope can run alone, after the content call that
        // created it has returned, when references to that call's locals would dangle. Copied
        // state handles still share their state, so writes made by the cases reach them.
        restartableGroup(Site::current(), [=] {
            outerState.value();
            ran->push_back("outer");
            for (int id : ids.value()) {
                // Ties the inner scope to the id and not to its position: when {1, 2} becomes {2,
                // 3}, id 2 moves from second to first and still logs "kept3".
                key(id, [=] {
                    restartableGroup(Site::current(), [=] {
                        // Counts the earlier runs of this scope: "kept0" is its first run, "kept3"
                        // its fourth.
                        int& made = remember([] { return 0; });
                        ran->push_back("inner" + std::to_string(id) + "=" + std::to_string(innerState.value()) +
                                       " kept" + std::to_string(made++));
                    });
                });
            }
        });
        restartableGroup(Site::current(), [=] {
            siblingState.value();
            ran->push_back("sibling");
        });
    });
    settle();
    struct Case {
        std::string name;
        std::function<void()> write;
        std::vector<std::string> ran;
    };
    // The cases share one composition and run in order, so each expectation builds on the ones
    // before: inner2 goes from "kept1" in the first case to "kept6" in the last. Inserting or
    // moving a case shifts the counters after it.
    std::vector<Case> cases = {
        {"an inner read: both inner scopes (each read it), their remembered values kept",
         [&] { innerState.setValue(1); },
         {"inner1=1 kept1", "inner2=1 kept1"}},
        {"the sibling alone", [&] { siblingState.setValue(1); }, {"sibling"}},
        {"the outer scope and everything in it",
         [&] { outerState.setValue(1); },
         {"outer", "inner1=1 kept2", "inner2=1 kept2"}},
        {"a key gone and one new: the kept one keeps its slot, the new one starts over",
         [&] {
             ids.setValue({2, 3});
         },
         {"outer", "inner2=1 kept3", "inner3=1 kept0"}},
        {"the inner scope that left reads nothing any more",
         [&] { innerState.setValue(2); },
         {"inner2=2 kept4", "inner3=2 kept1"}},
        {"a read outside every scope: from the root",
         [&] { rootState.setValue(1); },
         {"root", "outer", "inner2=2 kept5", "inner3=2 kept2", "sibling"}},
        {"two scopes at once, an outer and one inside it: the inner one runs once",
         [&] {
             // The inner scopes are invalid by their own read and are also composed by the outer
             // one. inner2 still moves just one step, from "kept5" to "kept6".
             innerState.setValue(3);
             outerState.setValue(2);
         },
         {"outer", "inner2=3 kept6", "inner3=3 kept3"}},
    };
    for (const auto& c : cases) {
        ran->clear();
        const uint64_t before = composition->recompositionCount();
        c.write();
        // Checked before settle(), because the write itself has to mark the composition invalid.
        // The count below rises by one for each case, however many scopes ran in the pass.
        EXPECT_TRUE(composition->isInvalid(Phase::COMPOSITION)) << c.name;
        settle();
        EXPECT_EQ(*ran, c.ran) << c.name;
        EXPECT_EQ(composition->recompositionCount(), before + 1) << c.name;
    }
}

TEST_F(RuntimeTest, aScopeComposedAloneKeepsItsLocalsEffectsAndConditionalContent) {
    MutableState<int> k(1);
    MutableState<bool> shown(true);
    composition->setContent([&] {
        CompositionLocalProvider({LocalName.provides("provided")}, [&] {
            // A write to k or shown runs this scope alone, outside the call of the provider around
            // it. The repeated "compose provided" shows that the scope kept the locals it was
            // first composed with; the default would log "nobody".
            restartableGroup(Site::current(), [=] {
                log->push_back("compose " + LocalName.current());
                if (!shown.value())
                    return;
                int kv = k.value();
                DisposableEffect(kv, [log = log, kv](DisposableEffectScope& scope) {
                    log->push_back("effect " + std::to_string(kv));
                    return scope.onDispose([log, kv] { log->push_back("dispose " + std::to_string(kv)); });
                });
                // The constant key lets the job run on through the change of k. It ends when shown
                // turns false and the early return leaves it out, after the effect above it is
                // disposed.
                LaunchedEffect(0, runUntilCancelled(log, "job"));
            });
        });
    });
    settle();
    k.setValue(2);
    settle();
    shown.setValue(false);
    settle();
    EXPECT_EQ(*log,
              (std::vector<std::string>{"compose provided", "effect 1", "start job", "compose provided", "dispose 1",
                                        "effect 2", "compose provided", "dispose 2", "finally job"}));
}

TEST_F(RuntimeTest, aScopeThatWritesAStateItReadComposesAgainAndItsReadersAreDroppedWhenItLeaves) {
    MutableState<int> count(0);
    MutableState<bool> shown(true);
    std::vector<int> seen;
    composition->setContent([&] {
        if (!shown.value())
            return;
        restartableGroup(Site::current(), [&] {
            int now = count.value();
            seen.push_back(now);
            // Writes the state this scope has just read, while it is still composing, so the scope
            // must be marked to run once more. The condition ends the chain: 0 writes 1, 1 writes
            // 2, 2 writes nothing, well within the ten rounds settle() allows.
            if (now < 2)
                count.setValue(now + 1);
        });
    });
    settle();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
    // When the scope leaves, its recorded read of count must go with it; otherwise the write of 7
    // would invalidate the composition for a reader that no longer exists.
    shown.setValue(false);
    settle();
    const uint64_t before = composition->recompositionCount();
    count.setValue(7);
    EXPECT_FALSE(composition->isInvalid(Phase::COMPOSITION));
    settle();
    EXPECT_EQ(composition->recompositionCount(), before);
}

#ifndef NDEBUG
// A screen that takes its state as a value, read at the root: two skippable sections keyed by their part of it,
// each with remembered values, effects and a restart scope of its own inside.
struct ScreenState {
    int a = 0;
    int b = 0;
    // Used by neither section, so changing it makes the root run while both section keys stay
    // equal.
    int other = 0;
    std::string name = "one";
    bool operator==(const ScreenState&) const = default;
};

TEST_F(RuntimeTest, aSkippableGroupRunsOnlyWhenItsKeysLocalsOrReadStatesChange) {
    MutableState<ScreenState> screen(ScreenState{});
    MutableState<int> inner(0);
    auto ran = log;
    auto section = [ran, inner](const std::string& label, int value) {
        // Only value is a key. The label is fixed at each call below, so a skipped section cannot
        // show an outdated one; an argument that could vary between passes would have to be a key
        // as well.
        skippableGroup(Site::current(), Keys(value), [=] {
            int& runs = remember([] { return 0; });
            ran->push_back(label + "=" + std::to_string(value) + " " + LocalName.current() + " run" +
                           std::to_string(runs++));
            SideEffect([=] { ran->push_back("side " + label); });
            DisposableEffect(0, [=](DisposableEffectScope& scope) {
                return scope.onDispose([=] { ran->push_back("dispose " + label); });
            });
            // inner is read in this nested scope only, so a write to it runs neither section body
            // and logs no "side" line.
            restartableGroup(Site::current(),
                             [=] { ran->push_back(label + " inner" + std::to_string(inner.value())); });
        });
    };
    composition->setContent([&] {
        const ScreenState state = screen.value();
        ran->push_back("root");
        CompositionLocalProvider({LocalName.provides(state.name)}, [&] {
            section("a", state.a);
            section("b", state.b);
        });
    });
    settle();
    struct Case {
        std::string name;
        std::function<void()> change;
        std::vector<std::string> ran;
    };
    // Makes a change that copies the current screen, edits the copy and writes it back whole, so
    // each case alters its own part and keeps what earlier cases set. The edit is captured by
    // value because the returned closure is called after with() has ended.
    auto with = [&](auto edit) {
        return [&screen, edit] {
            ScreenState next = screen.peek();
            edit(next);
            screen.setValue(next);
        };
    };
    // The cases build on each other: "b=0 two run1" in the fifth means that b was skipped in the
    // four before it. The order of lines is checked too: "side" lines follow all content of the
    // pass, and nested scopes run alone log b before a, whereas a root pass logs them in content
    // order.
    std::vector<Case> cases = {
        {"a part neither section uses: both skipped, nothing disposed, no side effect",
         with([](ScreenState& s) { s.other = 1; }),
         {"root"}},
        {"a's part: a runs with its remembered value kept, b is skipped",
         with([](ScreenState& s) { s.a = 1; }),
         {"root", "a=1 one run1", "a inner0", "side a"}},
        {"a state read inside: the inner scopes alone", [&] { inner.setValue(1); }, {"b inner1", "a inner1"}},
        {"an equal local made anew: skipped",
         with([](ScreenState& s) {
             // Changed along with the name so that the new screen differs from the current one and
             // the root does run; the equal name by itself would be no change.
             s.other = 2;
             s.name = std::string("one");
         }),
         {"root"}},
        {"a local changed: both run",
         with([](ScreenState& s) { s.name = "two"; }),
         {"root", "a=1 two run2", "a inner1", "b=0 two run1", "b inner1", "side a", "side b"}},
        {"a root change and an inner read at once: the skipped sections' inner scopes still compose",
         [&] {
             with([](ScreenState& s) { s.other = 3; })();
             inner.setValue(2);
         },
         {"root", "a inner2", "b inner2"}},
    };
    for (const auto& c : cases) {
        ran->clear();
        c.change();
        settle();
        EXPECT_EQ(*ran, c.ran) << c.name;
    }
    ran->clear();
    // Each section logs one disposal here although it ran several times, since its effect key
    // stayed 0; the handlers run within this call, without a settle().
    composition->dispose();
    EXPECT_EQ(*ran, (std::vector<std::string>{"dispose a", "dispose b"}));
}

TEST_F(RuntimeTest, skippableRowsOfAKeyedListKeepTheirStateWhenTheListChanges) {
    struct Row {
        int id;
        std::string text;
        bool operator==(const Row&) const = default;
    };
    MutableState<std::vector<Row>> rows(std::vector<Row>{{1, "x"}, {2, "y"}, {3, "z"}});
    auto ran = log;
    composition->setContent([&] {
        for (const Row& row : rows.value()) {
            key(row.id, [&] {
                // key() finds the slot by id wherever the row has moved, and Keys(row) then
                // compares the whole row to decide whether the group runs. The row is copied into
                // the closure because the dispose handler needs its id in a later pass, when this
                // loop's reference is gone.
                skippableGroup(Site::current(), Keys(row), [ran, row] {
                    int& runs = remember([] { return 0; });
                    ran->push_back(std::to_string(row.id) + row.text + " run" + std::to_string(runs++));
                    DisposableEffect(0, [=](DisposableEffectScope& scope) {
                        return scope.onDispose([=] { ran->push_back("dispose " + std::to_string(row.id)); });
                    });
                });
            });
        }
    });
    settle();
    ran->clear();
    rows.setValue({{3, "z"}, {1, "x!"}, {4, "w"}, {2, "y"}});
    settle();
    // 3 and 2 skipped (moved or not), 1 changed and ran with its state, 4 is new.
    EXPECT_EQ(*ran, (std::vector<std::string>{"1x! run1", "4w run0"}));
    ran->clear();
    // Rows 4 and 2 are unchanged and skipped, so only the rows that left log anything, in the
    // order they had in the previous list.
    rows.setValue({{4, "w"}, {2, "y"}});
    settle();
    EXPECT_EQ(*ran, (std::vector<std::string>{"dispose 3", "dispose 1"}));
}

TEST_F(RuntimeTest, aComposerUsedOffItsThreadFailsInDebugBuilds) {
    composition->setContent([] {});
    // The statement runs in a child process, and the expected text ties its death to the thread
    // assertion and not to some other crash. The join() matters: destroying a joinable std::thread
    // would end the process by itself.
    EXPECT_DEATH(std::thread([&] { composition->recomposeIfNeeded(); }).join(), "isCurrent");
}

TEST_F(RuntimeTest, aStateWrittenOffTheComposingThreadFailsInDebugBuilds) {
    MutableState<int> count(0);
    composition->setContent([&] { count.value(); });
    settle();
    // The new thread has no write listener while this one has, so the debug assertion fails with
    // the matched message. The write of 1 happens in the child process only; count is still 0
    // here, and the write of 2 causes exactly one recomposition.
    EXPECT_DEBUG_DEATH(std::thread([&] { count.setValue(1); }).join(), "main thread only");
    // On the composing thread the same write is seen.
    const uint64_t before = composition->recompositionCount();
    count.setValue(2);
    settle();
    EXPECT_EQ(composition->recompositionCount(), before + 1);
}

template <typename S>
concept Writable = requires(const S& state) {
    // Asks for setValue on a const object, because a handle copied into a non-mutable lambda is
    // const there.
    state.setValue(1);
};
static_assert(Writable<MutableState<int>>);
static_assert(!Writable<State<int>>, "the read-only view has no setValue");

TEST_F(RuntimeTest, aReadOnlyViewReadsItsStateAndSubscribesLikeIt) {
    MutableState<int> count(1);
    // Shares the state of count, so a write through count invalidates the content that read the
    // view: 1 + 7 gives 8, then 2 + 7 gives 9.
    const State<int> view = count;
    const State<int> fixed(7);
    std::vector<int> seen;
    composition->setContent([&] { seen.push_back(view.value() + fixed.value()); });
    settle();
    count.setValue(2);
    settle();
    EXPECT_EQ(seen, (std::vector<int>{8, 9}));
    EXPECT_EQ(view.peek(), 2);
    EXPECT_TRUE(view == State<int>(count));
    EXPECT_FALSE(view == fixed);
}

TEST_F(RuntimeTest, aDuplicateKeyInOneListIsRejectedInDebugBuilds) {
    composition->setContent([&] {
        // The second 1 claims a key already used in this pass. The error is raised while composing
        // and leaves through settle(), which is where the test expects it.
        for (int id : {1, 2, 1})
            key(id, [] {});
    });
    EXPECT_THROW(settle(), platform::errors::StateError);
}

// What a group's content registers with something outside the composition through an effect (an overlay's layer
// with the window) lives as long as the group: registered in the pass that composes the group alone when its own
// state opens it, kept while the group is skipped, removed when its state closes it or the group leaves. The group
// holding it skips like any other.
TEST_F(RuntimeTest, aRegistrationMadeByASkippableGroupsEffectLivesAsLongAsTheGroupKeepsIt) {
    MutableState<int> around(0);
    MutableState<bool> shown(true);
    auto registered = std::make_shared<std::vector<std::string>>();
    auto ran = log;
    MutableState<bool> open(false);
    composition->setContent([&] {
        // Logged before shown is checked, so the step in which the group leaves still gives "root
        // 2".
        ran->push_back("root " + std::to_string(around.value()));
        if (!shown.value())
            return;
        // With no keys, a root pass alone never makes the group run; the read of open inside it
        // does.
        skippableGroup(Site::current(), Keys<>(), [ran, registered, open] {
            ran->push_back("group");
            DisposableEffect(0, [registered](DisposableEffectScope& scope) {
                registered->push_back("screen");
                return scope.onDispose([registered] { std::erase(*registered, "screen"); });
            });
            if (open.value()) {
                // A second effect of its own, so closing erases "question" alone while the
                // "screen" effect, whose key stays 0, is left untouched.
                DisposableEffect(0, [registered](DisposableEffectScope& scope) {
                    registered->push_back("question");
                    return scope.onDispose([registered] { std::erase(*registered, "question"); });
                });
            }
        });
    });
    settle();
    struct Step {
        std::string name;
        std::function<void()> change;
        std::vector<std::string> ran;
        std::vector<std::string> registered;
    };
    const std::vector<Step> steps = {
        {"its own state opens it: the group alone", [&] { open.setValue(true); }, {"group"}, {"screen", "question"}},
        {"the screen around changes: skipped, both kept",
         [&] { around.setValue(1); },
         {"root 1"},
         {"screen", "question"}},
        {"its own state closes it", [&] { open.setValue(false); }, {"group"}, {"screen"}},
        {"opened again, then skipped",
         [&] {
             open.setValue(true);
             // Splits the step into two passes: the first runs the group and registers the
             // question, the second skips the group. Without it both writes would fall into one
             // pass and the skip after opening would not be tested.
             settle();
             around.setValue(2);
         },
         {"group", "root 2"},
         {"screen", "question"}},
        {"the group leaves", [&] { shown.setValue(false); }, {"root 2"}, {}},
    };
    for (const Step& step : steps) {
        ran->clear();
        step.change();
        settle();
        EXPECT_EQ(*ran, step.ran) << step.name;
        EXPECT_EQ(*registered, step.registered) << step.name;
    }
}
#endif

// Uses no fixture, so there is no composition for remember() to work in.
TEST(RuntimeOutsideTest, composablesOutsideACompositionThrow) {
    EXPECT_THROW(remember([] { return 1; }), platform::errors::StateError);
}

}  // namespace
}  // namespace orv::ui::runtime
