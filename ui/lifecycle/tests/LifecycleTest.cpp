#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/concurrent/StateFlow.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "ui/lifecycle/CollectAsState.hpp"
#include "ui/lifecycle/ResumeEffect.hpp"
#include "ui/runtime/Composition.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::lifecycle {
namespace {

namespace pc = platform::concurrent;
using S = LifecycleState;
using test::ComposeTester;

struct WindowCase {
    std::string name;
    bool shown;
    bool focused;
    S expected;
};

TEST(LifecycleTest, aWindowsStateFollowsWhetherItIsShownAndFocused) {
    const std::vector<WindowCase> cases = {
        {"shown and focused", true, true, S::RESUMED},
        {"shown without focus", true, false, S::STARTED},
        {"minimised or hidden", false, true, S::CREATED},
        {"hidden without focus", false, false, S::CREATED},
    };
    for (const auto& c : cases) {
        WindowLifecycle window(true, true);
        std::vector<S> heard;
        auto observer = window.lifecycle().addObserver([&](S s) { heard.push_back(s); });
        window.setShown(c.shown);
        window.setFocused(c.focused);
        EXPECT_EQ(window.lifecycle().currentState(), c.expected) << c.name;
        EXPECT_EQ(heard.empty() ? S::RESUMED : heard.back(), c.expected) << c.name;
    }
    // Closing is final; a dropped observer hears nothing more.
    WindowLifecycle window(true, false);
    std::vector<S> heard;
    auto observer = window.lifecycle().addObserver([&](S s) { heard.push_back(s); });
    window.close();
    window.setShown(true);
    window.setFocused(true);
    EXPECT_EQ(window.lifecycle().currentState(), S::DESTROYED);
    EXPECT_EQ(heard, std::vector<S>{S::DESTROYED});
    WindowLifecycle other(true, true);
    auto dropped = other.lifecycle().addObserver([&](S s) { heard.push_back(s); });
    dropped.unsubscribe();
    other.setFocused(false);
    EXPECT_EQ(heard.size(), 1u);
}

TEST(LifecycleTest, theResumeEffectRunsAtOnceWhenResumedAndPausesAndResumesWithTheFocus) {
    std::vector<std::string> log;
    ComposeTester tester;
    runtime::MutableState<bool> present(true);
    tester.setContent([&] {
        if (present.value()) {
            LifecycleResumeEffect(0, [&]() -> PauseBlock {
                log.push_back("resume");
                return [&] { log.push_back("pause"); };
            });
        }
    });
    EXPECT_EQ(log, std::vector<std::string>{"resume"});  // the first showing, without a frame of its own

    tester.setWindowFocused(false);
    EXPECT_EQ(tester.lifecycle().currentState(), S::STARTED);
    EXPECT_EQ(log, (std::vector<std::string>{"resume", "pause"}));
    tester.setWindowFocused(true);
    EXPECT_EQ(tester.lifecycle().currentState(), S::RESUMED);
    EXPECT_EQ(log, (std::vector<std::string>{"resume", "pause", "resume"}));

    tester.setWindowVisible(false);  // minimised while focused: one pause
    tester.setWindowVisible(true);
    EXPECT_EQ(log.size(), 5u);
    present.setValue(false);  // leaving while resumed pauses too
    tester.waitForIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"resume", "pause", "resume", "pause", "resume", "pause"}));
}

TEST(LifecycleTest, anEffectEnteringWhileNotResumedWaitsForTheResume) {
    int resumes = 0, pauses = 0;  // outlive the harness, whose closing pauses the effect
    ComposeTester tester;
    tester.setWindowFocused(false);
    tester.setContent([&] {
        LifecycleResumeEffect(0, [&]() -> PauseBlock {
            ++resumes;
            return [&] { ++pauses; };
        });
    });
    EXPECT_EQ(resumes, 0);
    tester.setWindowFocused(true);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(pauses, 0);
    tester.setWindowFocused(false);
    EXPECT_EQ(pauses, 1);
}

// (That showing the window again brings the flow's current value is the scene's test of the same collection.)
TEST(LifecycleTest, collectionGoesOnWithoutFocusAndStopsWhenMinimised) {
    ComposeTester tester({.width = 4, .height = 4});
    pc::MutableStateFlow<int> flow(1);
    std::vector<int> seen;
    tester.setContent([&] { seen.push_back(collectAsState(flow.asStateFlow()).value()); });
    tester.setWindowFocused(false);
    EXPECT_EQ(tester.lifecycle().currentState(), S::STARTED);
    flow.setValue(2);
    tester.waitForIdle();
    EXPECT_EQ(seen.back(), 2);
    tester.setWindowVisible(false);
    EXPECT_EQ(tester.lifecycle().currentState(), S::CREATED);
    EXPECT_EQ(flow.subscriptionCount(), 0u);
    // Only RESUMED collects for a caller that asks for it.
    std::vector<int> resumedOnly;
    tester.setWindowVisible(true);
    tester.setContent([&] { resumedOnly.push_back(collectAsState(flow.asStateFlow(), S::RESUMED).value()); });
    EXPECT_EQ(flow.subscriptionCount(), 0u);
    tester.setWindowFocused(true);
    EXPECT_EQ(flow.subscriptionCount(), 1u);
}

// Outside any window: a composition of its own with a lifecycle it provides.
class CollectAsStateTest : public pc::testing::MainThreadTest {};

TEST_F(CollectAsStateTest, followsTheFlowAndStopsWhenItLeaves) {
    auto composition = std::make_unique<runtime::Composition>(main);
    Lifecycle lifecycle(S::RESUMED);
    auto settle = [&] {
        for (int i = 0; i < 10; ++i) {
            main->runUntilIdle();
            if (!composition->recomposeIfNeeded())
                break;
        }
        main->runUntilIdle();
    };
    pc::MutableStateFlow<int> flow(3);
    runtime::MutableState<bool> shown(true);
    std::vector<int> seen;
    composition->setContent([&] {
        runtime::CompositionLocalProvider({LocalLifecycleOwner.provides(&lifecycle)}, [&] {
            if (shown.value())
                seen.push_back(collectAsState(flow.asStateFlow()).value());
        });
    });
    settle();
    EXPECT_EQ(flow.subscriptionCount(), 1u);
    flow.setValue(4);
    settle();
    flow.setValue(4);
    settle();
    shown.setValue(false);
    settle();
    EXPECT_EQ(seen, (std::vector<int>{3, 4}));
    EXPECT_EQ(flow.subscriptionCount(), 0u);
    composition.reset();
}

}  // namespace
}  // namespace orv::ui::lifecycle
