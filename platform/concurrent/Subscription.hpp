#pragma once

#include <functional>
#include <utility>

namespace orv::platform::concurrent {

// A collector's hold on a flow: while it lives the collector is called; once unsubscribe() returns (or the
// object is destroyed) it is never called again. Destroy it on any thread, even inside its own collector.
// Move-only.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            unsubscribe();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    ~Subscription() { unsubscribe(); }

    void unsubscribe() {
        if (auto cancel = std::exchange(cancel_, nullptr))
            cancel();
    }
    bool isActive() const { return static_cast<bool>(cancel_); }

  private:
    std::function<void()> cancel_;
};

}  // namespace orv::platform::concurrent
