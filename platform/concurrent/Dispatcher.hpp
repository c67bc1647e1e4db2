#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/concurrent/Clock.hpp"

namespace orv::platform::concurrent {

using Runnable = std::function<void()>;

// Somewhere tasks run: the main thread's queue or a pool of threads. A task that throws is reported through
// reportUncaught and does not stop the dispatcher. Thread affinity: post and postAt from any thread.
class Dispatcher {
  public:
    virtual ~Dispatcher() = default;

    // Runs `task` soon, after the tasks posted before it (FIFO on a serial dispatcher).
    virtual void post(Runnable task) = 0;
    // Runs `task` after the tasks posted before it, but need not wake an idle dispatcher for it: it may wait until
    // the dispatcher runs for some other reason. For news nobody needs at once; a dispatcher that does not sleep
    // between tasks posts it as any other.
    virtual void postQuietly(Runnable task) { post(std::move(task)); }
    // Runs `task` once this dispatcher's clock reaches `atMs`; tasks due at the same time run in posting order.
    virtual void postAt(int64_t atMs, Runnable task) = 0;
    virtual const Clock& clock() const = 0;
    // Whether the calling thread is one of this dispatcher's.
    virtual bool isCurrent() const = 0;
    virtual const std::string& name() const = 0;

    void postDelayed(int64_t delayMs, Runnable task) { postAt(clock().nowMs() + delayMs, std::move(task)); }
};

using DispatcherPtr = std::shared_ptr<Dispatcher>;

// The dispatcher whose task is running on this thread, or nullptr.
Dispatcher* currentDispatcher();

namespace detail {
// Marks the calling thread as running tasks of `dispatcher` for the object's lifetime.
class CurrentDispatcherScope {
  public:
    explicit CurrentDispatcherScope(Dispatcher* dispatcher);
    ~CurrentDispatcherScope();
    CurrentDispatcherScope(const CurrentDispatcherScope&) = delete;
    CurrentDispatcherScope& operator=(const CurrentDispatcherScope&) = delete;

  private:
    Dispatcher* previous_;
};

// Runs one task, reporting what it throws under the dispatcher's name.
void runTask(const std::string& dispatcherName, Runnable& task) noexcept;
}  // namespace detail

}  // namespace orv::platform::concurrent
