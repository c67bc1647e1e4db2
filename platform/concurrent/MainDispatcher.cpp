// The main dispatcher is a queue of ready tasks plus a queue of timers, both under one mutex. A task never runs
// under the lock. runPending() first moves due timers into the run order (earliest first), then runs ready tasks
// one at a time until the queue is empty; a task posted while running is run in the same call. advanceTimeBy()
// sets the virtual clock to each timer's time in turn, so a timer sees the clock at exactly its own time.
// On destruction the ready queue is drained once more (cancelled coroutines finish unwinding there); timers
// that have not come due are dropped.
#include "platform/concurrent/MainDispatcher.hpp"

#include "platform/concurrent/CancelledJobs.hpp"

#include <stdexcept>

namespace orv::platform::concurrent {

MainDispatcher::MainDispatcher(std::shared_ptr<Clock> clock, std::function<void()> wakeUp)
    : clock_(std::move(clock)), wakeUp_(std::move(wakeUp)), thread_(std::this_thread::get_id()) {
    if (!clock_)
        throw std::invalid_argument("A dispatcher needs a clock");
}

MainDispatcher::~MainDispatcher() {
    detail::CurrentDispatcherScope current(this);
    while (auto task = takeNext())
        detail::runTask(name_, *task);
    std::lock_guard lock(mutex_);
    timers_.clear();
}

std::shared_ptr<MainDispatcher> MainDispatcher::forTests() {
    return std::make_shared<MainDispatcher>(std::make_shared<VirtualClock>());
}

void MainDispatcher::post(Runnable task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    detail::noticePosted();
    if (wakeUp_)
        wakeUp_();
}

void MainDispatcher::postQuietly(Runnable task) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    detail::noticePosted();
}

void MainDispatcher::postAt(int64_t atMs, Runnable task) {
    {
        std::lock_guard lock(mutex_);
        timers_.add(atMs, std::move(task));
    }
    detail::noticePosted();
    if (wakeUp_)
        wakeUp_();
}

std::optional<Runnable> MainDispatcher::takeNext() {
    std::lock_guard lock(mutex_);
    if (queue_.empty())
        return std::nullopt;
    Runnable task = std::move(queue_.front());
    queue_.pop_front();
    return task;
}

size_t MainDispatcher::runPending() {
    detail::CurrentDispatcherScope current(this);
    size_t ran = 0;
    {
        std::lock_guard lock(mutex_);
        int64_t now = clock_->nowMs();
        while (auto due = timers_.popDue(now))
            queue_.push_back(std::move(*due));
    }
    while (auto task = takeNext()) {
        detail::runTask(name_, *task);
        ++ran;
    }
    return ran;
}

bool MainDispatcher::hasWorkDue() const {
    std::lock_guard lock(mutex_);
    if (!queue_.empty())
        return true;
    const std::optional<int64_t> next = timers_.nextAtMs();
    return next && *next <= clock_->nowMs();
}

std::optional<int64_t> MainDispatcher::nextTimerAtMs() const {
    std::lock_guard lock(mutex_);
    return timers_.nextAtMs();
}

VirtualClock& MainDispatcher::virtualClock() {
    auto* virtualClock = dynamic_cast<VirtualClock*>(clock_.get());
    if (virtualClock == nullptr)
        throw std::logic_error("This dispatcher does not run on a virtual clock");
    return *virtualClock;
}

void MainDispatcher::advanceTimeBy(int64_t ms) {
    VirtualClock& clock = virtualClock();
    const int64_t target = clock.nowMs() + ms;
    runPending();
    for (;;) {
        std::optional<int64_t> next = nextTimerAtMs();
        if (!next || *next > target)
            break;
        if (*next > clock.nowMs())
            clock.setNowMs(*next);
        runPending();
    }
    clock.setNowMs(target);
    runPending();
}

}  // namespace orv::platform::concurrent
