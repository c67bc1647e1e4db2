#include <gtest/gtest.h>

#include <pthread.h>

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"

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
    std::promise<void> released;
    {
        auto pool = std::make_shared<ThreadPool>("a test pool", "orv-test", 2);
        std::weak_ptr<ThreadPool> watch = pool;
        pool->post([owner = std::move(pool), &released, watch]() mutable {
            while (watch.use_count() > 1)
                std::this_thread::yield();
            owner.reset();  // the last owner: the pool is destroyed here, on its own worker
            released.set_value();
        });
    }
    released.get_future().get();
}

}  // namespace
}  // namespace orv::platform::concurrent
