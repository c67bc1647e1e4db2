#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/WorkerWake.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::platform::concurrent {
namespace {

TEST(MainDispatcherTest, runsPostedTasksInOrderIncludingThoseTheyPost) {
    auto main = MainDispatcher::forTests();
    std::vector<int> order;
    main->post([&] {
        order.push_back(1);
        main->post([&] { order.push_back(3); });
    });
    main->post([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "nothing runs until the dispatcher is pumped";
    EXPECT_EQ(main->runPending(), 3u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainDispatcherTest, timersRunAtTheirOwnTimeInTimeOrderThenPostingOrder) {
    auto main = MainDispatcher::forTests();
    std::vector<std::pair<std::string, int64_t>> ran;
    auto record = [&](std::string name) { return [&, name] { ran.emplace_back(name, main->clock().nowMs()); }; };
    main->postAt(300, record("c"));
    main->postAt(100, record("a"));
    main->postAt(100, record("b"));
    main->advanceTimeBy(99);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(main->nextTimerAtMs(), 100);
    main->advanceTimeBy(1000);
    EXPECT_EQ(ran, (std::vector<std::pair<std::string, int64_t>>{{"a", 100}, {"b", 100}, {"c", 300}}));
    EXPECT_EQ(main->clock().nowMs(), 1099);
}

TEST(MainDispatcherTest, aThrowingTaskIsReportedAndTheNextOneStillRuns) {
    testing::ReportedErrors errors;
    auto main = MainDispatcher::forTests();
    bool ranAfter = false;
    main->post([] { throw std::runtime_error("boom"); });
    main->post([] { throw CancelledError{}; });
    main->post([&] { ranAfter = true; });
    main->runUntilIdle();
    EXPECT_TRUE(ranAfter);
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"A task on the main dispatcher: boom"});
}

TEST(ThreadPoolTest, runsTasksAndTimersOnItsNamedThreads) {
    ThreadPool pool("a test pool", "orv-test", 2);
    std::promise<std::string> name;
    pool.post([&] {
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name.set_value(std::string(buffer) + (pool.isCurrent() ? " current" : " elsewhere"));
    });
    EXPECT_EQ(name.get_future().get().substr(0, 9), "orv-test-");

    std::promise<int64_t> firedAt;
    int64_t postedAt = pool.clock().nowMs();
    pool.postDelayed(30, [&] { firedAt.set_value(pool.clock().nowMs()); });
    EXPECT_GE(firedAt.get_future().get() - postedAt, 30);
    EXPECT_FALSE(pool.isCurrent());
}

TEST(ThreadPoolTest, aPoolWhoseLastOwnerIsATaskOfItsOwnEndsCleanlyOnItsWorker) {
    // A task holding the pool lets go of it on one of the pool's workers: that worker cannot be joined by itself.
    // The task waits until the copies post() made of it are gone, so that its own is the last.
    std::promise<bool> released;
    {
        auto pool = std::make_shared<ThreadPool>("a test pool", "orv-test", 2);
        std::weak_ptr<ThreadPool> watch = pool;
        pool->post([owner = std::move(pool), &released, watch]() mutable {
            const bool last = orv::testing::waitUntil([&watch] { return watch.use_count() == 1; });
            owner.reset();  // the last owner: the pool is destroyed here, on its own worker
            released.set_value(last);
        });
    }
    EXPECT_TRUE(released.get_future().get()) << "another owner of the pool stayed";
}

bool comesInTime(std::future<void>& future) {
    return future.wait_for(orv::testing::HANG_GUARD) == std::future_status::ready;
}

// Whatever the workers are doing, a task or a timer that comes due runs: on an idle worker, on the one keeping the
// timers, or on the first to finish its task. A lost wake-up would leave the test waiting (the far timer the pool
// keeps meanwhile is ten minutes away) until the hang guard fails it. A pool of one is the decoder thread's.
TEST(ThreadPoolTest, aTaskOrATimerRunsWhenDueWhoeverWaitsAndWhoeverWorks) {
    for (const std::size_t workers : {1u, 2u, 4u}) {
        SCOPED_TRACE(workers);
        ThreadPool pool("a test pool", "orv-test", workers);
        pool.postDelayed(600'000, [] {});

        std::promise<void> task;
        pool.post([&] { task.set_value(); });
        auto taskRan = task.get_future();
        ASSERT_TRUE(comesInTime(taskRan)) << "a task posted while a worker keeps a later timer";

        std::promise<void> timer;
        pool.postDelayed(1, [&] { timer.set_value(); });
        auto timerRan = timer.get_future();
        ASSERT_TRUE(comesInTime(timerRan)) << "a timer earlier than the one kept";

        // Every worker at a gate; a task and a timer due meanwhile wait for the first worker to come back.
        std::latch atGate(static_cast<std::ptrdiff_t>(workers));
        std::promise<void> open;
        std::shared_future<void> opened = open.get_future().share();
        for (std::size_t i = 0; i < workers; ++i)
            pool.post([&atGate, opened] {
                atGate.count_down();
                opened.wait();
            });
        atGate.wait();
        std::promise<void> queued, dueMeanwhile;
        pool.post([&] { queued.set_value(); });
        pool.postDelayed(0, [&] { dueMeanwhile.set_value(); });
        open.set_value();
        auto queuedRan = queued.get_future();
        auto dueRan = dueMeanwhile.get_future();
        ASSERT_TRUE(comesInTime(queuedRan)) << "a task posted while every worker worked";
        ASSERT_TRUE(comesInTime(dueRan)) << "a timer that came due while every worker worked";

        // A burst from outside and from the workers themselves.
        constexpr int BURST = 200;
        std::atomic<int> left{2 * BURST};
        std::promise<void> all;
        auto one = [&] {
            if (left.fetch_sub(1) == 1)
                all.set_value();
        };
        for (int i = 0; i < BURST; ++i)
            pool.post([&, i] {
                pool.postDelayed(i % 3, one);
                one();
            });
        auto allRan = all.get_future();
        ASSERT_TRUE(comesInTime(allRan)) << "a burst of tasks and timers";
    }
}

// Voluntary context switches of the threads named `prefix`-N so far: each is a wake-up after a wait.
long wakeUpsOf(const std::string& prefix) {
    long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (!name.starts_with(prefix + "-"))
            continue;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("voluntary_ctxt_switches:"))
                total += std::stol(line.substr(line.find(':') + 1));
        }
    }
    return total;
}

