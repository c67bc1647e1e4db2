#include "playback/linux/ReportsToMain.hpp"

#include <utility>

namespace orv::playback::linux {

ReportsToMain::ReportsToMain(platform::concurrent::DispatcherPtr main, std::shared_ptr<Listener> listener)
    : main_(std::move(main)), listener_(std::move(listener)) {}

void ReportsToMain::report(player::EngineReport report) {
    const bool position = std::holds_alternative<player::reports::Position>(report);
    std::lock_guard lock(mutex_);
    if (position && !watched_.load(std::memory_order_relaxed)) {
        if (waiting_) {
            std::lock_guard joined(waiting_->mutex);
            if (waiting_->newest) {
                waiting_->newest = std::move(report);
                return;
            }
        }
        waiting_ = std::make_shared<Waiting>();
        waiting_->newest = std::move(report);
        main_->postQuietly([listener = listener_, waiting = waiting_] {
            std::optional<player::EngineReport> newest;
            {
                std::lock_guard taken(waiting->mutex);
                newest = std::exchange(waiting->newest, std::nullopt);
            }
            if (newest)
                (*listener)(*newest);
        });
        return;
    }
    // Positions after this report are told after it.
    waiting_.reset();
    main_->post([listener = listener_, report = std::move(report)] { (*listener)(report); });
}

}  // namespace orv::playback::linux
