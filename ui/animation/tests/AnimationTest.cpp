/*
 * Drives Animatable with hand-sent frames, so each test picks the exact times at which the motion
 * is sampled. A test launches a coroutine that awaits the animation, lets the main queue drain so
 * that it waits on the clock, then sends a frame and drains again before reading the value. How
 * the animation ended comes back through an Outcome shared with the coroutine. The expected
 * numbers follow from the spring and decay formulas.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "ui/animation/Animatable.hpp"

namespace orv::ui::animation {
namespace {

namespace pc = platform::concurrent;

// Both fields stay unset while the animation runs, so a test can tell a finished animation from a
// cancelled one and from one still going.
struct Outcome {
    std::optional<AnimationResult> result;
    bool cancelled = false;
};

// Parameters are taken by value because the coroutine outlives the launching expression and its
// temporaries; the copied handle still drives the test's own value.
pc::Task<void> springTo(Animatable<float> a, float target, SpringSpec spec, std::shared_ptr<Outcome> out) {
    try {
        out->result = co_await a.animateTo(target, spec);
    } catch (const pc::CancelledError&) {
        out->cancelled = true;
        // Rethrown so that the job still ends as cancelled after the flag is recorded.
        throw;
    }
}

pc::Task<void> decayFrom(Animatable<float> a, float velocity, std::shared_ptr<Outcome> out) {
    out->result = co_await a.animateDecay(velocity);
}

class AnimationTest : public pc::testing::MainThreadTest {
  protected:
    std::shared_ptr<runtime::FrameClock> clock = std::make_shared<runtime::FrameClock>();

    // Frames every `intervalMs` from 0 while the animation waits for one; the value after each, by frame time.
    std::map<int64_t, float> run(const Animatable<float>& a, int64_t intervalMs, int64_t untilMs = 5'000) {
        std::map<int64_t, float> values;
        // The launched coroutine has to reach its wait for a frame first, or hasAwaiters() would
        // be false and the loop would send nothing.
        main->runUntilIdle();
        for (int64_t t = 0; t <= untilMs && clock->hasAwaiters(); t += intervalMs) {
            clock->sendFrame(t);
            main->runUntilIdle();
            // The frame that ends the animation is recorded too, so the map's last key is the time
            // it ended.
            values[t] = a.value();
        }
        return values;
    }
};

TEST_F(AnimationTest, aCriticallyDampedSpringFollowsItsClosedFormAtAnyFrameRateAndEndsWithoutAskingForFrames) {
    SpringSpec spec{.dampingRatio = 1.f, .stiffness = 400.f};
    Animatable<float> reference(0.f, clock);
    auto refOutcome = std::make_shared<Outcome>();
    scope->launch(springTo(reference, 100.f, spec, refOutcome));
    auto exact = run(reference, 1);
    // With w = sqrt(400) = 20 the displacement at 0.1 s is -(100 + 2000 * 0.1) * e^-2 = -40.6,
    // which leaves 59.4.
    EXPECT_NEAR(exact.at(100), 59.4f, 0.05f);
    EXPECT_LT(exact.at(331), 100.f);
    EXPECT_EQ(exact.rbegin()->first, 332) << "ends at the first frame from 332 ms";
    EXPECT_EQ(exact.rbegin()->second, 100.f);
    for (const auto& [t, v] : exact)
        ASSERT_LE(v, 100.f) << "at " << t << " ms";

    struct Case {
        int64_t interval;
        int64_t lastFrame;
    };
    // The last frame is the first multiple of the interval at or past 332 ms: 42 * 8, 21 * 16 and
    // 11 * 33. Frame times restart at 0 for each case, which works because a motion counts from
    // its own first frame.
    for (Case c : {Case{8, 336}, Case{16, 336}, Case{33, 363}}) {
        Animatable<float> a(0.f, clock);
        auto outcome = std::make_shared<Outcome>();
        scope->launch(springTo(a, 100.f, spec, outcome));
        auto values = run(a, c.interval);
        for (const auto& [t, v] : values) {
            // The reference has an entry for every millisecond up to 332, so at() finds each
            // earlier frame; later ones must sit on the target.
            float expected = t >= 332 ? 100.f : exact.at(t);
            EXPECT_NEAR(v, expected, 0.1f) << c.interval << " ms frames, at " << t << " ms";
        }
        EXPECT_EQ(values.rbegin()->first, c.lastFrame) << c.interval << " ms frames";
        ASSERT_TRUE(outcome->result);
        EXPECT_EQ(outcome->result->reason, AnimationEndReason::FINISHED);
        EXPECT_FALSE(clock->hasAwaiters()) << "a finished animation asks for no frame";
        EXPECT_FALSE(a.isRunning());
    }
}

TEST_F(AnimationTest, anUnderDampedSpringOvershootsByItsDampingRatio) {
    Animatable<float> a(0.f, clock);
    scope->launch(springTo(a, 100.f, {.dampingRatio = 0.5f, .stiffness = 400.f}, std::make_shared<Outcome>()));
    auto values = run(a, 1);
    float peak = 0.f;
    for (const auto& [t, v] : values)
        peak = std::max(peak, v);
    // The first overshoot is e^(-pi z / sqrt(1 - z^2)) of the distance, 16.3% for z = 0.5.
    EXPECT_NEAR(peak, 116.3f, 0.1f);
    EXPECT_EQ(values.rbegin()->second, 100.f);
}

TEST_F(AnimationTest, aDecayRestsVelocityOverFrictionFurtherAndABoundStopsItThere) {
    Animatable<float> free(50.f, clock);
    auto outcome = std::make_shared<Outcome>();
    scope->launch(decayFrom(free, 2'000.f, outcome));
    run(free, 16, 10'000);
    ASSERT_TRUE(outcome->result);
    // 2000 / 4.2 = 476.2; the cut at the speed threshold leaves only about 0.02 of that
    // untravelled.
    EXPECT_NEAR(free.value() - 50.f, 476.f, 1.f);
    EXPECT_EQ(outcome->result->reason, AnimationEndReason::FINISHED);

    Animatable<float> bounded(50.f, clock);
    bounded.updateBounds(std::nullopt, 350.f);
    auto stopped = std::make_shared<Outcome>();
    scope->launch(decayFrom(bounded, 2'000.f, stopped));
    auto values = run(bounded, 16, 10'000);
    ASSERT_TRUE(stopped->result);
    // The bound is 300 away, which the decay covers in about 237 ms, so the frame at 240 ms is
    // clamped and ends it.
    EXPECT_EQ(stopped->result->reason, AnimationEndReason::BOUND_REACHED);
    EXPECT_EQ(bounded.value(), 350.f);
    EXPECT_LT(values.rbegin()->first, 1'000) << "it stops at the bound, not when the decay would have";
    EXPECT_FALSE(clock->hasAwaiters());
}

TEST_F(AnimationTest, aNewAnimationInterruptsTheRunningOneAndSnapToStopsIt) {
    SpringSpec spec{.stiffness = 400.f};
    Animatable<float> a(0.f, clock);
    auto first = std::make_shared<Outcome>();
    scope->launch(springTo(a, 100.f, spec, first));
    main->runUntilIdle();
    clock->sendFrame(0);
    main->runUntilIdle();
    clock->sendFrame(100);
    main->runUntilIdle();
    float interruptedAt = a.value();

    auto second = std::make_shared<Outcome>();
    scope->launch(springTo(a, -50.f, spec, second));
    // Draining here lets the second animation take over and the first receive its cancellation
    // before any further frame.
    main->runUntilIdle();
    EXPECT_TRUE(first->cancelled) << "the interrupted animation's task ends with CancelledError";
    EXPECT_FALSE(first->result);
    clock->sendFrame(116);
    main->runUntilIdle();
    // Frame 116 is the new animation's time zero, so the 16 ms since the previous frame move
    // nothing.
    EXPECT_NEAR(a.value(), interruptedAt, 0.01f) << "the new one starts where the old one was";
    clock->sendFrame(132);
    main->runUntilIdle();
    // The old spring was moving at about 541 units a second, which carries the value to about 61
    // by this frame despite the pull towards -50.
    EXPECT_GT(a.value(), interruptedAt) << "carried on by the old one's velocity before turning";

    a.snapTo(7.f);
    main->runUntilIdle();
    EXPECT_TRUE(second->cancelled);
    EXPECT_EQ(a.value(), 7.f);
    EXPECT_FALSE(a.isRunning());
    // A later frame must not let the cancelled spring overwrite the snapped value.
    clock->sendFrame(148);
    main->runUntilIdle();
    EXPECT_EQ(a.value(), 7.f);
}

pc::Task<void> moveTo(Animatable<unit::IntOffset> a, unit::IntOffset target) {
    co_await a.animateTo(target, {.stiffness = 400.f});
}

TEST_F(AnimationTest, anIntOffsetMovesInWholePixelsOnBothAxesToItsTarget) {
    Animatable<unit::IntOffset> a({0, 0}, clock);
    scope->launch(moveTo(a, {40, -20}));
    main->runUntilIdle();
    clock->sendFrame(0);
    main->runUntilIdle();
    clock->sendFrame(100);
    main->runUntilIdle();
    // 23.76 and -11.88 before rounding; the core keeps the fractions, so rounding never feeds back
    // into the motion.
    EXPECT_EQ(a.value(), (unit::IntOffset{24, -12})) << "59.4% of the way, rounded";
    for (int64_t t = 116; clock->hasAwaiters(); t += 16) {
        clock->sendFrame(t);
        main->runUntilIdle();
    }
    EXPECT_EQ(a.value(), (unit::IntOffset{40, -20}));
}

}  // namespace
}  // namespace orv::ui::animation
