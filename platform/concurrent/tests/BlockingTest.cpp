/*
 * Runs blocking work on real threads and looks at how it ends when a sibling fails, a parent is
 * stopped or a scope is cancelled. Tasks sit in awaitStop until their stop token fires, and join()
 * then brings the outcome back to the test's thread. Where a case depends on a thread already
 * sleeping or running, a gate or waitUntil holds the stop back until it is.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/concurrent/CancellableSemaphore.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/TaskGroup.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "testing/KernelState.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::platform::concurrent {
namespace {

using orv::testing::awaitStop;

TEST(TaskGroupTest, theFirstFailureStopsTheSiblingsAndIsRethrownAfterAllJoined) {
    std::atomic<int> stoppedSiblings{0};
    // The siblings end only once the test's thread waits in join(), so a join that does not wait for them finds
    // them running.
    const pid_t testThread = ::gettid();
    std::promise<void> joining;
    const std::shared_future<void> atJoin = joining.get_future().share();
    TaskGroup group;
    for (int i = 0; i < 3; ++i) {
        group.spawn([&](std::stop_token stop) {
            awaitStop(stop);
            atJoin.wait();
            EXPECT_TRUE(orv::testing::waitUntil([&] { return orv::testing::blockedOrEnded(testThread); }));
            stoppedSiblings.fetch_add(1);
            // Ending with CancelledError is the result of the stop, not its cause, so join() must
            // still pick the runtime_error.
            throw CancelledError{};
        });
    }
    group.spawn([](std::stop_token) { throw std::runtime_error("read failed"); });
    try {
        joining.set_value();
        group.join();
        FAIL() << "join must rethrow";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "read failed");
    }
    EXPECT_EQ(stoppedSiblings.load(), 3) << "every sibling had finished before join returned";
}

TEST(TaskGroupTest, aStoppedParentEndsTheGroupWithCancelledError) {
    std::stop_source parent;
    TaskGroup group(parent.get_token());
    group.spawn(awaitStop);
    parent.request_stop();
    // awaitStop returns normally once stopped, so no task throws here: the CancelledError comes
    // from the group, on account of its parent.
    EXPECT_THROW(group.join(), CancelledError);
}

TEST(TaskGroupTest, onADispatcherManySpawnsShareItsThreadsAndTheFirstFailureStillWins) {
    auto pool = std::make_shared<ThreadPool>("a test pool", "orv-test", 2);
    std::atomic<int> ran{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    TaskGroup group(pool, {});
    for (int i = 0; i < 200; ++i) {
        group.spawn([&](std::stop_token) {
            ran.fetch_add(1);
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
        });
    }
    group.join();
    EXPECT_EQ(ran.load(), 200);
    // One fast worker may run all 200 tasks, so fewer than two ids is fine and more is not. The
    // set is read without the mutex because join() has seen every task end.
    EXPECT_LE(threads.size(), 2u);

    std::atomic<int> stopped{0};
    TaskGroup failing(pool, {});
    failing.spawn([&](std::stop_token stop) {
        awaitStop(stop);
        stopped.fetch_add(1);
    });
    // The sibling blocks one of the two workers until it is stopped; the other is free to run this
    // failure.
    failing.spawn([](std::stop_token) { throw std::runtime_error("write failed"); });
    EXPECT_THROW(failing.join(), std::runtime_error);
    EXPECT_EQ(stopped.load(), 1) << "the sibling had ended before join returned";

    std::stop_source parent;
    TaskGroup stoppedGroup(pool, parent.get_token());
    stoppedGroup.spawn(awaitStop);
    parent.request_stop();
    EXPECT_THROW(stoppedGroup.join(), CancelledError);
}

TEST(CancellableSemaphoreTest, heldPermitsGoBackWhenTheHolderEndsWhereverItWasMoved) {
    CancellableSemaphore semaphore(6);
    {
        CancellableSemaphore::Held held(semaphore);
        for (int i = 0; i < 4; ++i)
            held.take({});
        EXPECT_EQ(semaphore.available(), 2u);
        std::thread worker([moved = std::move(held)] { EXPECT_EQ(moved.count(), 4u); });
        worker.join();
        // Moving empties the source, so its destructor gives nothing back a second time: 6 - 4 = 2
        // while held, then 2 + 4 = 6.
        EXPECT_EQ(held.count(), 0u);
    }
    EXPECT_EQ(semaphore.available(), 6u);
}

TEST(CancellableSemaphoreTest, aStopWakesAWaiterWithCancelledError) {
    CancellableSemaphore semaphore(1);
    std::stop_source stop;
    // Takes the single permit, so the waiter below has to sleep.
    semaphore.acquire(stop.get_token());
    std::thread waiter([&] { EXPECT_THROW(semaphore.acquire(stop.get_token()), CancelledError); });
    ASSERT_TRUE(orv::testing::waitUntil([&] { return semaphore.waiting() == 1; }));  // asleep in acquire
    stop.request_stop();
    waiter.join();
    semaphore.release();
    // One, not two or zero: the stopped acquire neither took a permit nor gave one back.
    EXPECT_EQ(semaphore.available(), 1u);
}

TEST(ScopeTest, aBlockingJobSeesItsStopTokenWhenTheScopeIsCancelled) {
    // Declared first and so destroyed last: the handler it installs points to it while jobs may
    // still report.
    testing::ReportedErrors errors;
    auto pool = std::make_shared<ThreadPool>("a test pool", "orv-test", 2);
    Scope scope("a blocking scope", pool);
    std::atomic<bool> started{false};
    auto job = scope.launchBlocking(pool, [&](std::stop_token stop) {
        started = true;
        started.notify_all();
        awaitStop(stop);
        throw CancelledError{};
    });
    auto failing = scope.launchBlocking(pool, [](std::stop_token) { throw std::logic_error("bad state"); });
    failing->joinBlocking();
    // Makes sure the cancel meets a running job, not one still queued. If the flag is set already,
    // this returns at once.
    started.wait(false);
    scope.cancel();
    job->joinBlocking();
    // The job that ended with CancelledError leaves no message.
    EXPECT_EQ(errors.messages(), std::vector<std::string>{"A job of a blocking scope: bad state"});
}

}  // namespace
}  // namespace orv::platform::concurrent
