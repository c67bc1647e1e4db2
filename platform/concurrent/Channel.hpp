#pragma once

#include <atomic>
#include <cassert>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Suspension.hpp"
#include "platform/concurrent/UncaughtErrors.hpp"

namespace orv::platform::concurrent {

namespace detail {

// Someone ready to take one item: a suspended receive() or an idle collector of receiveAsFlow().
// Both functions are called under the channel's lock.
template <typename T>
class Receiver {
  public:
    virtual ~Receiver() = default;
    // Takes `item`, or refuses it when no longer waiting.
    virtual bool offer(T& item) = 0;
    // The channel closed while this receiver waited.
    virtual void closed() = 0;
    // Whether it may still join the line (a stopped collector may not: the line would keep it alive).
    virtual bool mayWait() const { return true; }
};

// Design note. The channel holds the items nobody has taken (at most `capacity`, beyond it only by items that
// collectors put back while it filled) and a line of waiting receivers, which waits only while nothing is buffered
// and never once the channel is closed. trySend hands an item straight to the first receiver that still waits, else
// buffers it. A collector of receiveAsFlow() takes one item at a time: after its call returns it takes the next
// buffered item or joins the line again, so every item reaches exactly one collector. An item taken by a collector
// that unsubscribed before its call ran goes back to the front of the buffer.
template <typename T>
class ChannelState {
  public:
    explicit ChannelState(size_t capacity) : capacity_(capacity) {}

    bool trySend(T item) {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        if (handToWaiting(item))
            return true;
        if (buffer_.size() >= capacity_)
            return false;
        buffer_.push_back(std::move(item));
        checkLocked();
        return true;
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        for (auto& receiver : waiting_)
            receiver->closed();
        waiting_.clear();
    }

    size_t size() const {
        std::lock_guard lock(mutex_);
        return buffer_.size();
    }

    enum class Take { ITEM, CLOSED, WAITING };
    // An item now, the news that nothing more will come, or a place in line for `receiver`.
    Take takeOrWait(std::optional<T>& item, const std::shared_ptr<Receiver<T>>& receiver) {
        std::lock_guard lock(mutex_);
        if (!buffer_.empty()) {
            item.emplace(std::move(buffer_.front()));
            buffer_.pop_front();
            return Take::ITEM;
        }
        if (closed_ || !receiver->mayWait())
            return Take::CLOSED;
        waiting_.push_back(receiver);
        checkLocked();
        return Take::WAITING;
    }

    void putBack(T item) {
        std::lock_guard lock(mutex_);
        if (handToWaiting(item))
            return;
        buffer_.push_front(std::move(item));
        checkLocked();
    }

    void leaveLine(const Receiver<T>* receiver) {
        std::lock_guard lock(mutex_);
        std::erase_if(waiting_, [receiver](const auto& waiting) { return waiting.get() == receiver; });
    }

    std::mutex& mutex() const { return mutex_; }

  private:
    void checkLocked() const { assert(waiting_.empty() || (buffer_.empty() && !closed_)); }

    bool handToWaiting(T& item) {
        while (!waiting_.empty()) {
            std::shared_ptr<Receiver<T>> receiver = std::move(waiting_.front());
            waiting_.pop_front();
            if (receiver->offer(item))
                return true;
        }
        return false;
    }

    const size_t capacity_;
    mutable std::mutex mutex_;  // guards buffer_, waiting_, closed_
    std::deque<T> buffer_;
    std::deque<std::shared_ptr<Receiver<T>>> waiting_;
    bool closed_ = false;
};

// A suspended receive(): the item (or the close) is written under the channel's lock, and await_resume reads it
// under the same lock.
template <typename T>
class OneShotReceiver final : public Receiver<T> {
  public:
    explicit OneShotReceiver(std::shared_ptr<Resumer> resumer) : resumer_(std::move(resumer)) {}
    bool offer(T& item) override {
        if (!resumer_->fire())
            return false;  // cancelled meanwhile
        item_.emplace(std::move(item));
        return true;
    }
    void closed() override { resumer_->fire(); }
    std::optional<T>& item() { return item_; }

  private:
    std::shared_ptr<Resumer> resumer_;
    std::optional<T> item_;
};

// One collector of receiveAsFlow().
template <typename T>
class ChannelCollector final : public Receiver<T>, public std::enable_shared_from_this<ChannelCollector<T>> {
  public:
    ChannelCollector(std::shared_ptr<ChannelState<T>> channel, DispatcherPtr dispatcher, Collector<T> collector)
        : channel_(std::move(channel)), dispatcher_(std::move(dispatcher)), collector_(std::move(collector)) {}

    bool offer(T& item) override {
        if (!active_.load(std::memory_order_acquire))
            return false;
        auto dispatcher = dispatcher_.lock();
        if (!dispatcher)
            return false;
        dispatcher->post(
            [self = this->shared_from_this(), item = std::move(item)]() mutable { self->run(std::move(item)); });
        return true;
    }
    void closed() override {}
    bool mayWait() const override { return active_.load(std::memory_order_acquire); }

