#pragma once

#include <cstdint>

namespace orv::ui::animation {

// Where a one-dimensional motion is at some time: its value and velocity (units per second).
struct MotionPoint {
    float value = 0.f;
    float velocity = 0.f;
};

// A damped spring pulling a value to its target. Damping 1 comes to rest fastest without overshooting, below 1 it
// bounces, above 1 it creeps. The motion is computed in closed form from its start, so it does not depend on how
// often frames come. It ends once it stays within `visibilityThreshold` of the target (in the value's units; the
// default is a pixel).
struct SpringSpec {
    static constexpr float STIFFNESS_HIGH = 10'000.f;
    static constexpr float STIFFNESS_MEDIUM = 1'500.f;
    static constexpr float STIFFNESS_LOW = 200.f;

    float dampingRatio = 1.f;
    float stiffness = STIFFNESS_MEDIUM;
    float visibilityThreshold = 1.f;
    bool operator==(const SpringSpec&) const = default;

    // The value and velocity `seconds` after starting at `start` with `velocity`, pulled to `target`.
    MotionPoint at(float start, float target, float velocity, float seconds) const;
    // How long the motion takes, in whole ms (0 when it starts at rest within the threshold).
    int64_t durationMs(float start, float target, float velocity) const;
};

}  // namespace orv::ui::animation
