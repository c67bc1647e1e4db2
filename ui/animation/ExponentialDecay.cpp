/*
 * Closed-form exponential slowdown: position, resting point and duration all follow from the start
 * and the same floored friction, with no state kept between frames.
 */
#include "ui/animation/ExponentialDecay.hpp"

#include <algorithm>
#include <cmath>

namespace orv::ui::animation {

namespace {
float friction(const ExponentialDecay& d) {
    return ExponentialDecay::FRICTION * std::max(d.frictionMultiplier, 1e-3f);
}
}  // namespace

MotionPoint ExponentialDecay::at(float start, float velocity, float seconds) const {
    float f = friction(*this);
    float e = std::exp(-f * seconds);
    return {start + velocity / f * (1.f - e), velocity * e};
}

float ExponentialDecay::target(float start, float velocity) const {
    return start + velocity / friction(*this);
}

int64_t ExponentialDecay::durationMs(float velocity) const {
    float speed = std::abs(velocity), threshold = std::max(absVelocityThreshold, 1e-6f);
    if (speed <= threshold)
        return 0;
    // Solves speed * e^(-f t) = threshold for t: 2000 units a second against 0.1 gives ln(20000) /
    // 4.2, so 2358 ms.
    return static_cast<int64_t>(std::ceil(std::log(speed / threshold) / friction(*this) * 1000.f));
}

}  // namespace orv::ui::animation