    void takeNext() {
        std::optional<T> item;
        if (channel_->takeOrWait(item, this->shared_from_this()) != ChannelState<T>::Take::ITEM)
            return;
        auto dispatcher = dispatcher_.lock();
        if (!dispatcher) {
            channel_->putBack(std::move(*item));
            return;
        }
        dispatcher->post(
            [self = this->shared_from_this(), item = std::move(*item)]() mutable { self->run(std::move(item)); });
    }

    void stop() {
        active_.store(false, std::memory_order_release);
        channel_->leaveLine(this);
        if (callingThread_.load(std::memory_order_acquire) != std::this_thread::get_id()) {
            std::lock_guard wait(callMutex_);
        }
    }

  private:
    void run(T item) {
        if (!active_.load(std::memory_order_acquire)) {
            channel_->putBack(std::move(item));
            return;
        }
        {
            std::lock_guard call(callMutex_);
            callingThread_.store(std::this_thread::get_id(), std::memory_order_release);
            try {
                collector_(item);
            } catch (...) {
                reportUncaught("A channel collector", std::current_exception());
            }
            callingThread_.store(std::thread::id{}, std::memory_order_release);
        }
        if (active_.load(std::memory_order_acquire))
            takeNext();
    }

    std::shared_ptr<ChannelState<T>> channel_;
    std::weak_ptr<Dispatcher> dispatcher_;  // weakly: a task in the dispatcher's queue holds this collector
    Collector<T> collector_;
    std::atomic<bool> active_{true};
    std::mutex callMutex_;  // held while the collector runs
    std::atomic<std::thread::id> callingThread_{};
};

template <typename T>
class ChannelFlowSource final : public FlowSource<T> {
  public:
    explicit ChannelFlowSource(std::shared_ptr<ChannelState<T>> channel) : channel_(std::move(channel)) {}
    Subscription subscribe(DispatcherPtr dispatcher, Collector<T> collector) override {
        auto consumer = std::make_shared<ChannelCollector<T>>(channel_, std::move(dispatcher), std::move(collector));
        consumer->takeNext();
        return Subscription([consumer] { consumer->stop(); });
    }

  private:
    std::shared_ptr<ChannelState<T>> channel_;
};

}  // namespace detail

// A queue of items between producers and consumers where each item is taken by exactly one consumer.
// At most `capacity` items wait in it; trySend refuses more. A handle: copies share the same channel.
// Thread affinity: any thread.
template <typename T>
class Channel {
  public:
    explicit Channel(size_t capacity = 64) : state_(std::make_shared<detail::ChannelState<T>>(capacity)) {}

    // False when the channel is full or closed.
    bool trySend(T item) const { return state_->trySend(std::move(item)); }
    // After close() nothing more is accepted; receivers take what is left and then get std::nullopt.
    void close() const { state_->close(); }
    // Items waiting to be taken.
    size_t size() const { return state_->size(); }

    class ReceiveAwaiter : detail::Suspension {
      public:
        explicit ReceiveAwaiter(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
        bool await_ready() const noexcept { return false; }
        template <detail::HasContext P>
        bool await_suspend(std::coroutine_handle<P> handle) {
            begin(handle);
            if (cancelled())
                return false;
            receiver_ = std::make_shared<detail::OneShotReceiver<T>>(resumer_);
            switch (state_->takeOrWait(now_, receiver_)) {
                case detail::ChannelState<T>::Take::ITEM:
                case detail::ChannelState<T>::Take::CLOSED:
                    receiver_.reset();
                    return false;
                case detail::ChannelState<T>::Take::WAITING:
                    break;
            }
            wakeOnCancel();
            return suspendNow();
        }
        std::optional<T> await_resume() {
            end();
            std::optional<T> item = std::move(now_);
            if (receiver_) {
                std::lock_guard lock(state_->mutex());
                if (!item)
                    item = std::move(receiver_->item());
            }
            if (cancelled()) {
                if (item)
                    state_->putBack(std::move(*item));
                if (receiver_)
                    state_->leaveLine(receiver_.get());
                throw CancelledError{};
            }
            return item;
        }

      private:
        std::shared_ptr<detail::ChannelState<T>> state_;
        std::shared_ptr<detail::OneShotReceiver<T>> receiver_;
        std::optional<T> now_;
    };

    // co_await channel.receive(): the next item, or std::nullopt once the channel is closed and empty.
    ReceiveAwaiter receive() const { return ReceiveAwaiter(state_); }

    // A flow whose collectors share the items: each item goes to one of them.
    Flow<T> receiveAsFlow() const { return Flow<T>(std::make_shared<detail::ChannelFlowSource<T>>(state_)); }

  private:
    std::shared_ptr<detail::ChannelState<T>> state_;
};

}  // namespace orv::platform::concurrent
