#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Mailbox.hpp"

namespace orv::platform::concurrent {

namespace detail {

template <typename T>
class StateSource : public FlowSource<T> {
  public:
    virtual T value() const = 0;
};

// The state behind a MutableStateFlow. Values are kept as shared immutable objects so a new value reaches many
// collectors without copies. Each collector has a one-slot mailbox: a collector that falls behind skips to the
// newest value, and never sees the same value twice in a row.
template <typename T>
class MutableStateSource final : public StateSource<T>, public std::enable_shared_from_this<MutableStateSource<T>> {
    using Ptr = std::shared_ptr<const T>;

  public:
    explicit MutableStateSource(T initial) : value_(std::make_shared<const T>(std::move(initial))) {}

    T value() const override {
        std::lock_guard lock(mutex_);
        return *value_;
    }

    bool setValue(T next) {
        std::lock_guard lock(mutex_);
        return storeLocked(std::move(next));
    }

    bool compareAndSet(const T& expected, T next) {
        std::lock_guard lock(mutex_);
        if (!(*value_ == expected))
            return false;
        storeLocked(std::move(next));
        return true;
    }

    // Compare-and-set loop: `transform` may run more than once when other threads write in between, so it must
    // be a pure function of its argument.
    template <typename F>
    T update(F&& transform) {
        for (;;) {
            Ptr current;
            uint64_t version;
            {
                std::lock_guard lock(mutex_);
                current = value_;
                version = version_;
            }
            T next = transform(*current);
            std::lock_guard lock(mutex_);
            if (version_ != version)
                continue;
            storeLocked(next);
            return next;
        }
    }

    Subscription subscribe(DispatcherPtr dispatcher, Collector<T> collector) override {
        auto mailbox = std::make_shared<Mailbox<Ptr>>(
            std::move(dispatcher),
            [collector = std::move(collector), last = Ptr{}](const Ptr& value) mutable {
                if (last && *last == *value)
                    return;
                last = value;
                collector(*value);
            },
            1, Overflow::DROP_OLDEST);
        std::function<void(size_t)> listener;
        size_t count;
        {
            std::lock_guard lock(mutex_);
            mailboxes_.push_back(mailbox);
            mailbox->push(value_);
            count = mailboxes_.size();
            listener = countListener_;
        }
        if (listener)
            listener(count);
        return Subscription([self = this->shared_from_this(), mailbox] { self->unsubscribe(mailbox); });
    }

    size_t subscriptionCount() const {
        std::lock_guard lock(mutex_);
        return mailboxes_.size();
    }

    // Told the new count after every subscribe and unsubscribe (outside the lock; re-read the count if order
    // matters). Used by stateIn to start and stop its upstream.
    void setSubscriptionCountListener(std::function<void(size_t)> listener) {
        std::lock_guard lock(mutex_);
        countListener_ = std::move(listener);
    }

  private:
    bool storeLocked(T next) {
        if (*value_ == next)
            return false;
        value_ = std::make_shared<const T>(std::move(next));
        ++version_;
        for (auto& mailbox : mailboxes_)
            mailbox->push(value_);
        return true;
    }

    void unsubscribe(const std::shared_ptr<Mailbox<Ptr>>& mailbox) {
        mailbox->close();
        std::function<void(size_t)> listener;
        size_t count;
        {
            std::lock_guard lock(mutex_);
            std::erase(mailboxes_, mailbox);
            count = mailboxes_.size();
            listener = countListener_;
        }
        if (listener)
            listener(count);
    }

    mutable std::mutex mutex_;  // guards value_, version_, mailboxes_, countListener_
    Ptr value_;
    uint64_t version_ = 0;
    std::vector<std::shared_ptr<Mailbox<Ptr>>> mailboxes_;
    std::function<void(size_t)> countListener_;
};

}  // namespace detail

// A flow that always has a value. A new collector gets the current value first, then every change; equal values
// are never emitted. Read-only view; see MutableStateFlow.
template <typename T>
class StateFlow : public Flow<T> {
  public:
    explicit StateFlow(std::shared_ptr<detail::StateSource<T>> source) : Flow<T>(source) {}
    T value() const { return static_cast<const detail::StateSource<T>&>(*this->source_).value(); }
};

// The writable state flow. Thread affinity: any thread. setValue of an equal value does nothing; update(fn)
// loses no update under contention.
template <typename T>
class MutableStateFlow : public StateFlow<T> {
  public:
    explicit MutableStateFlow(T initial = T{})
        : MutableStateFlow(std::make_shared<detail::MutableStateSource<T>>(std::move(initial))) {}

    // Returns whether the value changed.
    bool setValue(T next) const { return state().setValue(std::move(next)); }
    bool compareAndSet(const T& expected, T next) const { return state().compareAndSet(expected, std::move(next)); }
    template <typename F>
    T update(F&& transform) const {
        return state().update(std::forward<F>(transform));
    }
    size_t subscriptionCount() const { return state().subscriptionCount(); }
    StateFlow<T> asStateFlow() const { return *this; }

    detail::MutableStateSource<T>& state() const { return static_cast<detail::MutableStateSource<T>&>(*this->source_); }

  private:
    explicit MutableStateFlow(std::shared_ptr<detail::MutableStateSource<T>> source) : StateFlow<T>(source) {}
};

}  // namespace orv::platform::concurrent
