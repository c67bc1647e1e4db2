#include "platform/concurrent/SlowWaits.hpp"

#include <utility>

#include "platform/log/ProcessLog.hpp"

namespace orv::platform::concurrent {

SlowWaits::SlowWaits(std::shared_ptr<log::Log> log, const Clock& clock, std::int64_t thresholdMs)
    : log_(std::move(log)), clock_(clock), thresholdMs_(thresholdMs) {}

SlowWaits::Wait SlowWaits::begin(std::string subject, std::string what) const {
    return since(clock_.nowMs(), std::move(subject), std::move(what));
}

SlowWaits::Wait SlowWaits::since(std::int64_t startMs, std::string subject, std::string what) const {
    return Wait(this, std::move(subject), std::move(what), startMs);
}

SlowWaits::Wait::Wait(const SlowWaits* waits, std::string subject, std::string what, std::int64_t startMs)
    : waits_(waits), subject_(std::move(subject)), what_(std::move(what)), startMs_(startMs) {}

SlowWaits::Wait::Wait(Wait&& other) noexcept
    : waits_(std::exchange(other.waits_, nullptr)),
      subject_(std::move(other.subject_)),
      what_(std::move(other.what_)),
      startMs_(other.startMs_) {}

void SlowWaits::Wait::end() {
    if (waits_ != nullptr) {
        endAt(waits_->clock_.nowMs());
    }
}

void SlowWaits::Wait::endAt(std::int64_t endMs) {
    const SlowWaits* waits = std::exchange(waits_, nullptr);
    if (waits == nullptr) {
        return;
    }
    const std::int64_t tookMs = endMs - startMs_;
    if (tookMs < waits->thresholdMs_) {
        return;
    }
    const std::int64_t tenths = (tookMs + 50) / 100;
    (waits->log_ ? *waits->log_ : log::processLog())
        .warn(subject_ + ": waited " + std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " s for " +
              what_);
}

}  // namespace orv::platform::concurrent
