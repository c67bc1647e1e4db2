#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/concurrent/Job.hpp"
#include "platform/concurrent/Task.hpp"
#include "ui/animation/ExponentialDecay.hpp"
#include "ui/animation/Spring.hpp"
#include "ui/animation/VectorConverter.hpp"
#include "ui/runtime/FrameClock.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::ui::animation {

enum class AnimationEndReason { FINISHED, BOUND_REACHED, STOPPED_BY_CALLER };

// How an animation ended, with its last value and velocity as vectors (see VectorConverter).
struct AnimationResult {
    AnimationEndReason reason = AnimationEndReason::FINISHED;
    AnimationVector endValue{};
    AnimationVector endVelocity{};
};

// Called on every frame of an animation with the new value; returning false ends the animation there.
template <typename T>
using FrameCallback = std::function<bool(const T&)>;

namespace detail {

// Where an animation is `seconds` after its first frame, per dimension, and whether it has ended.
using Motion = std::function<bool(float seconds, AnimationVector& value, AnimationVector& velocity)>;

// What an Animatable is apart from its typed value: the vector it animates, bounds, the running animation.
struct AnimatableCore {
    AnimatableCore(int dimensions, AnimationVector initial, std::shared_ptr<runtime::FrameClock> c,
                   std::function<void(const AnimationVector&)> publish)
        : dimensions(dimensions), value(initial), clock(std::move(c)), publish(std::move(publish)) {}

    int dimensions;
    AnimationVector value;
    AnimationVector velocity{};
    std::optional<AnimationVector> lower;
    std::optional<AnimationVector> upper;
    std::shared_ptr<runtime::FrameClock> clock;
    // Writes the typed, observable value.
    std::function<void(const AnimationVector&)> publish;
    runtime::MutableState<bool> running{false};
    platform::concurrent::JobPtr job;
    uint64_t run = 0;

    AnimationVector clamp(AnimationVector v) const;
    void set(const AnimationVector& v);
    void stop();
};

platform::concurrent::Task<AnimationResult> runAnimation(std::shared_ptr<AnimatableCore> core, Motion motion,
                                                         std::function<bool(const AnimationVector&)> onFrame);
Motion springMotion(const AnimatableCore& core, AnimationVector target, SpringSpec spec,
                    std::optional<AnimationVector> initialVelocity);
Motion decayMotion(const AnimatableCore& core, AnimationVector initialVelocity, ExponentialDecay decay);

}  // namespace detail

// A value animated frame by frame on a frame clock: by a spring to a target, or by a decay from a velocity. The
// value is observable state. Starting an animation interrupts the running one (its animate call ends with
// CancelledError, which cancels the job that awaited it) and carries on from its value and velocity. An animation
// starts at the next frame, is computed from the time since that frame, and asks for no frame once it ended.
// Bounds clamp the value and end an animation that reaches them. A handle: copies share one value.
// Thread affinity: main thread only (the frame clock's).
template <typename T>
class Animatable {
    using C = VectorConverter<T>;

  public:
    Animatable(T initial, std::shared_ptr<runtime::FrameClock> clock) : value_(initial) {
        core_ = std::make_shared<detail::AnimatableCore>(
            C::DIMENSIONS, C::to(initial), std::move(clock),
            [value = value_](const AnimationVector& v) { value.setValue(C::from(v)); });
    }

    const T& value() const { return value_.value(); }
    T velocity() const { return C::from(core_->velocity); }
    // Observable: whether an animation runs.
    bool isRunning() const { return core_->running.value(); }

    // Bounds on each dimension (none: unbounded); the value is clamped into them at once.
    void updateBounds(std::optional<T> lower, std::optional<T> upper) const {
        core_->lower = lower ? std::optional(C::to(*lower)) : std::nullopt;
        core_->upper = upper ? std::optional(C::to(*upper)) : std::nullopt;
        core_->set(core_->clamp(core_->value));
    }

    // Springs to `target`, from the current velocity unless another is given.
    platform::concurrent::Task<AnimationResult> animateTo(T target, SpringSpec spec = {},
                                                          std::optional<T> initialVelocity = std::nullopt,
                                                          FrameCallback<T> onFrame = {}) const {
        auto velocity = initialVelocity ? std::optional(C::to(*initialVelocity)) : std::nullopt;
        return detail::runAnimation(core_, detail::springMotion(*core_, C::to(target), spec, velocity),
                                    typed(std::move(onFrame)));
    }

    // Slows down from `initialVelocity` (units a second) until it rests.
    platform::concurrent::Task<AnimationResult> animateDecay(T initialVelocity, ExponentialDecay decay = {},
                                                             FrameCallback<T> onFrame = {}) const {
        return detail::runAnimation(core_, detail::decayMotion(*core_, C::to(initialVelocity), decay),
                                    typed(std::move(onFrame)));
    }

    // Stops the running animation (its job is cancelled) and sets the value (clamped to the bounds) at rest.
    void snapTo(T value) const {
        core_->stop();
        core_->set(core_->clamp(C::to(value)));
    }

    // Cancels the running animation's job; the value stays where it is, at rest.
    void stop() const { core_->stop(); }

  private:
    static std::function<bool(const AnimationVector&)> typed(FrameCallback<T> onFrame) {
        if (!onFrame)
            return {};
        return [onFrame = std::move(onFrame)](const AnimationVector& v) { return onFrame(C::from(v)); };
    }

    runtime::MutableState<T> value_;
    std::shared_ptr<detail::AnimatableCore> core_;
};

}  // namespace orv::ui::animation
