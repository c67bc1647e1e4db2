#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::platform::concurrent {

// When a stateIn flow collects its upstream.
struct SharingStarted {
    enum class Kind { EAGERLY, WHILE_SUBSCRIBED };
    Kind kind = Kind::EAGERLY;
    int64_t stopTimeoutMs = 0;

    // From the start until the scope is cancelled.
    static SharingStarted Eagerly() { return {Kind::EAGERLY, 0}; }
    // While someone collects, and `stopTimeoutMs` more after the last one left (on the scope's clock).
    static SharingStarted WhileSubscribed(int64_t stopTimeoutMs = 0) { return {Kind::WHILE_SUBSCRIBED, stopTimeoutMs}; }
};

namespace detail {

// Design note. States: idle (no upstream collection), sharing (upstream collected on the scope's dispatcher into
// `out`), stopping (sharing, with a release timer pending), dead (scope cancelled; the value stays as it was).
// Subscriber counts come from out's listener: a count above zero starts sharing or cancels a pending stop (the
// timer's generation no longer matches); zero under WhileSubscribed posts a release timer. The last value stays
// in `out`, so a collector arriving after a release first sees the last value.
template <typename T>
class StateInSource final : public StateSource<T>, public std::enable_shared_from_this<StateInSource<T>> {
  public:
    StateInSource(Flow<T> upstream, DispatcherPtr dispatcher, SharingStarted started, T initial)
        : upstream_(std::move(upstream)),
          dispatcher_(std::move(dispatcher)),
          started_(started),
          out_(std::make_shared<MutableStateSource<T>>(std::move(initial))) {}

    void start(std::stop_token scopeStop) {
        std::weak_ptr<StateInSource> weak = this->shared_from_this();
        out_->setSubscriptionCountListener([weak](size_t) {
            if (auto self = weak.lock())
                self->countChanged();
        });
        if (started_.kind == SharingStarted::Kind::EAGERLY) {
            std::lock_guard lock(mutex_);
            startSharingLocked();
        }
        onScopeCancel_.emplace(std::move(scopeStop), [this] { endForever(); });
    }

    T value() const override { return out_->value(); }

    Subscription subscribe(DispatcherPtr dispatcher, Collector<T> collector) override {
        auto inner = std::make_shared<Subscription>(out_->subscribe(std::move(dispatcher), std::move(collector)));
        return Subscription([self = this->shared_from_this(), inner] { inner->unsubscribe(); });
    }

  private:
    void startSharingLocked() {
        if (dead_ || sharing_)
            return;
        sharing_.emplace(upstream_.collect(dispatcher_, [out = out_](const T& value) { out->setValue(value); }));
    }

    void countChanged() {
        std::lock_guard lock(mutex_);
        if (dead_ || started_.kind != SharingStarted::Kind::WHILE_SUBSCRIBED)
            return;
        ++generation_;
        if (out_->subscriptionCount() > 0) {
            startSharingLocked();
        } else if (sharing_) {
            dispatcher_->postDelayed(started_.stopTimeoutMs, [weak = this->weak_from_this(), generation = generation_] {
                if (auto self = weak.lock())
                    self->releaseIfStill(generation);
            });
        }
    }

    void releaseIfStill(uint64_t generation) {
        std::optional<Subscription> released;
        {
            std::lock_guard lock(mutex_);
            if (generation != generation_ || out_->subscriptionCount() > 0)
                return;
            released.swap(sharing_);
        }
    }

    void endForever() {
        std::optional<Subscription> released;
        {
            std::lock_guard lock(mutex_);
            dead_ = true;
            released.swap(sharing_);
        }
    }

    Flow<T> upstream_;
    DispatcherPtr dispatcher_;
    SharingStarted started_;
    std::shared_ptr<MutableStateSource<T>> out_;
    mutable std::mutex mutex_;  // guards sharing_, generation_, dead_
    std::optional<Subscription> sharing_;
    uint64_t generation_ = 0;
    bool dead_ = false;
    std::optional<std::stop_callback<std::function<void()>>> onScopeCancel_;  // last: it may run at once
};

}  // namespace detail

// A StateFlow that shares one collection of `upstream` among all its collectors, on the scope's dispatcher,
// starting as `started` says and ending when the scope is cancelled. Before the first value it holds `initial`.
template <typename T>
StateFlow<T> stateIn(const Flow<T>& upstream, const Scope& scope, SharingStarted started, T initial) {
    auto source = std::make_shared<detail::StateInSource<T>>(upstream, scope.dispatcher(), started, std::move(initial));
    source->start(scope.stopToken());
    return StateFlow<T>(source);
}

}  // namespace orv::platform::concurrent
