#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "platform/concurrent/Clock.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"

namespace orv::testing {

// How long a test waits for something that must happen before it calls it a hang. It is no measure of speed:
// a machine loaded far beyond any CI run (load 45) still gets there long before, so only a fault ends a wait this
// way, and with the test's own message before ctest's bound of 300 s.
inline constexpr std::chrono::minutes HANG_GUARD{2};

// Between two looks at a condition that other threads make hold, the waiting thread gives them the processor
// for this long. It decides nothing: a slower machine only takes more looks.
inline constexpr std::chrono::milliseconds LOOK_AGAIN_AFTER{1};

// Runs `step` (e.g. a turn of the main queue) and looks at `done` until it holds, `spacing` apart. Returns false
// only after HANG_GUARD, so a caller asserts the result.
template <typename Step, typename Done>
bool keepUntil(Step step, Done done, std::chrono::milliseconds spacing = LOOK_AGAIN_AFTER) {
    const auto hang = std::chrono::steady_clock::now() + HANG_GUARD;
    for (;;) {
        step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > hang)
            return false;
        std::this_thread::sleep_for(spacing);
    }
}

// Waits until `done` holds, for states other threads (or other processes) reach without the main queue, looking
// every `spacing`.
template <typename Done>
bool waitUntil(Done done, std::chrono::milliseconds spacing = LOOK_AGAIN_AFTER) {
    return keepUntil([] {}, done, spacing);
}

// Blocks until `stop` is requested (for a stand-in task that runs until it is stopped); woken by the request itself.
inline void awaitStop(std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, stop, [] { return false; });
}

// Runs the main queue until `done` holds, for states that work on other threads posts back to it.
template <typename Done>
bool pumpUntil(platform::concurrent::MainDispatcher& main, Done done) {
    return keepUntil([&main] { main.runUntilIdle(); }, done);
}

// Counts the posts to a main dispatcher (give wakeUp() to its constructor), so that a test pumping it by hand
// sleeps until the next post instead of a fixed time. Thread affinity: any thread.
class PostSignal {
  public:
    std::function<void()> wakeUp() const {
        return [state = state_] {
            {
                const std::lock_guard lock(state->mutex);
                ++state->posts;
            }
            state->posted.notify_all();
        };
    }
    std::uint64_t posts() const {
        const std::lock_guard lock(state_->mutex);
        return state_->posts;
    }
    // Blocks until there was a post after the `seen`-th, or at most `spacing` (for what changes with no post).
    void waitPast(std::uint64_t seen, std::chrono::milliseconds spacing) const {
        std::unique_lock lock(state_->mutex);
        state_->posted.wait_for(lock, spacing, [&] { return state_->posts > seen; });
    }

  private:
    struct State {
        std::mutex mutex;  // guards posts
        std::condition_variable posted;
        std::uint64_t posts = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// A main dispatcher for a test that pumps it by hand: on a virtual clock, each post counted by `posts` so that a
// wait sleeps until the next one.
inline std::shared_ptr<platform::concurrent::MainDispatcher> pumpedMain(const PostSignal& posts) {
    return std::make_shared<platform::concurrent::MainDispatcher>(
        std::make_shared<platform::concurrent::VirtualClock>(), posts.wakeUp());
}

// Runs `pump` (a dispatcher's pending work, the frames) until `done` holds, sleeping between rounds until the
// next post `signal` counts, or `spacing` for what changes with no post; false only after HANG_GUARD.
template <typename Pump, typename Done>
bool pumpUntil(const PostSignal& signal, Pump pump, Done done,
               std::chrono::milliseconds spacing = std::chrono::milliseconds(10)) {
    const auto hang = std::chrono::steady_clock::now() + HANG_GUARD;
    for (;;) {
        const std::uint64_t seen = signal.posts();
        pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > hang)
            return false;
        signal.waitPast(seen, spacing);
    }
}

// Returns once every task posted to `pool` before the call has finished (or is one of the `blockedWorkers` tasks
// the test holds on purpose): one task per other worker is posted behind them, and each waits until all have
// begun, so no worker is left running anything else. Tells whether the pool was quiet: whether no task but those
// began since `startedBefore` (the pool's tasksStarted() before; moved on to now). Returns nothing (and lets the
// workers go) only after HANG_GUARD, when a task before them never ends.
inline std::optional<bool> drainPool(platform::concurrent::Dispatcher& pool, std::uint64_t& startedBefore,
                                     std::size_t blockedWorkers = 0) {
    const auto* threads = dynamic_cast<const platform::concurrent::ThreadPool*>(&pool);
    if (threads == nullptr)
        throw std::logic_error("Only a thread pool can be drained");
    struct Meeting {
        std::mutex mutex;  // guards arrived, released
        std::condition_variable changed;
        std::size_t arrived = 0;
        bool released = false;
    };
    if (blockedWorkers >= threads->threadCount())
        throw std::logic_error("A pool whose workers are all held cannot be drained");
    const std::size_t workers = threads->threadCount() - blockedWorkers;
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
    // Every worker waits here now: what began meanwhile is counted already.
    const std::uint64_t started = threads->tasksStarted();
    meeting->released = true;
    meeting->changed.notify_all();
    if (!all)
        return std::nullopt;
    const bool quiet = started - startedBefore == workers;
    startedBefore = started;
    return quiet;
}

// A pool to settle, and how many of its workers the test holds in a task on purpose (they are left alone).
struct Drained {
    Drained(platform::concurrent::Dispatcher& pool, std::size_t blockedWorkers = 0)
        : pool(pool), blockedWorkers(blockedWorkers) {}
    platform::concurrent::Dispatcher& pool;
    std::size_t blockedWorkers;
};
using Pools = std::initializer_list<Drained>;

// Runs `turn` (which tells how many tasks it ran) and drains `pools` in turn until, in one round after the first,
// the turn ran nothing and no pool began a task of its own: then every hop between them that was started has
// ended, and nothing more comes from them. Returns false only when a pool hung.
template <typename Turn>
bool settleWith(Turn turn, Pools pools) {
    std::vector<std::uint64_t> started;
    for (const Drained& drained : pools) {
        const auto* threads = dynamic_cast<const platform::concurrent::ThreadPool*>(&drained.pool);
        started.push_back(threads != nullptr ? threads->tasksStarted() : 0);
    }
    for (bool first = true;; first = false) {
        bool quiet = turn() == 0 && !first;
        std::size_t i = 0;
        for (const Drained& drained : pools) {
            const std::optional<bool> wasQuiet = drainPool(drained.pool, started[i++], drained.blockedWorkers);
            if (!wasQuiet)
                return false;
            quiet = quiet && *wasQuiet;
        }
        if (quiet)
            return true;
    }
}

// For tests that conclude that nothing more happens: runs the main queue and the pools its work hops to until
// all of them are quiet.
inline bool settle(platform::concurrent::MainDispatcher& main, Pools pools) {
    return settleWith([&main] { return main.runPending(); }, pools);
}

// The same for work that runs on pools alone.
inline bool settle(Pools pools) {
    return settleWith([] { return std::size_t{0}; }, pools);
}

}  // namespace orv::testing
