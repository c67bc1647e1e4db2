/*
 * Sends values through state flows, shared flows, channels and the operators built on them, and
 * compares what collectors received with what was sent. The FlowTest cases collect on a main
 * dispatcher with a virtual clock: a value set or emitted reaches the collector at the next pump,
 * so where a test pumps decides which values are conflated, dropped or replayed. Subscription
 * counts on the sources show when an operator takes up its upstream and lets it go. The cases on
 * real pools use atomics or a mutex and wait with a time limit, since their order is not fixed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrent/Channel.hpp"
#include "platform/concurrent/CollectLatest.hpp"
#include "platform/concurrent/Delay.hpp"
#include "platform/concurrent/First.hpp"
#include "platform/concurrent/FlowOn.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/Mailbox.hpp"
#include "platform/concurrent/ShareWhileCollected.hpp"
#include "platform/concurrent/SharedFlow.hpp"
#include "platform/concurrent/StartWith.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "platform/concurrent/StateIn.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::platform::concurrent {
namespace {

using testing::MainThreadTest;
using FlowTest = MainThreadTest;

// Keeps all values a collector receives, in order. The collector points to this object, so a
// recorder is declared before its subscription and thus outlives it.
template <typename T>
struct Recorder {
    std::vector<T> values;
    Collector<T> collector() {
        return [this](const T& value) { values.push_back(value); };
    }
};

// Eight threads add 10,000 each, so one lost increment would show in the sum of 80,000. update()
// takes a function because a separate read and set would let two threads write the same number.
TEST(MutableStateFlowTest, concurrentUpdatesLoseNothing) {
    MutableStateFlow<int> counter(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10'000; ++i)
                counter.update([](int n) { return n + 1; });
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter.value(), 80'000);
}

TEST_F(FlowTest, aCollectorGetsTheCurrentValueThenChangesOnlyWhenTheDispatcherIsPumped) {
    MutableStateFlow<std::string> state("a");
    Recorder<std::string> seen;
    auto subscription = state.collect(main, seen.collector());
    // Even the current value is not delivered inside collect(); it comes with the pump.
    EXPECT_TRUE(seen.values.empty());
    main->runUntilIdle();
    EXPECT_EQ(seen.values, std::vector<std::string>{"a"});

    EXPECT_FALSE(state.setValue("a")) << "an equal value is no change";
    main->runUntilIdle();
    EXPECT_EQ(seen.values, std::vector<std::string>{"a"});

    state.setValue("b");
    state.setValue("c");  // conflated: a collector that falls behind skips to the newest
    main->runUntilIdle();
    EXPECT_EQ(seen.values, (std::vector<std::string>{"a", "c"}));

    state.setValue("b");
    state.setValue("c");  // back to what the collector saw last: nothing to tell it
    main->runUntilIdle();
    EXPECT_EQ(seen.values, (std::vector<std::string>{"a", "c"}));

    subscription.unsubscribe();
    state.setValue("d");
    main->runUntilIdle();
    EXPECT_EQ(seen.values.back(), "c");
    EXPECT_EQ(state.subscriptionCount(), 0u);
}

TEST_F(FlowTest, combineWaitsForEverySourceAndMapAndDistinctApplyPerCollector) {
    MutableStateFlow<int> number(1);
    // Replays nothing and has room for 8. Unlike the state flow it starts without a value, which
    // holds combine() back.
    MutableSharedFlow<std::string> word(0, 8);
    auto combined = combine(number, word.asFlow(), [](int n, const std::string& w) { return w + std::to_string(n); });
    Recorder<std::string> seen;
    auto subscription = combined.collect(main, seen.collector());
    main->runUntilIdle();
    EXPECT_TRUE(seen.values.empty()) << "no value before every source has one";

    word.tryEmit("x");
    // Pumped before the number changes, so that "x1" is delivered and not overtaken by "x2".
    main->runUntilIdle();
    number.setValue(2);
    main->runUntilIdle();
    // The word was emitted once; combine() keeps it and pairs it with the new number.
    EXPECT_EQ(seen.values, (std::vector<std::string>{"x1", "x2"}));

    Recorder<int> parity;
    auto parities = distinctUntilChanged(map(number.asStateFlow(), [](int n) { return n % 2; }));
    auto paritySubscription = parities.collect(main, parity.collector());
    // The remainders are 0, 0, 1, 1, 0, and repeats are dropped, which leaves 0, 1, 0. The value 2
    // from before the loop is even too, so it adds nothing.
    for (int n : {4, 6, 7, 9, 10}) {
        number.setValue(n);
        main->runUntilIdle();
    }
    EXPECT_EQ(parity.values, (std::vector<int>{0, 1, 0}));
}

TEST_F(FlowTest, flatMapLatestCollectsOnlyTheNewestValuesFlowAndEndsItWithTheCollection) {
    MutableStateFlow<int> chosen(0);
    std::vector<MutableStateFlow<std::string>> sources{MutableStateFlow<std::string>("a"),
                                                       MutableStateFlow<std::string>("b")};
    // Puts the index before each text, so the result shows which source a value came through.
    auto switched = flatMapLatest(chosen.asStateFlow(), [&sources](int i) {
        return map(sources[static_cast<std::size_t>(i)].asStateFlow(),
                   [i](const std::string& s) { return std::to_string(i) + s; });
    });
    Recorder<std::string> seen;
    auto subscription = switched.collect(main, seen.collector());
    main->runUntilIdle();
    sources[0].setValue("a2");
    main->runUntilIdle();
    chosen.setValue(1);
    main->runUntilIdle();
    EXPECT_EQ(sources[0].subscriptionCount(), 0u) << "the older value's flow is no longer collected";
    // Goes to the flow that was left behind, so "0a3" must not turn up below.
    sources[0].setValue("a3");
    sources[1].setValue("b2");
    main->runUntilIdle();
    // Switching to source 1 delivers its current value first, hence "1b" before "1b2".
    EXPECT_EQ(seen.values, (std::vector<std::string>{"0a", "0a2", "1b", "1b2"}));

    subscription.unsubscribe();
    // Read without a pump: unsubscribing ends the outer and the inner collection at once.
    EXPECT_EQ(chosen.subscriptionCount(), 0u);
    EXPECT_EQ(sources[1].subscriptionCount(), 0u);
}

TEST_F(FlowTest, startWithGivesItsValueFirstAndThenEveryUpstreamValueInOrder) {
    MutableSharedFlow<int> events(0, 8);
    Recorder<int> seen;
    auto subscription = startWith(events.asFlow(), 0).collect(main, seen.collector());
    main->runUntilIdle();
    EXPECT_EQ(seen.values, std::vector<int>{0});
    // The repeated 1 must arrive twice, since a shared flow reports events and does not drop equal
    // ones as a state flow does.
    for (int n : {1, 1, 2})
        events.tryEmit(n);
    main->runUntilIdle();
    EXPECT_EQ(seen.values, (std::vector<int>{0, 1, 1, 2}));
    // Combined, it lets the other sources through before the slow one has spoken.
    MutableSharedFlow<int> silent(0, 8);
    MutableStateFlow<int> number(5);
    Recorder<int> sums;
    // The silent flow emits nothing in this test, so without its starting value combine() would
    // have no pair to give. With it the sum is 5 + 100 = 105.
    auto summed = combine(number, startWith(silent.asFlow(), 100), [](int a, int b) { return a + b; });
    auto sumSubscription = summed.collect(main, sums.collector());
    main->runUntilIdle();
    EXPECT_EQ(sums.values, std::vector<int>{105});
}

TEST_F(FlowTest, flowOnRunsTheUpstreamOnItsWorkerAndDeliversOnTheCollectors) {
    auto pool = std::make_shared<ThreadPool>("test pool", "test", 2);
    MutableStateFlow<int> number(1);
    // Atomic because the pool's thread writes it while the test's thread may read. The two
    // variables below are written by the collector, which is expected on main, the test's own
    // thread.
    std::atomic<bool> mappedOnPool{false};
    auto mapped = flowOn(map(number.asStateFlow(),
                             [&, pool](int n) {
                                 mappedOnPool = pool->isCurrent();
                                 return n * 10;
                             }),
                         pool);
    std::vector<int> seen;
    bool deliveredOnMain = true;
    auto subscription = mapped.collect(main, [&](int n) {
        // Once false it stays false, so a single delivery off main is not hidden by later ones.
        deliveredOnMain = deliveredOnMain && main->isCurrent();
        seen.push_back(n);
    });
    // The value comes from a real thread, which advancing the virtual clock would not wait for.
    ASSERT_TRUE(orv::testing::pumpUntil(*main, [&] { return !seen.empty(); }));
    EXPECT_EQ(seen, std::vector<int>{10});
    EXPECT_TRUE(mappedOnPool);
    EXPECT_TRUE(deliveredOnMain);
}

TEST_F(FlowTest, stateInWhileSubscribedReleasesTheUpstreamExactlyAtTheStopTimeout) {
    MutableStateFlow<int> upstream(7);
    // The -1 stands in until the upstream has delivered, which is why the first collector sees it
    // before 7.
    auto shared = stateIn(upstream.asStateFlow(), *scope, SharingStarted::WhileSubscribed(5000), -1);
    EXPECT_EQ(upstream.subscriptionCount(), 0u) << "nobody collects yet";

    Recorder<int> first;
    auto subscription = shared.collect(main, first.collector());
    main->runUntilIdle();
    EXPECT_EQ(upstream.subscriptionCount(), 1u);
    EXPECT_EQ(first.values, (std::vector<int>{-1, 7}));

    subscription.unsubscribe();
    // The stop timeout runs from the unsubscribe: 4,999 ms must keep the upstream, and one more
    // makes 5,000 and releases it.
    main->advanceTimeBy(4999);
    EXPECT_EQ(upstream.subscriptionCount(), 1u) << "still shared at 4,999 ms";
    main->advanceTimeBy(1);
    EXPECT_EQ(upstream.subscriptionCount(), 0u) << "released at 5,000 ms";

    // Changed while nothing is collected from the upstream, so the shared flow still holds 7.
    upstream.setValue(8);
    Recorder<int> later;
    auto again = shared.collect(main, later.collector());
    main->runUntilIdle();
    EXPECT_EQ(later.values, (std::vector<int>{7, 8})) << "the last value first, then the upstream again";
}

TEST_F(FlowTest, aSubscriberWithinTheStopTimeoutKeepsTheUpstreamAndSeesTheLastValueFirst) {
    MutableStateFlow<int> upstream(1);
    auto shared = stateIn(upstream.asStateFlow(), *scope, SharingStarted::WhileSubscribed(5000), 0);
    auto subscription = shared.collect(main, [](const int&) {});
    main->runUntilIdle();
    subscription.unsubscribe();
    // 3,000 of the 5,000 ms are used up, so the upstream is still held.
    main->advanceTimeBy(3000);

    Recorder<int> between;
    auto again = shared.collect(main, between.collector());
    // Goes well past the moment the first unsubscribe would have released the upstream, to show
    // that the new collector called that off.
    main->advanceTimeBy(10'000);
    EXPECT_EQ(upstream.subscriptionCount(), 1u);
    // Neither the initial 0 nor a second 1 appears: the shared flow kept its value and its
    // collection.
    EXPECT_EQ(between.values, std::vector<int>{1});

    // The second subscription is still in place, so the upstream is let go because of the scope
    // and not for lack of collectors.
    scope->cancel();
    EXPECT_EQ(upstream.subscriptionCount(), 0u) << "the scope's end ends the sharing";
}

TEST_F(FlowTest, aSharedCollectionRunsOnceForAllItsCollectorsAndEndsWithTheLast) {
    MutableStateFlow<int> upstream(1);
    // Counts runs of the mapping. A plain int will do, since sharing, collecting and checking all
    // happen on main.
    int mapped = 0;
    auto shared = shareWhileCollected(map(upstream.asStateFlow(),
                                          [&](int n) {
                                              ++mapped;
                                              return n * 10;
                                          }),
                                      main);
    Recorder<int> first, second;
    auto one = shared.collect(main, first.collector());
    // Lets 10 arrive before the second collector joins, so that its value has to come from the
    // shared collection and not from a mapping of its own.
    main->runUntilIdle();
    auto two = shared.collect(main, second.collector());
    main->runUntilIdle();
    EXPECT_EQ(upstream.subscriptionCount(), 1u);
    EXPECT_EQ(second.values, std::vector<int>{10}) << "a collector that joins gets the latest value first";

    upstream.setValue(2);
    main->runUntilIdle();
    EXPECT_EQ(first.values, (std::vector<int>{10, 20}));
    EXPECT_EQ(second.values, (std::vector<int>{10, 20}));
    EXPECT_EQ(mapped, 2) << "each value mapped once for both collectors";

    one.unsubscribe();
    EXPECT_EQ(upstream.subscriptionCount(), 1u) << "one collector left keeps the collection";
    two.unsubscribe();
    EXPECT_EQ(upstream.subscriptionCount(), 0u) << "the last one ends it";

    // Set while nobody collects, so the mapping does not run until the next collector comes.
    upstream.setValue(3);
    Recorder<int> later;
    auto three = shared.collect(main, later.collector());
    main->runUntilIdle();
    // Unlike stateIn above, which gives a late collector the old value first, nothing is kept here
    // once the last collector has gone: 30 comes without 20 before it.
    EXPECT_EQ(later.values, std::vector<int>{30}) << "a new collection, not the value of the ended one";
    EXPECT_EQ(mapped, 3);
}

TEST(ShareWhileCollectedTest, collectorsThatComeAndGoOnAPoolEachSeeTheNewestValue) {
    auto pool = std::make_shared<ThreadPool>("test pool", "test", 4);
    MutableStateFlow<int> upstream(0);
    auto shared = shareWhileCollected(upstream.asStateFlow(), pool);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Declared before the subscription so that the subscription ends first: the
                // collector writes here from a pool thread.
                std::atomic<int> seen{-1};
                auto subscription = shared.collect(pool, [&](const int& n) { seen = n; });
                // Reading and setting are two steps, so threads may overwrite each other's
                // increments. The final number is therefore not 800 for certain, and the check
                // below reads it instead.
                upstream.setValue(upstream.value() + 1);
                // Rounds 0, 50, 100 and 150 stay until a value has come; the others leave straight
                // away, perhaps before the first delivery, which mixes short and longer
                // collections.
                if (i % 50 == 0)
                    orv::testing::waitUntil([&] { return seen.load() >= 0; });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    std::atomic<int> last{-1};
    auto subscription = shared.collect(pool, [&](const int& n) { last = n; });
    // The other threads have been joined, so the value is final and the last collector must reach
    // it.
    const int newest = upstream.value();
    EXPECT_TRUE(orv::testing::waitUntil([&] { return last.load() == newest; }));
}

// close() returns only once the value being delivered is let go, so whoever closes and then finds its weak hold on
// the value empty (the cache of the last listings) does not lose that race to the delivering thread. The value's
// release waits a while for close() to return: it must not.
TEST(MailboxTest, closeReturnsOnlyOnceTheValueBeingDeliveredIsLetGo) {
    // What the collector, the value's destructor and the test tell each other. It is held by
    // shared_ptr because the destructor runs on the pool and uses it.
    struct Seen {
        std::mutex mutex;  // guards all below
        std::condition_variable changed;
        bool called = false;
        bool closed = false;
        // Empty until the value is destroyed, then tells whether close() had returned by that
        // time.
        std::optional<bool> closedWhenLetGo;
    };
    // Reports its own destruction. It cannot be copied, so there is one destructor run to report.
    struct Watched {
        explicit Watched(std::shared_ptr<Seen> seen) : seen(std::move(seen)) {}
        Watched(const Watched&) = delete;
        std::shared_ptr<Seen> seen;
        ~Watched() {
            std::unique_lock lock(seen->mutex);
            // Gives close() 200 ms to return too early. If it does, the test sets closed and the
            // wait ends with true; if it holds back as it must, the time runs out and false is
            // recorded.
            seen->changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return seen->closed; });
            seen->closedWhenLetGo = seen->closed;
            seen->changed.notify_all();
        }
    };
    auto seen = std::make_shared<Seen>();
    auto pool = std::make_shared<ThreadPool>("test pool", "test", 1);
    auto mailbox = std::make_shared<detail::Mailbox<std::shared_ptr<Watched>>>(
        pool,
        [seen](const std::shared_ptr<Watched>&) {
            std::lock_guard lock(seen->mutex);
            seen->called = true;
            seen->changed.notify_all();
        },
        1, detail::Overflow::DROP_OLDEST);
    // The test keeps no owner of the value, so it is destroyed when the mailbox's delivery lets go
    // of it.
    mailbox->push(std::make_shared<Watched>(seen));
    std::unique_lock lock(seen->mutex);
    ASSERT_TRUE(seen->changed.wait_for(lock, orv::testing::HANG_GUARD, [&] { return seen->called; }));
    // The value's destructor needs this mutex. Keeping it through close(), which waits for that
    // destructor, would leave both stuck.
    lock.unlock();
    mailbox->close();
    lock.lock();
    // Set directly after close() returned, so a destructor still waiting would see it.
    seen->closed = true;
    seen->changed.notify_all();
    ASSERT_TRUE(
        seen->changed.wait_for(lock, orv::testing::HANG_GUARD, [&] { return seen->closedWhenLetGo.has_value(); }));
    EXPECT_FALSE(*seen->closedWhenLetGo);
}

TEST_F(FlowTest, stateInEagerlyCollectsFromTheStart) {
    MutableStateFlow<int> upstream(3);
    auto shared = stateIn(upstream.asStateFlow(), *scope, SharingStarted::Eagerly(), 0);
    main->runUntilIdle();
    // Nobody collects the shared flow, yet it holds 3 and not the initial 0: eager sharing does
    // not wait for a collector.
    EXPECT_EQ(shared.value(), 3);
    upstream.setValue(4);
    main->runUntilIdle();
    EXPECT_EQ(shared.value(), 4);
}

TEST_F(FlowTest, aSlowCollectorOfASharedFlowWithDropOldestGetsTheLastSixteen) {
    MutableSharedFlow<int> events(0, 16, BufferOverflow::DROP_OLDEST);
    EXPECT_TRUE(events.tryEmit(-1)) << "nobody listens: dropped without failing";
    Recorder<int> seen;
    auto subscription = events.collect(main, seen.collector());
    // All 20 are emitted before the collector is pumped. With room for 16, the oldest four, 1 to
    // 4, give way and 5 to 20 remain.
    for (int i = 1; i <= 20; ++i)
        EXPECT_TRUE(events.tryEmit(i));
    main->runUntilIdle();
    std::vector<int> expected;
    for (int i = 5; i <= 20; ++i)
        expected.push_back(i);
    EXPECT_EQ(seen.values, expected);
}

TEST_F(FlowTest, aSharedFlowReplaysItsLastValuesToANewCollector) {
    // Replays two values, so of 1, 2 and 3 a late collector gets 2 and 3.
    MutableSharedFlow<int> events(2, 0);
    for (int i : {1, 2, 3})
        events.tryEmit(i);
    Recorder<int> seen;
    auto subscription = events.collect(main, seen.collector());
    main->runUntilIdle();
    EXPECT_EQ(seen.values, (std::vector<int>{2, 3}));
}

TEST_F(FlowTest, aChannelRefusesItemsBeyondItsCapacity) {
    Channel<int> channel(64);
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(channel.trySend(i));
    // Items 0 to 63 fill the 64 places and nobody receives, so the next one is refused and the
    // size stays at 64.
    EXPECT_FALSE(channel.trySend(64));
    EXPECT_EQ(channel.size(), 64u);
    channel.close();
    EXPECT_FALSE(channel.trySend(65));
}

TEST(ChannelTest, eachItemReachesExactlyOneOfSeveralCollectorsOnAPool) {
    auto pool = std::make_shared<ThreadPool>("a test pool", "orv-test", 4);
    // Room for more than the 5000 items, so no send is refused however slowly the collectors take
    // them.
    Channel<int> channel(10'000);
    constexpr int ITEMS = 5000;
    // One counter per item, given its full size here because atomics cannot be moved if the vector
    // grows.
    std::vector<std::atomic<int>> received(ITEMS);
    std::atomic<int> total{0};
    std::vector<Subscription> collectors;
    for (int c = 0; c < 3; ++c) {
        collectors.push_back(channel.receiveAsFlow().collect(pool, [&](const int& item) {
            received[item].fetch_add(1);
            total.fetch_add(1);
        }));
    }
    for (int i = 0; i < ITEMS; ++i)
        ASSERT_TRUE(channel.trySend(i));
    // The total alone could be reached with one item delivered twice and another missing, so the
    // counters are looked at one by one below.
    EXPECT_TRUE(orv::testing::waitUntil([&] { return total.load() >= ITEMS; }));
    // Ends the collectors before their counts are read.
    collectors.clear();
    for (int i = 0; i < ITEMS; ++i)
        ASSERT_EQ(received[i].load(), 1) << "item " << i;
    EXPECT_EQ(channel.size(), 0u);
}

// The channel is a copy that shares its queue with the caller's, so items sent later arrive here.
// The loop tests whether there is an item, not its value: a 0 would not end it.
Task<void> receiveAll(Channel<int> channel, std::shared_ptr<std::vector<int>> got) {
    while (auto item = co_await channel.receive())
        got->push_back(*item);
    // Marks that receive() gave an empty result, so the log shows the loop ended by the close.
    got->push_back(-1);
}

TEST_F(FlowTest, receiveSuspendsUntilAnItemComesAndEndsWhenTheChannelCloses) {
    Channel<int> channel(4);
    auto got = std::make_shared<std::vector<int>>();
    // Sent before anyone receives: it waits in the channel. Items 2 and 3 are sent while the
    // coroutine is suspended in receive().
    channel.trySend(1);
    scope->launch(receiveAll(channel, got));
    main->runUntilIdle();
    channel.trySend(2);
    channel.trySend(3);
    main->runUntilIdle();
    channel.close();
    main->runUntilIdle();
    EXPECT_EQ(*got, (std::vector<int>{1, 2, 3, -1}));
}

Task<void> awaitFirstBig(StateFlow<int> flow, std::shared_ptr<int> out) {
    *out = co_await first(flow, [](const int& n) { return n > 10; });
}

TEST_F(FlowTest, firstTakesTheFirstMatchingValueAndStopsCollecting) {
    MutableStateFlow<int> numbers(1);
    auto out = std::make_shared<int>(0);
    auto job = scope->launch(awaitFirstBig(numbers, out));
    main->runUntilIdle();
    numbers.setValue(5);
    main->runUntilIdle();
    // Neither 1 nor 5 is above 10, so the coroutine is still suspended.
    EXPECT_FALSE(job->isCompleted());
    numbers.setValue(11);
    main->runUntilIdle();
    EXPECT_TRUE(job->isCompleted());
    EXPECT_EQ(*out, 11);
    // first() has let go of its subscription by the time the coroutine completes.
    EXPECT_EQ(numbers.subscriptionCount(), 0u);
}

// Logs its start and then one of two endings: "done" after 100 ms, or "finally" when cancelled.
// The rethrow lets the block end as cancelled.
Task<void> slowBlock(std::shared_ptr<std::vector<std::string>> log, std::string value) {
    log->push_back("start " + value);
    try {
        co_await delay(100);
        log->push_back("done " + value);
    } catch (const CancelledError&) {
        log->push_back("finally " + value);
        throw;
    }
}

TEST_F(FlowTest, collectLatestCancelsTheOldBlockAndRunsItsCleanUpBeforeTheNextStarts) {
    MutableStateFlow<std::string> state("a");
    auto log = std::make_shared<std::vector<std::string>>();
    auto subscription = collectLatest<std::string>(state, *scope, [log](std::string v) { return slowBlock(log, v); });
    main->runUntilIdle();
    // Half of the block's 100 ms, so "a" is still in its delay when "b" comes.
    main->advanceTimeBy(50);
    state.setValue("b");
    main->runUntilIdle();
    state.setValue("c");
    main->runUntilIdle();
    // "b" starts and is cancelled at 50 ms with no time passing; "c" starts at 50 too and is done
    // at 150.
    main->advanceTimeBy(100);
    EXPECT_EQ(*log, (std::vector<std::string>{"start a", "finally a", "start b", "finally b", "start c", "done c"}));

    state.setValue("d");
    main->runUntilIdle();
    subscription.unsubscribe();
    main->advanceTimeBy(200);
    // Set after the subscription is gone, so no "start e" may follow "finally d".
    state.setValue("e");
    main->runUntilIdle();
    EXPECT_EQ(log->back(), "finally d") << "dropping the subscription cancels the running block and stops collecting";
}

}  // namespace
}  // namespace orv::platform::concurrent
