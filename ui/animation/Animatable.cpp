// Animatable's untyped part. runAnimation takes over the core (cancelling the job of the animation that ran), waits
// for a first frame, then on each frame asks the motion where it is at the time since that first frame, clamps to
// the bounds, publishes the value and calls the frame callback, until the motion, a bound or the callback ends it.
// A run counter tells an ending animation whether a newer one took over (then it leaves the core alone).
#include "ui/animation/Animatable.hpp"

#include "platform/concurrent/CurrentContext.hpp"

namespace orv::ui::animation::detail {

using platform::concurrent::Task;

AnimationVector AnimatableCore::clamp(AnimationVector v) const {
    for (int i = 0; i < dimensions; ++i) {
        if (lower)
            v[i] = std::max(v[i], (*lower)[i]);
        if (upper)
            v[i] = std::min(v[i], (*upper)[i]);
    }
    return v;
}

void AnimatableCore::set(const AnimationVector& v) {
    value = v;
    publish(v);
}

void AnimatableCore::stop() {
    velocity = {};
    if (auto running = std::exchange(job, nullptr)) {
        ++run;
        this->running.setValue(false);
        running->cancel();
    }
}

Task<AnimationResult> runAnimation(std::shared_ptr<AnimatableCore> core, Motion motion,
                                   std::function<bool(const AnimationVector&)> onFrame) {
    auto& context = co_await platform::concurrent::currentContext();
    if (core->job && core->job != context.job)
        core->job->cancel();
    uint64_t run = ++core->run;
    core->job = context.job;
    core->running.setValue(true);
    struct Finish {
        AnimatableCore& core;
        uint64_t run;
        ~Finish() {
            if (core.run != run)
                return;
            core.job.reset();
            core.running.setValue(false);
        }
    } finish{*core, run};

    int64_t first = co_await core->clock->nextFrame();
    int64_t frame = first;
    for (;;) {
        AnimationVector value{}, velocity{};
        bool ended = motion(static_cast<float>(frame - first) / 1000.f, value, velocity);
        AnimationEndReason reason = AnimationEndReason::FINISHED;
        AnimationVector clamped = core->clamp(value);
        if (clamped != value) {
            ended = true;
            reason = AnimationEndReason::BOUND_REACHED;
        }
        core->velocity = ended ? AnimationVector{} : velocity;
        core->set(clamped);
        if (onFrame && !onFrame(clamped) && !ended) {
            ended = true;
            reason = AnimationEndReason::STOPPED_BY_CALLER;
            core->velocity = {};
        }
        if (ended)
            co_return AnimationResult{reason, clamped, velocity};
        frame = co_await core->clock->nextFrame();
    }
}

Motion springMotion(const AnimatableCore& core, AnimationVector target, SpringSpec spec,
                    std::optional<AnimationVector> initialVelocity) {
    AnimationVector from = core.value, v = initialVelocity.value_or(core.velocity);
    int dimensions = core.dimensions;
    int64_t duration = 0;
    for (int i = 0; i < dimensions; ++i)
        duration = std::max(duration, spec.durationMs(from[i], target[i], v[i]));
    return [=](float t, AnimationVector& value, AnimationVector& velocity) {
        if (t * 1000.f >= static_cast<float>(duration)) {
            value = target;
            velocity = {};
            return true;
        }
        for (int i = 0; i < dimensions; ++i) {
            MotionPoint p = spec.at(from[i], target[i], v[i], t);
            value[i] = p.value;
            velocity[i] = p.velocity;
        }
        return false;
    };
}

Motion decayMotion(const AnimatableCore& core, AnimationVector initialVelocity, ExponentialDecay decay) {
    AnimationVector from = core.value, v = initialVelocity;
    int dimensions = core.dimensions;
    int64_t duration = 0;
    for (int i = 0; i < dimensions; ++i)
        duration = std::max(duration, decay.durationMs(v[i]));
    return [=](float t, AnimationVector& value, AnimationVector& velocity) {
        bool ended = t * 1000.f >= static_cast<float>(duration);
        float at = ended ? static_cast<float>(duration) / 1000.f : t;
        for (int i = 0; i < dimensions; ++i) {
            MotionPoint p = decay.at(from[i], v[i], at);
            value[i] = p.value;
            velocity[i] = ended ? 0.f : p.velocity;
        }
        return ended;
    };
}

}  // namespace orv::ui::animation::detail
