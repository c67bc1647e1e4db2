#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/concurrent/Subscription.hpp"

namespace orv::ui::lifecycle {

// Ordered: a state is "at least" every state before it. DESTROYED is final.
enum class LifecycleState { DESTROYED, CREATED, STARTED, RESUMED };

inline bool isAtLeast(LifecycleState state, LifecycleState least) {
    return static_cast<int>(state) >= static_cast<int>(least);
}

// Where the content of a host stands: RESUMED while the user sees it and acts on it, STARTED while seen only,
// CREATED while not seen, DESTROYED once gone. Observers hear every change, in the order they registered; one
// registered or dropped while others are told takes effect from the next change.
// Thread affinity: the main thread.
class Lifecycle {
  public:
    explicit Lifecycle(LifecycleState initial = LifecycleState::CREATED);
    Lifecycle(const Lifecycle&) = delete;
    Lifecycle& operator=(const Lifecycle&) = delete;

    LifecycleState currentState() const { return state_; }
    // `onChange` gets each new state while the returned subscription lives (or until unsubscribe()).
    platform::concurrent::Subscription addObserver(std::function<void(LifecycleState)> onChange);
    // The host's move; nothing happens for the current state, or once DESTROYED.
    void moveTo(LifecycleState state);

  private:
    struct Observers {
        uint64_t nextId = 0;
        std::map<uint64_t, std::function<void(LifecycleState)>> byId;
    };
    LifecycleState state_;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

// A window's lifecycle from what the window system says: RESUMED while shown and focused, STARTED while shown
// without focus, CREATED while minimised or hidden, DESTROYED once closed.
class WindowLifecycle {
  public:
    WindowLifecycle(bool shown, bool focused);
    Lifecycle& lifecycle() { return lifecycle_; }
    const Lifecycle& lifecycle() const { return lifecycle_; }
    void setShown(bool shown);
    void setFocused(bool focused);
    void close();

  private:
    void update();

    bool shown_;
    bool focused_;
    bool closed_ = false;
    Lifecycle lifecycle_;
};

}  // namespace orv::ui::lifecycle