// A timer wakes the one worker that keeps the timers, not every idle worker: a chain of 50 timers, each set by the
// one before, on a pool of eight costs about two wake-ups each (the timekeeper's, and a handover when it runs the
// task), where waking every worker would cost eight.
TEST(ThreadPoolTest, aTimerWakesOneWorkerNotThePool) {
    ThreadPool pool("a test pool", "orv-herd", 8);
    std::latch started(8);
    for (int i = 0; i < 8; ++i)
        pool.post([&started] { started.count_down(); });
    started.wait();
    constexpr int CHAIN = 50;
    std::atomic<int> left{CHAIN};
    std::promise<void> done;
    std::function<void()> link = [&] {
        if (left.fetch_sub(1) == 1) {
            done.set_value();
            return;
        }
        pool.postDelayed(1, link);
    };
    const long before = wakeUpsOf("orv-herd");
    pool.postDelayed(1, link);
    auto chained = done.get_future();
    ASSERT_TRUE(comesInTime(chained));
    const long wakeUps = wakeUpsOf("orv-herd") - before;
    EXPECT_LT(wakeUps, 4 * CHAIN) << "every idle worker woke at each timer";
}

// Workers that wait for a flag under a mutex: a notify of all wakes every one of them, whether it came before or
// after each looked at the flag, and a timed wait that nobody notifies ends with the mutex held again.
TEST(WorkerWakeTest, aNotifyReachesEveryWaiterAndATimedWaitEndsHoldingTheLock) {
    std::mutex mutex;
    WorkerWake wake;
    bool go = false;
    std::latch waiting(4);
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            std::unique_lock lock(mutex);
            waiting.count_down();
            while (!go)
                wake.wait(lock);
        });
    waiting.wait();
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    wake.notifyAll();
    for (auto& waiter : waiters)
        waiter.join();

    std::unique_lock lock(mutex);
    wake.waitFor(lock, std::chrono::milliseconds(1));
    EXPECT_TRUE(lock.owns_lock());
}

}  // namespace
}  // namespace orv::platform::concurrent
