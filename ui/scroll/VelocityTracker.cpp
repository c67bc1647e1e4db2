// VelocityTracker: a ring of the last samples. calculateVelocity walks back from the newest sample while the
// samples stay within the horizon and no gap exceeds the rest limit, then fits position = a + b * t on each axis
// (times in seconds from the newest sample) by least squares; b is the velocity. Fewer than two samples, or no
// time between them, give zero.
#include "ui/scroll/VelocityTracker.hpp"

#include <vector>

namespace orv::ui::scroll {

void VelocityTracker::addPosition(int64_t timeMs, input::Offset position) {
    samples_[next_] = {timeMs, position};
    next_ = (next_ + 1) % CAPACITY;
    if (count_ < CAPACITY)
        ++count_;
}

namespace {
float slope(const std::vector<float>& t, const std::vector<float>& x) {
    double n = static_cast<double>(t.size()), st = 0, sx = 0, stt = 0, stx = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        st += t[i];
        sx += x[i];
        stt += static_cast<double>(t[i]) * t[i];
        stx += static_cast<double>(t[i]) * x[i];
    }
    double d = n * stt - st * st;
    if (d <= 1e-12)
        return 0.f;
    return static_cast<float>((n * stx - st * sx) / d);
}
}  // namespace

input::Offset VelocityTracker::calculateVelocity() const {
    if (count_ < 2)
        return {};
    std::vector<float> times, xs, ys;
    const Sample& newest = samples_[(next_ + CAPACITY - 1) % CAPACITY];
    int64_t previousTime = newest.timeMs;
    for (size_t k = 0; k < count_; ++k) {
        const Sample& s = samples_[(next_ + CAPACITY - 1 - k) % CAPACITY];
        if (newest.timeMs - s.timeMs > HORIZON_MS || previousTime - s.timeMs > ASSUME_STOPPED_MS)
            break;
        times.push_back(static_cast<float>(s.timeMs - newest.timeMs) / 1000.f);
        xs.push_back(s.position.x);
        ys.push_back(s.position.y);
        previousTime = s.timeMs;
    }
    if (times.size() < 2)
        return {};
    return {slope(times, xs), slope(times, ys)};
}

}  // namespace orv::ui::scroll
