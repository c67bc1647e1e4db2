// Workers wait on one condition variable for either a ready task or the earliest timer's time. A due timer moves
// to the back of the ready queue, so timers never overtake tasks already waiting. stopping_ is set only by the
// destructor; workers then finish the ready queue and leave.
#include "platform/concurrent/ThreadPool.hpp"

#include <pthread.h>

#include <algorithm>
#include <chrono>

namespace orv::platform::concurrent {

ThreadPool::ThreadPool(std::string name, std::string threadPrefix, size_t threadCount) : name_(std::move(name)) {
    threadCount = std::max<size_t>(threadCount, 1);
    threads_.reserve(threadCount);
    for (size_t i = 0; i < threadCount; ++i) {
        threads_.emplace_back([this] { work(); });
        std::string threadName = (threadPrefix + "-" + std::to_string(i + 1)).substr(0, 15);
        pthread_setname_np(threads_.back().native_handle(), threadName.c_str());
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        timers_.clear();
    }
    wake_.notify_all();
    for (auto& thread : threads_)
        thread.join();
}

void ThreadPool::post(Runnable task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void ThreadPool::postAt(int64_t atMs, Runnable task) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        timers_.add(atMs, std::move(task));
    }
    // The new timer may be earlier than the one the sleeping workers wait for.
    wake_.notify_all();
}

bool ThreadPool::isCurrent() const {
    auto self = std::this_thread::get_id();
    return std::any_of(threads_.begin(), threads_.end(), [self](const std::thread& t) { return t.get_id() == self; });
}

void ThreadPool::work() {
    detail::CurrentDispatcherScope current(this);
    std::unique_lock lock(mutex_);
    for (;;) {
        int64_t now = clock_.nowMs();
        while (auto due = timers_.popDue(now))
            queue_.push_back(std::move(*due));
        if (!queue_.empty()) {
            Runnable task = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            detail::runTask(name_, task);
            task = nullptr;  // release what the task holds before taking the lock again
            lock.lock();
            continue;
        }
        if (stopping_)
            return;
        if (auto next = timers_.nextAtMs()) {
            wake_.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(*next - now, 1)));
        } else {
            wake_.wait(lock);
        }
    }
}

DispatcherPtr Dispatchers::io() {
    static DispatcherPtr pool = std::make_shared<ThreadPool>("the IO pool", "orv-io", 8);
    return pool;
}

DispatcherPtr Dispatchers::background() {
    static DispatcherPtr pool = std::make_shared<ThreadPool>("the background pool", "orv-bg",
                                                             std::max(2u, std::thread::hardware_concurrency()));
    return pool;
}

}  // namespace orv::platform::concurrent
