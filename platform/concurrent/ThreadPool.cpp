// Idle workers wait for a ready task on one wake (WorkerWake, a condition variable's job); one of them at a time,
// the timekeeper, waits on a second one for the earliest timer's time, so that a timer wakes one thread and not the
// whole pool. A post wakes an idle worker, or the timekeeper when none is idle; a timer earlier than the one kept
// wakes the timekeeper, and with none an idle worker, which takes the part. A worker leaving with a task while
// timers or tasks remain wakes another, so the part is never left vacant while someone could take it. A due timer
// moves to the back of the ready queue, so timers never overtake tasks already waiting. `stopping` is set only by
// the destructor; workers then finish the ready queue and leave. The queue state is shared with the workers, so a
// worker that ran the pool's last owner out of scope finds it intact.
#include "platform/concurrent/ThreadPool.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <optional>

namespace orv::platform::concurrent {

ThreadPool::ThreadPool(std::string name, std::string threadPrefix, size_t threadCount)
    : shared_(std::make_shared<Shared>()) {
    shared_->name = std::move(name);
    threadCount = std::max<size_t>(threadCount, 1);
    threads_.reserve(threadCount);
    for (size_t i = 0; i < threadCount; ++i) {
        threads_.emplace_back([shared = shared_, self = this] { work(shared, self); });
        std::string threadName = (threadPrefix + "-" + std::to_string(i + 1)).substr(0, 15);
        pthread_setname_np(threads_.back().native_handle(), threadName.c_str());
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->timers.clear();
    }
    shared_->wake.notifyAll();
    shared_->timerWake.notifyAll();
    auto self = std::this_thread::get_id();
    for (auto& thread : threads_) {
        if (thread.get_id() == self)
            thread.detach();
        else
            thread.join();
    }
}

void ThreadPool::post(Runnable task) {
    bool toIdle = false;
    bool toTimekeeper = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(std::move(task));
        toIdle = shared_->idle > 0;
        toTimekeeper = !toIdle && shared_->timekeeping;
    }
    if (toIdle)
        shared_->wake.notifyOne();
    else if (toTimekeeper)
        shared_->timerWake.notifyOne();
}

void ThreadPool::postAt(int64_t atMs, Runnable task) {
    bool toIdle = false;
    bool toTimekeeper = false;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopping)
            return;
        shared_->timers.add(atMs, std::move(task));
        if (shared_->timekeeping) {
            toTimekeeper = atMs < shared_->keptUntilMs;
        } else {
            toIdle = shared_->idle > 0;
        }
    }
    if (toTimekeeper)
        shared_->timerWake.notifyOne();
    else if (toIdle)
        shared_->wake.notifyOne();
}

std::uint64_t ThreadPool::tasksStarted() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->started;
}

const Clock& ThreadPool::clock() const {
    return shared_->clock;
}

const std::string& ThreadPool::name() const {
    return shared_->name;
}

bool ThreadPool::isCurrent() const {
    auto self = std::this_thread::get_id();
    return std::any_of(threads_.begin(), threads_.end(), [self](const std::thread& t) { return t.get_id() == self; });
}

void ThreadPool::work(const std::shared_ptr<Shared>& shared, Dispatcher* self) {
    detail::CurrentDispatcherScope current(self);
    std::unique_lock lock(shared->mutex);
    for (;;) {
        int64_t now = shared->clock.nowMs();
        while (auto due = shared->timers.popDue(now))
            shared->queue.push_back(std::move(*due));
        if (!shared->queue.empty()) {
            Runnable task = std::move(shared->queue.front());
            shared->queue.pop_front();
            ++shared->started;
            // More ready tasks (several timers came due at once, or a wake-up went to a worker that was up
            // already), or timers with no one keeping them: another worker takes them while this one runs its task.
            const bool more = !shared->queue.empty();
            const bool toIdle = shared->idle > 0 && (more || (!shared->timekeeping && !shared->timers.empty()));
            const bool toTimekeeper = !toIdle && more && shared->timekeeping;
            lock.unlock();
            if (toIdle)
                shared->wake.notifyOne();
            else if (toTimekeeper)
                shared->timerWake.notifyOne();
            detail::runTask(shared->name, task);
            task = nullptr;  // release what the task holds before taking the lock again (possibly the pool itself)
            lock.lock();
            continue;
        }
        if (shared->stopping)
            return;
        const std::optional<int64_t> next = shared->timers.nextAtMs();
        if (next && !shared->timekeeping) {
            shared->timekeeping = true;
            shared->keptUntilMs = *next;
            shared->timerWake.waitFor(lock, std::chrono::milliseconds(std::max<int64_t>(*next - now, 1)));
            shared->timekeeping = false;
        } else {
            ++shared->idle;
            shared->wake.wait(lock);
            --shared->idle;
        }
    }
}

DispatcherPtr Dispatchers::io() {
    // Deliberately never destroyed (see the header).
    static const auto* pool = new DispatcherPtr(std::make_shared<ThreadPool>("the IO pool", "orv-io", 8));
    return *pool;
}

DispatcherPtr Dispatchers::background() {
    static const auto* pool = new DispatcherPtr(std::make_shared<ThreadPool>(
        "the background pool", "orv-bg", std::max(2u, std::thread::hardware_concurrency())));
    return *pool;
}

}  // namespace orv::platform::concurrent
