#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/UncaughtErrors.hpp"

namespace orv::platform::concurrent::testing {

// Collects what reaches the uncaught-error handler while a test runs.
class ReportedErrors {
  public:
    ReportedErrors() {
        setUncaughtErrorHandler([this](std::string_view where, std::exception_ptr error) {
            std::lock_guard lock(mutex_);
            messages_.push_back(std::string(where) + ": " + describeError(error));
        });
    }
    ~ReportedErrors() { setUncaughtErrorHandler({}); }
    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
};

// A main dispatcher on a virtual clock with a scope on it. The scope goes first, then the dispatcher drains
// what the cancellation left to unwind.
class MainThreadTest : public ::testing::Test {
  protected:
    ReportedErrors errors;
    std::shared_ptr<MainDispatcher> main = MainDispatcher::forTests();
    std::unique_ptr<Scope> scope = std::make_unique<Scope>("the test scope", main);

    void TearDown() override {
        scope.reset();
        main->runUntilIdle();
    }
};

}  // namespace orv::platform::concurrent::testing
