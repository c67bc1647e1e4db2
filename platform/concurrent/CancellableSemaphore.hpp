#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <stop_token>
#include <utility>

namespace orv::platform::concurrent {

// A counting semaphore for blocking code whose wait a stop request ends with CancelledError.
// Thread affinity: any thread.
class CancellableSemaphore {
  public:
    explicit CancellableSemaphore(size_t permits) : permits_(permits) {}

    // Takes a permit, waiting while there is none; throws CancelledError if `stop` is (or becomes) requested first.
    void acquire(std::stop_token stop);
    // Returns a permit, waking one waiter.
    void release();
    size_t available() const;
    // How many acquire() calls wait for a permit now (tests and diagnostics).
    size_t waiting() const;

    // Holds one permit for its lifetime.
    class Permit {
      public:
        Permit(CancellableSemaphore& owner, std::stop_token stop) : owner_(owner) { owner_.acquire(std::move(stop)); }
        ~Permit() { owner_.release(); }
        Permit(const Permit&) = delete;
        Permit& operator=(const Permit&) = delete;

      private:
        CancellableSemaphore& owner_;
    };

    // Holds the permits taken through it until destroyed; movable, so work handed to another thread can carry
    // them and give them back however it ends.
    class Held {
      public:
        explicit Held(CancellableSemaphore& owner) : owner_(&owner) {}
        Held(Held&& other) noexcept : owner_(other.owner_), count_(std::exchange(other.count_, 0)) {}
        Held& operator=(Held&&) = delete;
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;
        ~Held() {
            for (; count_ > 0; --count_)
                owner_->release();
        }
        // Takes one more permit, waiting as acquire does.
        void take(std::stop_token stop) {
            owner_->acquire(std::move(stop));
            ++count_;
        }
        size_t count() const { return count_; }

      private:
        CancellableSemaphore* owner_;
        size_t count_ = 0;
    };

  private:
    mutable std::mutex mutex_;  // guards permits_, waiting_
    std::condition_variable_any changed_;
    size_t permits_;
    size_t waiting_ = 0;
};

}  // namespace orv::platform::concurrent
