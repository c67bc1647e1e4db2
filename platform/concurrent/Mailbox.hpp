#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/UncaughtErrors.hpp"

namespace orv::platform::concurrent::detail {

enum class Overflow { DROP_OLDEST, DROP_LATEST };

// Delivers values to one collector, one at a time and in order, on the collector's dispatcher: a push queues the
// value and posts a drain task unless one is pending; each drain task delivers one value and posts the next.
// At most `capacity` values wait; beyond that the oldest (or the newest) is dropped. close() stops all calls:
// when it returns no call is running and no value is held, unless close() was called from inside the callback
// itself.
// The dispatcher is held weakly: a drain task waiting in the dispatcher's own queue must not keep it alive.
// Thread affinity: push and close from any thread.
template <typename V>
class Mailbox : public std::enable_shared_from_this<Mailbox<V>> {
  public:
    Mailbox(DispatcherPtr dispatcher, std::function<void(const V&)> callback, size_t capacity, Overflow overflow)
        : dispatcher_(std::move(dispatcher)),
          callback_(std::move(callback)),
          capacity_(capacity),
          overflow_(overflow) {}

    // Returns false when the value was dropped because the mailbox was full (DROP_LATEST) or closed.
    bool push(V value) {
        bool schedule = false;
        {
            std::lock_guard lock(mutex_);
            if (!active_.load(std::memory_order_relaxed))
                return false;
            if (queue_.size() >= capacity_) {
                if (overflow_ == Overflow::DROP_LATEST)
                    return false;
                queue_.pop_front();
            }
            queue_.push_back(std::move(value));
            schedule = !scheduled_;
            scheduled_ = true;
        }
        if (schedule)
            postDrain();
        return true;
    }

    void close() {
        {
            std::lock_guard lock(mutex_);
            active_.store(false, std::memory_order_release);
            queue_.clear();
        }
        if (callingThread_.load(std::memory_order_acquire) != std::this_thread::get_id()) {
            std::lock_guard wait(callMutex_);  // waits for a call in progress on another thread
        }
    }

  private:
    // Only one drain task exists at a time (scheduled_ stays true until the last value's call has returned),
    // which is what keeps the calls in order on a pool of several threads.
    void drainOne() {
        std::optional<V> value;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() || !active_.load(std::memory_order_relaxed)) {
                scheduled_ = false;
                return;
            }
            value.emplace(std::move(queue_.front()));
            queue_.pop_front();
        }
        {
            std::lock_guard call(callMutex_);
            callingThread_.store(std::this_thread::get_id(), std::memory_order_release);
            if (active_.load(std::memory_order_acquire)) {
                try {
                    callback_(*value);
                } catch (...) {
                    reportUncaught("A flow collector", std::current_exception());
                }
            }
            value.reset();  // let go before close() can return: whoever closed may count on the value being gone
            callingThread_.store(std::thread::id{}, std::memory_order_release);
        }
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() || !active_.load(std::memory_order_relaxed)) {
                scheduled_ = false;
                return;
            }
        }
        postDrain();
    }

    void postDrain() {
        if (auto dispatcher = dispatcher_.lock())
            dispatcher->post([self = this->shared_from_this()] { self->drainOne(); });
    }

    std::weak_ptr<Dispatcher> dispatcher_;
    std::function<void(const V&)> callback_;
    const size_t capacity_;
    const Overflow overflow_;
    std::mutex mutex_;  // guards queue_ and scheduled_; active_ is written under it
    std::deque<V> queue_;
    bool scheduled_ = false;
    std::atomic<bool> active_{true};
    std::mutex callMutex_;  // held while the callback runs
    std::atomic<std::thread::id> callingThread_{};
};

}  // namespace orv::platform::concurrent::detail
