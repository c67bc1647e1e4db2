#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/WaitUntil.hpp"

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

    // Waits until `count` values arrived (a hang guard bounds the wait) and returns all of them.
    std::vector<T> waitFor(size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, orv::testing::HANG_GUARD, [&] { return values_.size() >= count; });
        return values_;
    }
    // Waits until the newest value equals `expected` (a hang guard bounds the wait); values may be skipped on the way,
    // since an observed query hands a slow collector only its newest result.
    bool waitForLast(const T& expected) {
        return waitUntilLast([&](const T& last) { return last == expected; });
    }
    // Waits until the newest value satisfies `holds`, as waitForLast.
    template <typename Holds>
    bool waitUntilLast(Holds holds) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, orv::testing::HANG_GUARD,
                                 [&] { return !values_.empty() && holds(values_.back()); });
    }
    // What arrived once the IO pool, where the values are worked out and delivered, is quiet; for checking
    // that nothing more comes.
    std::vector<T> settled() {
        EXPECT_TRUE(orv::testing::settle({*platform::concurrent::Dispatchers::io()})) << "the IO pool hung";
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
