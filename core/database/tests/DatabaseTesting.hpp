#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/ThreadPool.hpp"

namespace orv::core::database::testing {

// Collects a flow's values on the IO pool so a test can wait for the n-th one.
template <typename T>
class Collected {
  public:
    explicit Collected(const platform::concurrent::Flow<T>& flow)
        : subscription_(flow.collect(platform::concurrent::Dispatchers::io(), [this](const T& value) {
              std::lock_guard lock(mutex_);
              values_.push_back(value);
              changed_.notify_all();
          })) {}
    ~Collected() { subscription_.unsubscribe(); }

    // Waits until `count` values arrived (up to 10 s) and returns all of them.
    std::vector<T> waitFor(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [&] { return values_.size() >= count; });
        return values_;
    }
    // Waits until the newest value equals `expected` (up to 10 s); values may be skipped on the way, since an
    // observed query hands a slow collector only its newest result.
    bool waitForLast(const T& expected) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return !values_.empty() && values_.back() == expected; });
    }
    // What arrived within a short settling time; for checking that nothing more comes.
    std::vector<T> settled() {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::lock_guard lock(mutex_);
        return values_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<T> values_;
    platform::concurrent::Subscription subscription_;
};

}  // namespace orv::core::database::testing
