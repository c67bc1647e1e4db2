#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/TimerQueue.hpp"

namespace orv::platform::concurrent {

// The main thread's task queue. It runs nothing by itself: the window loop calls runPending() each turn (and
// sleeps until nextTimerAtMs() or a wake-up), tests pump it by hand with runUntilIdle() and advanceTimeBy().
// Thread affinity: post/postAt from any thread; the run functions on the main thread only (the thread that
// constructed it).
class MainDispatcher final : public Dispatcher {
  public:
    // `wakeUp` is called (from any thread, outside the lock) after a post, so a sleeping loop can wake.
    explicit MainDispatcher(std::shared_ptr<Clock> clock, std::function<void()> wakeUp = {});
    ~MainDispatcher() override;

    // A dispatcher on a VirtualClock starting at 0, for tests.
    static std::shared_ptr<MainDispatcher> forTests();

    void post(Runnable task) override;
    // Queued without a wake-up: a sleeping loop runs it at its next turn, whatever wakes it.
    void postQuietly(Runnable task) override;
    void postAt(int64_t atMs, Runnable task) override;
    const Clock& clock() const override { return *clock_; }
    bool isCurrent() const override { return std::this_thread::get_id() == thread_; }
    const std::string& name() const override { return name_; }

    // Runs the timers that are due and then the queued tasks, including those they post, until none is left.
    // Returns how many tasks ran.
    size_t runPending();
    std::optional<int64_t> nextTimerAtMs() const;
    // Whether runPending() would run anything now: a queued task or a timer that is due.
    bool hasWorkDue() const;

    // Test pumping; these need the VirtualClock the dispatcher was made with.
    void runUntilIdle() { runPending(); }
    // Moves the clock forward step by step through every timer due in the next `ms`, running each at its time.
    void advanceTimeBy(int64_t ms);
    VirtualClock& virtualClock();

  private:
    std::optional<Runnable> takeNext();

    std::shared_ptr<Clock> clock_;
    std::function<void()> wakeUp_;
    std::thread::id thread_;
    std::string name_ = "the main dispatcher";
    mutable std::mutex mutex_;  // guards queue_ and timers_
    std::deque<Runnable> queue_;
    detail::TimerQueue timers_;
};

}  // namespace orv::platform::concurrent
