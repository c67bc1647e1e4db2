#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"

namespace orv::testing {

// How long a test waits for something that must happen before it calls it a hang. It is no measure of speed:
// a machine loaded far beyond any CI run still gets there long before, so only a fault ends a wait this way.
inline constexpr std::chrono::minutes HANG_GUARD{5};

// Between two looks at a condition that other threads make hold, the waiting thread gives them the processor
// for this long. It decides nothing: a slower machine only takes more looks.
inline constexpr std::chrono::milliseconds LOOK_AGAIN_AFTER{1};

// Runs `step` (e.g. a turn of the main queue) and looks at `done` until it holds. Returns false only after
// HANG_GUARD, so a caller asserts the result.
template <typename Step, typename Done>
bool keepUntil(Step step, Done done) {
    const auto hang = std::chrono::steady_clock::now() + HANG_GUARD;
    for (;;) {
        step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > hang)
            return false;
        std::this_thread::sleep_for(LOOK_AGAIN_AFTER);
    }
}

// Waits until `done` holds, for states other threads reach without the main queue.
template <typename Done>
bool waitUntil(Done done) {
    return keepUntil([] {}, done);
}

// Runs the main queue until `done` holds, for states that work on other threads posts back to it.
template <typename Done>
bool pumpUntil(platform::concurrent::MainDispatcher& main, Done done) {
    return keepUntil([&main] { main.runUntilIdle(); }, done);
}

// Returns once every task posted to `pool` before the call has finished: one task per worker is posted behind
// them, and each waits until all have begun, so no worker is left running anything else. Returns false (and lets
// the workers go) only after HANG_GUARD, when a task before them never ends.
inline bool drainPool(platform::concurrent::Dispatcher& pool) {
    const auto* threads = dynamic_cast<const platform::concurrent::ThreadPool*>(&pool);
    if (threads == nullptr)
        throw std::logic_error("Only a thread pool can be drained");
    struct Meeting {
        std::mutex mutex;  // guards arrived, released
        std::condition_variable changed;
        std::size_t arrived = 0;
        bool released = false;
    };
    const std::size_t workers = threads->threadCount();
    auto meeting = std::make_shared<Meeting>();
    for (std::size_t i = 0; i < workers; ++i) {
        pool.post([meeting] {
            std::unique_lock lock(meeting->mutex);
            ++meeting->arrived;
            meeting->changed.notify_all();
            meeting->changed.wait(lock, [&] { return meeting->released; });
        });
    }
    std::unique_lock lock(meeting->mutex);
    const bool all = meeting->changed.wait_for(lock, HANG_GUARD, [&] { return meeting->arrived == workers; });
    meeting->released = true;
    meeting->changed.notify_all();
    return all;
}

// Runs the main queue and drains `pools` in turn until a turn of the main queue finds nothing to run: then every
// hop between them that was started has ended. For tests that conclude that nothing more happens.
inline bool settle(platform::concurrent::MainDispatcher& main,
                   std::initializer_list<std::reference_wrapper<platform::concurrent::Dispatcher>> pools) {
    do {
        for (platform::concurrent::Dispatcher& pool : pools) {
            if (!drainPool(pool))
                return false;
        }
    } while (main.runPending() > 0);
    return true;
}

}  // namespace orv::testing
