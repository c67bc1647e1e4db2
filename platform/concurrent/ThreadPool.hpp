#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/TimerQueue.hpp"

namespace orv::platform::concurrent {

// A fixed set of worker threads sharing one FIFO queue and one timer queue, on the system clock.
// Thread affinity: any thread. The destructor runs what is queued, drops timers not yet due and joins.
class ThreadPool final : public Dispatcher {
  public:
    // Threads are named "<threadPrefix>-<n>" (Linux keeps 15 characters).
    ThreadPool(std::string name, std::string threadPrefix, size_t threadCount);
    ~ThreadPool() override;

    void post(Runnable task) override;
    void postAt(int64_t atMs, Runnable task) override;
    const Clock& clock() const override { return clock_; }
    bool isCurrent() const override;
    const std::string& name() const override { return name_; }
    size_t threadCount() const { return threads_.size(); }

  private:
    void work();

    std::string name_;
    SystemClock clock_;
    std::mutex mutex_;  // guards queue_, timers_, stopping_
    std::condition_variable wake_;
    std::deque<Runnable> queue_;
    detail::TimerQueue timers_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The process's shared pools: blocking file, database and network work goes to io(); computation (and the
// list workers) to background(). They live until the process ends.
struct Dispatchers {
    static DispatcherPtr io();
    static DispatcherPtr background();
};

}  // namespace orv::platform::concurrent
