// A scope keeps a set of its active jobs (raw pointers, removed by each job's completion handler, which holds the
// set weakly so a job may outlive its scope). cancel() requests the scope's stop and cancels every active job;
// registerJob() checks the stop under the same mutex, so no job slips in uncancelled. A launched coroutine runs in
// a RootCoroutine frame that skips the task when the job was cancelled before it started.
#include "platform/concurrent/Scope.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/concurrent/CancelledJobs.hpp"
#include "platform/concurrent/UncaughtErrors.hpp"

namespace orv::platform::concurrent {
namespace {

// The coroutine jobs not finished yet, with the dispatcher each runs on (for finishCancelledJobs). A job is alive
// while it is listed: it leaves the list as it completes.
struct Unfinished {
    std::mutex mutex;  // guards jobs
    std::condition_variable ended;
    std::unordered_map<const Job*, const Dispatcher*> jobs;
    // finishCancelledJobs() calls under way: only while there is one does a post to a main dispatcher notice.
    std::atomic<int> waitingForPosts{0};
};

Unfinished& unfinished() {
    static Unfinished* const all = new Unfinished();  // never destroyed: jobs may end during static destruction
    return *all;
}

void listUnfinished(const JobPtr& job, const Dispatcher& dispatcher) {
    Unfinished& all = unfinished();
    {
        std::lock_guard lock(all.mutex);
        all.jobs.emplace(job.get(), &dispatcher);
    }
    job->invokeOnCompletion([raw = job.get()] {
        Unfinished& all = unfinished();
        {
            std::lock_guard lock(all.mutex);
            all.jobs.erase(raw);
        }
        all.ended.notify_all();
    });
}

// Wakes the waits for ended jobs. Taking the mutex first orders this after a waiter's last look at its condition,
// so a waiter that saw the job still there is already waiting when the notice comes.
void noticeEnded() {
    Unfinished& all = unfinished();
    { std::lock_guard lock(all.mutex); }
    all.ended.notify_all();
}

// Holding all.mutex.
bool cancelledJobsOn(const Unfinished& all, const Dispatcher& dispatcher) {
    for (const auto& [job, on] : all.jobs) {
        if (on == &dispatcher && job->isCancelled())
            return true;
    }
    return false;
}

detail::RootCoroutine runJob(Task<void> task, JobPtr job, DispatcherPtr, std::string scopeName) {
    std::exception_ptr failure;
    if (!job->isCancelled()) {
        try {
            co_await std::move(task);
        } catch (const CancelledError&) {
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        reportUncaught("A job of " + scopeName, failure);
    job->markCompleted();
}

}  // namespace

void detail::noticePosted() {
    // A waiter counts itself before it looks at main's queue, so a post this load misses was queued before that
    // look, which then finds it.
    if (unfinished().waitingForPosts.load() != 0)
        noticeEnded();
}

Scope::Scope(std::string name, DispatcherPtr dispatcher) : name_(std::move(name)), dispatcher_(std::move(dispatcher)) {}

Scope::~Scope() {
    cancel();
}

JobPtr Scope::registerJob() {
    auto job = std::make_shared<Job>();
    {
        std::lock_guard lock(jobs_->mutex);
        if (stop_.stop_requested()) {
            job->cancel();
        } else {
            jobs_->active.insert(job.get());
        }
    }
    job->invokeOnCompletion([weakJobs = std::weak_ptr<Jobs>(jobs_), raw = job.get()] {
        if (auto jobs = weakJobs.lock()) {
            std::lock_guard lock(jobs->mutex);
            jobs->active.erase(raw);
        }
        noticeEnded();
    });
    return job;
}

JobPtr Scope::launch(Task<void> task) {
    return launch(dispatcher_, std::move(task));
}

JobPtr Scope::launch(DispatcherPtr dispatcher, Task<void> task) {
    JobPtr job = registerJob();
    listUnfinished(job, *dispatcher);
    auto root = runJob(std::move(task), job, dispatcher, name_);
    dispatcher->post([handle = root.handle] { handle.resume(); });
    return job;
}

JobPtr Scope::launchBlocking(DispatcherPtr dispatcher, std::function<void(std::stop_token)> work) {
    JobPtr job = registerJob();
    dispatcher->post([job, work = std::move(work), scopeName = name_] {
        std::exception_ptr failure;
        if (!job->isCancelled()) {
            try {
                work(job->stopToken());
            } catch (const CancelledError&) {
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (failure)
            reportUncaught("A job of " + scopeName, failure);
        job->markCompleted();
    });
    return job;
}

void Scope::cancel() {
    std::vector<Job*> toCancel;
    {
        std::lock_guard lock(jobs_->mutex);
        stop_.request_stop();
        toCancel.assign(jobs_->active.begin(), jobs_->active.end());
        // Cancelling under the lock keeps every pointer alive: a job leaves the set only through its completion
        // handler, which needs this mutex.
        for (Job* job : toCancel)
            job->cancel();
    }
}

void finishCancelledJobs(MainDispatcher& main) {
    Unfinished& all = unfinished();
    ++all.waitingForPosts;
    struct Uncount {
        Unfinished& all;
        ~Uncount() { --all.waitingForPosts; }
    } uncount{all};
    for (;;) {
        main.runPending();
        std::unique_lock lock(all.mutex);
        if (!cancelledJobsOn(all, main))
            return;
        // A job's step on another pool posts the job back when it returns: look again once main has a task to
        // run (each post notices), a job has ended elsewhere or main's next timer is due.
        const auto woken = [&] { return main.hasWorkDue() || !cancelledJobsOn(all, main); };
        if (const std::optional<int64_t> next = main.nextTimerAtMs()) {
            all.ended.wait_for(lock, std::chrono::milliseconds(std::max<int64_t>(0, *next - main.clock().nowMs())),
                               woken);
        } else {
            all.ended.wait(lock, woken);
        }
    }
}

void waitForJobs(const Scope& scope) {
    Unfinished& all = unfinished();
    std::unique_lock lock(all.mutex);
    all.ended.wait(lock, [&scope] { return scope.activeJobCount() == 0; });
}

bool waitForJobs(const Scope& scope, std::chrono::steady_clock::time_point until) {
    Unfinished& all = unfinished();
    std::unique_lock lock(all.mutex);
    return all.ended.wait_until(lock, until, [&scope] { return scope.activeJobCount() == 0; });
}

size_t Scope::activeJobCount() const {
    std::lock_guard lock(jobs_->mutex);
    return jobs_->active.size();
}

}  // namespace orv::platform::concurrent
