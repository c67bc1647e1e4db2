/*
 * Drives coroutines step by step on a main dispatcher with a virtual clock, and follows them from
 * launch through suspension to their end or cancellation. The coroutines write to a shared log,
 * and its content and order show what ran and when. Nothing moves until a test pumps the
 * dispatcher or advances its clock, so each check between two pumps sees a fixed state. Steps that
 * cross to real pools cannot be timed this way; those tests pump until the job has completed, or
 * block until the scope's jobs have.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/concurrent/AsyncMutex.hpp"
#include "platform/concurrent/CancelledJobs.hpp"
#include "platform/concurrent/Delay.hpp"
#include "platform/concurrent/Join.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::platform::concurrent {
namespace {

using Log = std::shared_ptr<std::vector<std::string>>;

// Pumps the main dispatcher until `done` holds, for work that crosses to real threads.
template <typename Pred>
void pumpUntil(MainDispatcher& main, Pred done) {
    // A failed ASSERT leaves this helper only, not the test that called it, so the caller's own
    // checks still run after a hang.
    ASSERT_TRUE(orv::testing::pumpUntil(main, done)) << "hung";
}

Task<int> answerAfter(int64_t ms) {
    co_await delay(ms);
    co_return 42;
}

// Parameters are taken by value, because the coroutine starts after the launching expression is
// over: its frame must hold its own copies.
Task<void> recordAnswer(Log log, int64_t ms) {
    int answer = co_await answerAfter(ms);
    log->push_back("answer " + std::to_string(answer));
}

Task<void> failWith(std::string message) {
    // Suspends first, so that the failure comes from a resumed step at 10 ms and not from the
    // coroutine's first run.
    co_await delay(10);
    throw std::runtime_error(message);
}

// Logs one of three endings. The std::exception handler stands first on purpose: were
// CancelledError derived from it, that handler would take the cancellation and the log would say
// so.
Task<void> delayAndRecord(Log log, int64_t ms, std::string what) {
    try {
        co_await delay(ms);
        log->push_back(what + " done");
    } catch (const std::exception&) {
        log->push_back(what + " caught as std::exception");
    } catch (const CancelledError&) {
        log->push_back(what + " cancelled");
        // Passes the cancellation on, so that the job ends as cancelled and not as if it had
        // finished its work.
        throw;
    }
}

using testing::MainThreadTest;
using CoroutineTest = MainThreadTest;

TEST_F(CoroutineTest, delayResumesAtItsTimeOnTheVirtualClockAndNestedTasksReturnValues) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto job = scope->launch(recordAnswer(log, 1000));
    EXPECT_TRUE(log->empty()) << "a launch is posted, never run inline";
    // The coroutine first runs inside this advance, while the clock is still at 0, so its delay
    // ends at 1000: not yet at 999, but with the one millisecond more.
    main->advanceTimeBy(999);
    EXPECT_TRUE(log->empty());
    main->advanceTimeBy(1);
    EXPECT_EQ(*log, std::vector<std::string>{"answer 42"});
    EXPECT_TRUE(job->isCompleted());
}

TEST_F(CoroutineTest, cancelWakesADelayWithCancelledErrorThatStdExceptionHandlersDoNotCatch) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto job = scope->launch(delayAndRecord(log, 60'000, "sleeper"));
    // Brings the coroutine into its delay. Without this the cancel would meet a job that has not
    // begun, and the log would stay empty.
    main->runUntilIdle();
    job->cancel();
    main->runUntilIdle();  // no time passes: the cancellation alone wakes it
    EXPECT_EQ(*log, std::vector<std::string>{"sleeper cancelled"});
    EXPECT_TRUE(job->isCompleted());
    EXPECT_TRUE(errors.messages().empty()) << "a cancellation is not a failure";
}

TEST_F(CoroutineTest, aFailingJobIsReportedAndItsSiblingsGoOn) {
    auto log = std::make_shared<std::vector<std::string>>();
    scope->launch(failWith("the disk is on fire"));
    auto sibling = scope->launch(delayAndRecord(log, 100, "sibling"));
    // The failure comes at 10 ms and the sibling ends at 100 ms, so the sibling is still waiting
    // when the other job fails.
    main->advanceTimeBy(100);
    EXPECT_EQ(*log, std::vector<std::string>{"sibling done"});
    ASSERT_EQ(errors.messages().size(), 1u);
    EXPECT_EQ(errors.messages()[0], "A job of the test scope: the disk is on fire");
    EXPECT_TRUE(scope->isActive());
}

TEST_F(CoroutineTest, jobsCancelledBeforeTheyStartNeverRunAndACancelledScopeStartsNothing) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto early = scope->launch(delayAndRecord(log, 0, "early"));
    early->cancel();
    main->runUntilIdle();
    EXPECT_TRUE(early->isCompleted());

    scope->cancel();
    // A cancelled scope still hands out a job, already cancelled; it counts as completed after the
    // next pump.
    auto late = scope->launch(delayAndRecord(log, 0, "late"));
    EXPECT_TRUE(late->isCancelled());
    main->runUntilIdle();
    EXPECT_TRUE(late->isCompleted());
    // The body logs something on each way out, even when cancelled, so an empty log means that
    // neither body was entered.
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(scope->activeJobCount(), 0u);
}

// Records three answers: the block ran on the IO pool, the coroutine came back to main, and an
// exception thrown on the pool arrived with its type and text.
Task<void> hopToIo(std::shared_ptr<std::vector<bool>> where, std::shared_ptr<MainDispatcher> main) {
    bool onIo = co_await withContext(Dispatchers::io(), [] { return Dispatchers::io()->isCurrent(); });
    where->push_back(onIo);
    where->push_back(main->isCurrent() && currentDispatcher() == main.get());
    // Stays empty if nothing is thrown, which makes the last answer false.
    std::string failure;
    try {
        // The return type is spelled out because a lambda that only throws would have void, and
        // this case is about a call that should give a value.
        co_await withContext(Dispatchers::io(), []() -> int { throw std::out_of_range("no such row"); });
    } catch (const std::out_of_range& e) {
        failure = e.what();
    }
    where->push_back(failure == "no such row");
}

TEST_F(CoroutineTest, withContextRunsOnTheIoPoolAndResumesOnMainWithTheResultOrTheException) {
    auto where = std::make_shared<std::vector<bool>>();
    auto job = scope->launch(hopToIo(where, main));
    pumpUntil(*main, [&] { return job->isCompleted(); });
    EXPECT_EQ(*where, (std::vector<bool>{true, true, true}));
}

// The blocking call returns normally after its stop, yet the co_await must throw CancelledError: a
// result that comes after the cancellation is not handed on.
Task<void> waitForStop(std::shared_ptr<std::atomic<bool>> sawStop) {
    co_await withContext(Dispatchers::io(), [sawStop](std::stop_token stop) {
        orv::testing::awaitStop(stop);
        sawStop->store(true);
    });
    ADD_FAILURE() << "a cancelled withContext must not return normally";
}

TEST_F(CoroutineTest, cancellingDuringWithContextStopsTheBlockingCallThroughItsToken) {
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    auto job = scope->launch(waitForStop(sawStop));
    // Runs the coroutine up to its co_await, so that the cancel finds it suspended on the pool's
    // work.
    main->runUntilIdle();
    job->cancel();
    pumpUntil(*main, [&] { return job->isCompleted(); });
    // The flag is set at the end of the blocking call, so finding it set means the job did not
    // complete ahead of the call.
    EXPECT_TRUE(sawStop->load());
}

// Shutting down: a job cancelled while its step runs on the IO pool has ended when finishCancelledJobs returns,
// however late the step returns; a job that was not cancelled is not waited for.
TEST_F(CoroutineTest, finishingCancelledJobsRunsMainUntilAJobCancelledInAStepOnAPoolHasEnded) {
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    auto log = std::make_shared<std::vector<std::string>>();
    auto cancelled = scope->launch(waitForStop(sawStop));
    auto waiting = scope->launch(delayAndRecord(log, 1000, "waiting"));
    main->runUntilIdle();
    cancelled->cancel();
    // The virtual clock is not advanced, so waiting for the 1000 ms job as well would not end.
    finishCancelledJobs(*main);
    EXPECT_TRUE(cancelled->isCompleted());
    EXPECT_TRUE(sawStop->load());
    EXPECT_FALSE(waiting->isCompleted());
    // Empty means the other job was left alone: a cancellation would have been logged too.
    EXPECT_TRUE(log->empty());
}

// Waiting for a scope's jobs on pools: returns at once for a scope with none, and after a cancel only once every
// job has ended (a coroutine in a step on the IO pool, a blocking job that ends at its stop).
TEST_F(CoroutineTest, waitingForAScopesJobsReturnsOnceEveryJobOnThePoolsHasEnded) {
    // Lives on a pool and not on main, so the test's thread can block in waitForJobs without
    // having to pump anything.
    Scope pooled{"pooled", Dispatchers::background()};
    waitForJobs(pooled);
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    JobPtr stepping = pooled.launch(waitForStop(sawStop));
    JobPtr blocking = pooled.launchBlocking(Dispatchers::io(), [](std::stop_token stop) {
        std::mutex mutex;
        std::condition_variable_any never;
        std::unique_lock lock(mutex);
        // The predicate is constantly false, so the stop alone ends this wait.
        never.wait(lock, stop, [] { return false; });
    });
    // A deadline that has passed gives up at once while the jobs run, and reports them running.
    EXPECT_FALSE(waitForJobs(pooled, std::chrono::steady_clock::now()));
    // Exactly two, whether or not they have started yet: both jobs wait for a stop that has not
    // been requested.
    EXPECT_EQ(pooled.activeJobCount(), 2u);
    pooled.cancel();
    waitForJobs(pooled);
    // A deadline at the clock's epoch is long past, yet the answer is true: with no jobs left, the
    // deadline does not matter.
    EXPECT_TRUE(waitForJobs(pooled, std::chrono::steady_clock::time_point{}));
    EXPECT_TRUE(stepping->isCompleted());
    EXPECT_TRUE(blocking->isCompleted());
    EXPECT_EQ(pooled.activeJobCount(), 0u);
}

// Logs its name as soon as it has the lock, so the log shows the order of ownership. The guard
// lives in the coroutine's frame and lets go when the coroutine ends or unwinds. The mutex is held
// by reference and must outlive the coroutine.
Task<void> lockInTurn(AsyncMutex& mutex, Log log, std::string name, int64_t holdMs) {
    auto guard = co_await mutex.lock();
    log->push_back(name);
    co_await delay(holdMs);
}

TEST_F(CoroutineTest, asyncMutexServesWaitersInArrivalOrderAndSkipsCancelledOnes) {
    // A local of the test, gone before TearDown drops the scope, so the jobs that use it must have
    // ended by the end of the body.
    AsyncMutex mutex;
    auto log = std::make_shared<std::vector<std::string>>();
    std::vector<JobPtr> jobs;
    for (std::string name : {"a", "b", "c", "d", "e"}) {
        jobs.push_back(scope->launch(lockInTurn(mutex, log, name, 100)));
    }
    // "a" takes the lock and the other four queue up behind it in launch order.
    main->runUntilIdle();
    EXPECT_EQ(*log, std::vector<std::string>{"a"});
    jobs[2]->cancel();  // "c" leaves the line
    // With 100 ms each, "a" holds until 100, "b" until 200, "d" until 300 and "e" until 400, so
    // 1000 is ample.
    main->advanceTimeBy(1000);
    EXPECT_EQ(*log, (std::vector<std::string>{"a", "b", "d", "e"}));
    EXPECT_FALSE(mutex.isLocked());
}

TEST_F(CoroutineTest, tryLockTakesOnlyAFreeMutexAndNeverJumpsTheLine) {
    AsyncMutex mutex;
    auto log = std::make_shared<std::vector<std::string>>();
    {
        auto held = mutex.tryLock();
        ASSERT_TRUE(held.has_value());
        // The lock is not recursive: even its holder is refused.
        EXPECT_FALSE(mutex.tryLock().has_value());
        scope->launch(lockInTurn(mutex, log, "waiter", 100));
        main->runUntilIdle();
        EXPECT_TRUE(log->empty());
    }
    // Leaving the block released the lock; the waiter goes on when main is pumped.
    main->runUntilIdle();
    EXPECT_EQ(*log, std::vector<std::string>{"waiter"});
    EXPECT_FALSE(mutex.tryLock().has_value()) << "the waiter holds it now";
    main->advanceTimeBy(100);
    // The waiter's 100 ms are over. The guard from this call is a temporary and lets go at the end
    // of the statement.
    EXPECT_TRUE(mutex.tryLock().has_value());
}

Task<void> cancelAndWait(JobPtr other, Log log) {
    co_await cancelAndJoin(other);
    log->push_back("joined");
}

TEST_F(CoroutineTest, cancelAndJoinWaitsUntilTheOtherJobHasUnwound) {
    auto log = std::make_shared<std::vector<std::string>>();
    auto sleeper = scope->launch(delayAndRecord(log, 60'000, "sleeper"));
    main->runUntilIdle();
    scope->launch(cancelAndWait(sleeper, log));
    main->runUntilIdle();
    // The order is the point: the sleeper's handler ran before the caller went on, so
    // cancelAndJoin does more than request the cancel.
    EXPECT_EQ(*log, (std::vector<std::string>{"sleeper cancelled", "joined"}));
}

}  // namespace
}  // namespace orv::platform::concurrent
