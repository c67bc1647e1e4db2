#pragma once

#include <cstdint>

#include "ui/animation/Spring.hpp"

namespace orv::ui::animation {

// A fling's slowing down: the velocity falls as e^(-4.2 t), so a value thrown at v units a second comes to rest
// v / 4.2 further. It ends once the speed falls below `absVelocityThreshold`.
struct ExponentialDecay {
    static constexpr float FRICTION = 4.2f;

    float frictionMultiplier = 1.f;
    float absVelocityThreshold = 0.1f;
    bool operator==(const ExponentialDecay&) const = default;

    MotionPoint at(float start, float velocity, float seconds) const;
    // Where it comes to rest.
    float target(float start, float velocity) const;
    int64_t durationMs(float velocity) const;
};

}  // namespace orv::ui::animation
