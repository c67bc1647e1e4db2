#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Mailbox.hpp"

namespace orv::platform::concurrent {

using BufferOverflow = detail::Overflow;

namespace detail {

template <typename T>
class SharedSource final : public FlowSource<T>, public std::enable_shared_from_this<SharedSource<T>> {
  public:
    SharedSource(size_t replay, size_t extraBufferCapacity, Overflow overflow)
        : replay_(replay), capacity_(replay + extraBufferCapacity), overflow_(overflow) {
        if (capacity_ == 0)
            throw std::invalid_argument("A shared flow needs a replay or a buffer");
    }

    bool tryEmit(const T& value) {
        std::lock_guard lock(mutex_);
        if (replay_ > 0) {
            if (replayCache_.size() == replay_)
                replayCache_.pop_front();
            replayCache_.push_back(value);
        }
        bool deliveredToAll = true;
        for (auto& mailbox : mailboxes_)
            deliveredToAll = mailbox->push(value) && deliveredToAll;
        return deliveredToAll;
    }

    Subscription subscribe(DispatcherPtr dispatcher, Collector<T> collector) override {
        auto mailbox = std::make_shared<Mailbox<T>>(std::move(dispatcher), std::move(collector), capacity_, overflow_);
        {
            std::lock_guard lock(mutex_);
            for (const T& value : replayCache_)
                mailbox->push(value);
            mailboxes_.push_back(mailbox);
        }
        return Subscription([self = this->shared_from_this(), mailbox] {
            mailbox->close();
            std::lock_guard lock(self->mutex_);
            std::erase(self->mailboxes_, mailbox);
        });
    }

    std::vector<T> replayCache() const {
        std::lock_guard lock(mutex_);
        return {replayCache_.begin(), replayCache_.end()};
    }

    size_t subscriptionCount() const {
        std::lock_guard lock(mutex_);
        return mailboxes_.size();
    }

  private:
    const size_t replay_;
    const size_t capacity_;
    const Overflow overflow_;
    mutable std::mutex mutex_;  // guards replayCache_ and mailboxes_
    std::deque<T> replayCache_;
    std::vector<std::shared_ptr<Mailbox<T>>> mailboxes_;
};

}  // namespace detail

// A hot flow of events: values emitted while nobody collects are lost, except the last `replay` ones, which a
// new collector receives first. Each collector has its own buffer of replay + extraBufferCapacity values; when a
// slow collector's buffer is full the oldest (or the newest) value is dropped for it. Thread affinity: any thread.
template <typename T>
class MutableSharedFlow : public Flow<T> {
  public:
    explicit MutableSharedFlow(size_t replay = 0, size_t extraBufferCapacity = 64,
                               BufferOverflow overflow = BufferOverflow::DROP_OLDEST)
        : Flow<T>(std::make_shared<detail::SharedSource<T>>(replay, extraBufferCapacity, overflow)) {}

    // False when a collector with a full DROP_LATEST buffer had to drop it.
    bool tryEmit(const T& value) const { return shared().tryEmit(value); }
    std::vector<T> replayCache() const { return shared().replayCache(); }
    size_t subscriptionCount() const { return shared().subscriptionCount(); }
    Flow<T> asFlow() const { return *this; }

  private:
    detail::SharedSource<T>& shared() const { return static_cast<detail::SharedSource<T>&>(*this->source_); }
};

}  // namespace orv::platform::concurrent
