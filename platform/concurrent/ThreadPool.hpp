#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/TimerQueue.hpp"
#include "platform/concurrent/WorkerWake.hpp"

namespace orv::platform::concurrent {

// A fixed set of worker threads sharing one FIFO queue and one timer queue, on the system clock.
// Thread affinity: any thread. The destructor runs what is queued, drops timers not yet due and joins. When the
// last owner lets go on one of the pool's own workers (a task held the pool), that worker is not joined: it
// leaves on its own once the task returns, touching only the queue state the workers share.
class ThreadPool final : public Dispatcher {
  public:
    // Threads are named "<threadPrefix>-<n>" (Linux keeps 15 characters).
    ThreadPool(std::string name, std::string threadPrefix, size_t threadCount);
    ~ThreadPool() override;

    void post(Runnable task) override;
    void postAt(int64_t atMs, Runnable task) override;
    const Clock& clock() const override;
    bool isCurrent() const override;
    const std::string& name() const override;
    size_t threadCount() const { return threads_.size(); }
    // How many tasks (timers included) the workers have taken so far. Tests tell by it that a pool was quiet.
    std::uint64_t tasksStarted() const;

  private:
    struct Shared {
        std::string name;
        SystemClock clock;
        std::mutex mutex;  // guards everything below
        // Idle workers wait on `wake`, but for one of them, the timekeeper, which waits on `timerWake` until the
        // earliest timer's time; so a timer wakes one thread, not every idle worker.
        WorkerWake wake;
        WorkerWake timerWake;
        std::size_t idle = 0;  // workers waiting on `wake`
        bool timekeeping = false;
        int64_t keptUntilMs = 0;  // the time the timekeeper waits for
        std::deque<Runnable> queue;
        detail::TimerQueue timers;
        bool stopping = false;
        std::uint64_t started = 0;
    };
    static void work(const std::shared_ptr<Shared>& shared, Dispatcher* self);

    std::shared_ptr<Shared> shared_;
    std::vector<std::thread> threads_;
};

// The process's shared pools: blocking file, database and network work goes to io(); computation (and the
// list workers) to background(). They live until the process ends and are never destroyed, so work still
// running while the process exits never finds its pool gone.
struct Dispatchers {
    static DispatcherPtr io();
    static DispatcherPtr background();
};

}  // namespace orv::platform::concurrent
