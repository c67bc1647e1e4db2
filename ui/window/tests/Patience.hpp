#pragma once

// Waiting in the window, program and entry tests for what must happen: woken by the event that can make it hold
// where there is one, and bounded only so patiently that a hang, never a loaded machine, reaches the bound.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/concurrent/Clock.hpp"
#include "platform/concurrent/MainDispatcher.hpp"

namespace orv::ui::window::testing {

// How long one wait lasts at most: far beyond what any step takes at a load of 45, so that only a hang gets there
// (and fails with the test's own message before ctest's bound of 300 s).
inline constexpr std::chrono::seconds PATIENCE{120};

// When a wait looks again at a condition that changes with no post to wake it (a file another process writes, a
// reply on the bus): it only spaces the looks, and bounds nothing.
inline constexpr std::chrono::milliseconds LOOK_AGAIN{10};

// Looks at `done` every `spacing` until it holds; false once PATIENCE has passed without.
template <typename Done>
bool patientlyUntil(Done done, std::chrono::milliseconds spacing = LOOK_AGAIN) {
    const auto limit = std::chrono::steady_clock::now() + PATIENCE;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(spacing);
    }
    return true;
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
    void waitPast(std::uint64_t seen, std::chrono::milliseconds spacing = LOOK_AGAIN) const {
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

// Pumps `pump` (a dispatcher's pending work, the frames) until `done` holds, sleeping between rounds until the
// next post to the dispatcher `signal` counts; false once PATIENCE has passed without.
template <typename Pump, typename Done>
bool pumpUntil(const PostSignal& signal, Pump pump, Done done) {
    const auto limit = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        const std::uint64_t seen = signal.posts();
        pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > limit)
            return false;
        signal.waitPast(seen);
    }
}

}  // namespace orv::ui::window::testing
