// SpringSpec: the damped harmonic oscillator x'' = -k x - 2 z sqrt(k) x', solved for the displacement x from the
// target with x(0) = start - target and x'(0) = velocity. Under-damped (z < 1): a decaying cosine and sine;
// critically damped (z = 1): (a + b t) e^(-w t); over-damped: two decaying exponentials. The duration is the first
// whole ms at which a bound on |x| drops below the threshold: the envelope for the under-damped case, the sum of
// the terms' magnitudes otherwise. Those bounds only fall once past their peak, and |x| never exceeds them, so the
// motion stays within the threshold from then on.
#include "ui/animation/Spring.hpp"

#include <algorithm>
#include <cmath>

namespace orv::ui::animation {

namespace {

constexpr int64_t MAX_DURATION_MS = 60'000;

struct Solution {
    float omega;  // undamped angular frequency
    float zeta;
    float x0;
    float v0;
};

MotionPoint displacementAt(const Solution& s, float t) {
    const float w = s.omega, z = s.zeta, x0 = s.x0, v0 = s.v0;
    if (z < 1.f) {
        float wd = w * std::sqrt(1.f - z * z);
        float a = x0, b = (v0 + z * w * x0) / wd;
        float e = std::exp(-z * w * t);
        float c = std::cos(wd * t), sn = std::sin(wd * t);
        float x = e * (a * c + b * sn);
        float v = e * ((-z * w) * (a * c + b * sn) + (-a * wd * sn + b * wd * c));
        return {x, v};
    }
    if (z == 1.f) {
        float a = x0, b = v0 + w * x0;
        float e = std::exp(-w * t);
        return {e * (a + b * t), e * (b - w * (a + b * t))};
    }
    float root = w * std::sqrt(z * z - 1.f);
    float r1 = -z * w + root, r2 = -z * w - root;
    float c2 = (v0 - r1 * x0) / (r2 - r1), c1 = x0 - c2;
    float e1 = std::exp(r1 * t), e2 = std::exp(r2 * t);
    return {c1 * e1 + c2 * e2, c1 * r1 * e1 + c2 * r2 * e2};
}

float bound(const Solution& s, float t) {
    const float w = s.omega, z = s.zeta, x0 = s.x0, v0 = s.v0;
    if (z < 1.f) {
        float wd = w * std::sqrt(1.f - z * z);
        float b = (v0 + z * w * x0) / wd;
        return std::exp(-z * w * t) * std::sqrt(x0 * x0 + b * b);
    }
    if (z == 1.f)
        return std::exp(-w * t) * (std::abs(x0) + std::abs(v0 + w * x0) * t);
    float root = w * std::sqrt(z * z - 1.f);
    float r1 = -z * w + root, r2 = -z * w - root;
    float c2 = (v0 - r1 * x0) / (r2 - r1), c1 = x0 - c2;
    return std::abs(c1) * std::exp(r1 * t) + std::abs(c2) * std::exp(r2 * t);
}

Solution solve(const SpringSpec& spec, float start, float target, float velocity) {
    return {std::sqrt(std::max(spec.stiffness, 1e-3f)), std::max(spec.dampingRatio, 0.f), start - target, velocity};
}

}  // namespace

MotionPoint SpringSpec::at(float start, float target, float velocity, float seconds) const {
    MotionPoint d = displacementAt(solve(*this, start, target, velocity), seconds);
    return {target + d.value, d.velocity};
}

int64_t SpringSpec::durationMs(float start, float target, float velocity) const {
    Solution s = solve(*this, start, target, velocity);
    float threshold = std::max(visibilityThreshold, 1e-6f);
    if (std::abs(s.x0) < threshold && std::abs(s.v0) < threshold)
        return 0;
    if (s.zeta <= 0.f)
        return MAX_DURATION_MS;
    for (int64_t ms = 1; ms < MAX_DURATION_MS; ++ms) {
        if (bound(s, static_cast<float>(ms) / 1000.f) < threshold)
            return ms;
    }
    return MAX_DURATION_MS;
}

}  // namespace orv::ui::animation
