#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/Mailbox.hpp"

namespace orv::platform::concurrent {

namespace detail {

// Design note. One collection of the upstream, on `work`, while at least one collector is subscribed: the first
// subscriber starts it, the last one to leave ends it and lets go of the latest value. Each value is kept once, as a
// shared immutable object, and pushed to every collector's one-slot mailbox; a collector that joins a running
// collection first gets the latest value. Values of an ended collection that are still on their way are dropped
// (each collection has a number of its own). `upstreamMutex_` is taken before `mutex_` and never inside the
// upstream's callback, so a collection is started and ended outside the lock its values take.
template <typename T>
class ShareWhileCollectedSource final : public FlowSource<T>,
                                        public std::enable_shared_from_this<ShareWhileCollectedSource<T>> {
    using Ptr = std::shared_ptr<const T>;

  public:
    ShareWhileCollectedSource(Flow<T> upstream, DispatcherPtr work)
        : upstream_(std::move(upstream)), work_(std::move(work)) {}

    Subscription subscribe(DispatcherPtr dispatcher, Collector<T> collector) override {
        auto mailbox = std::make_shared<Mailbox<Ptr>>(
            std::move(dispatcher), [collector = std::move(collector)](const Ptr& value) { collector(*value); }, 1,
            Overflow::DROP_OLDEST);
        std::lock_guard upstream(upstreamMutex_);
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(mutex_);
            mailboxes_.push_back(mailbox);
            if (latest_)
                mailbox->push(latest_);
            generation = generation_;
        }
        if (!sharing_) {
            std::weak_ptr<ShareWhileCollectedSource> weak = this->shared_from_this();
            sharing_.emplace(upstream_.collect(work_, [weak, generation](const T& value) {
                if (auto self = weak.lock())
                    self->deliver(generation, value);
            }));
        }
        return Subscription([self = this->shared_from_this(), mailbox] { self->leave(mailbox); });
    }

  private:
    void deliver(std::uint64_t generation, const T& value) {
        auto shared = std::make_shared<const T>(value);
        std::lock_guard lock(mutex_);
        if (generation != generation_)
            return;
        latest_ = shared;
        for (auto& mailbox : mailboxes_)
            mailbox->push(shared);
    }

    void leave(const std::shared_ptr<Mailbox<Ptr>>& mailbox) {
        mailbox->close();
        std::optional<Subscription> released;
        Ptr forgotten;
        {
            std::lock_guard upstream(upstreamMutex_);
            {
                std::lock_guard lock(mutex_);
                std::erase(mailboxes_, mailbox);
                if (!mailboxes_.empty())
                    return;
                ++generation_;
                forgotten = std::move(latest_);
            }
            released.swap(sharing_);
        }
    }

    Flow<T> upstream_;
    DispatcherPtr work_;
    std::mutex upstreamMutex_;  // guards sharing_
    std::optional<Subscription> sharing_;
    std::mutex mutex_;  // guards latest_, generation_, mailboxes_
    Ptr latest_;
    std::uint64_t generation_ = 0;
    std::vector<std::shared_ptr<Mailbox<Ptr>>> mailboxes_;
};

}  // namespace detail

// The upstream collected once, on `work`, for all who collect the returned flow, and only while someone does: a
// collector that joins gets the latest value first, then every new one (a slow collector skips to the newest); once
// the last collector leaves, the collection ends and its latest value is let go, and the next collector starts a new
// one. Each value is held once, however many collect it.
template <typename T>
Flow<T> shareWhileCollected(Flow<T> upstream, DispatcherPtr work) {
    return Flow<T>(std::make_shared<detail::ShareWhileCollectedSource<T>>(std::move(upstream), std::move(work)));
}

}  // namespace orv::platform::concurrent
