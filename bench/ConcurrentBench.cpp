#include <benchmark/benchmark.h>

#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace {

using namespace orv::platform::concurrent;

// One update of a state flow nobody collects: the compare-and-set loop and the new shared value.
void BM_StateFlowUpdate(benchmark::State& state) {
    MutableStateFlow<int64_t> counter(0);
    for (auto _ : state)
        counter.update([](int64_t n) { return n + 1; });
    benchmark::DoNotOptimize(counter.value());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StateFlowUpdate);

// The same with four collectors on the main dispatcher, pumped every 64 updates.
void BM_StateFlowUpdateWithCollectors(benchmark::State& state) {
    auto main = MainDispatcher::forTests();
    MutableStateFlow<int64_t> counter(0);
    int64_t seen = 0;
    std::vector<Subscription> collectors;
    for (int i = 0; i < 4; ++i)
        collectors.push_back(counter.collect(main, [&](const int64_t& v) { seen = v; }));
    int64_t n = 0;
    for (auto _ : state) {
        counter.update([](int64_t v) { return v + 1; });
        if (++n % 64 == 0)
            main->runUntilIdle();
    }
    main->runUntilIdle();
    benchmark::DoNotOptimize(seen);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StateFlowUpdateWithCollectors);

// Posting a task to the main dispatcher and running it, in batches of 1,000.
void BM_MainDispatcherPostAndRun(benchmark::State& state) {
    auto main = MainDispatcher::forTests();
    int64_t ran = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            main->post([&ran] { ++ran; });
        main->runPending();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MainDispatcherPostAndRun);

}  // namespace
