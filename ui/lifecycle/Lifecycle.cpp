#include "ui/lifecycle/Lifecycle.hpp"

#include <vector>

namespace orv::ui::lifecycle {

Lifecycle::Lifecycle(LifecycleState initial) : state_(initial) {}

platform::concurrent::Subscription Lifecycle::addObserver(std::function<void(LifecycleState)> onChange) {
    uint64_t id = observers_->nextId++;
    observers_->byId.emplace(id, std::move(onChange));
    return platform::concurrent::Subscription([weak = std::weak_ptr<Observers>(observers_), id] {
        if (auto observers = weak.lock())
            observers->byId.erase(id);
    });
}

void Lifecycle::moveTo(LifecycleState state) {
    if (state == state_ || state_ == LifecycleState::DESTROYED)
        return;
    state_ = state;
    // Told from a copy of the ids: an observer may register or drop others (or itself) while it is told.
    std::vector<uint64_t> ids;
    ids.reserve(observers_->byId.size());
    for (const auto& [id, onChange] : observers_->byId)
        ids.push_back(id);
    auto keep = observers_;
    for (uint64_t id : ids) {
        auto it = keep->byId.find(id);
        if (it == keep->byId.end())
            continue;
        auto onChange = it->second;
        onChange(state);
    }
}

WindowLifecycle::WindowLifecycle(bool shown, bool focused) : shown_(shown), focused_(focused) {
    update();
}

void WindowLifecycle::setShown(bool shown) {
    shown_ = shown;
    update();
}

void WindowLifecycle::setFocused(bool focused) {
    focused_ = focused;
    update();
}

void WindowLifecycle::close() {
    closed_ = true;
    update();
}

void WindowLifecycle::update() {
    using S = LifecycleState;
    lifecycle_.moveTo(closed_ ? S::DESTROYED : !shown_ ? S::CREATED : focused_ ? S::RESUMED : S::STARTED);
}

}  // namespace orv::ui::lifecycle
