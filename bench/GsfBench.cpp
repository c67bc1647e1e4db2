// The GSF player: render speed in multiples of real time, and a seek to 5:00 from the start (all emulated) and
// from the saved states of a song already played past it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "playback/native/GsfPlayer.hpp"
#include "playback/native/GsfPlayerProbes.hpp"
#include "shared/music/GsfMaker.hpp"

namespace {

using namespace orv::playback::native;

constexpr std::int32_t RATE = 48000;
constexpr std::int32_t CHUNK_FRAMES = 960;
constexpr int CHUNKS = 500;  // 10 s of sound per iteration
constexpr std::int64_t FIVE_MINUTES_MS = 300000;

GsfPlayerPtr openTone() {
    const std::vector<std::uint8_t> song = orv::shared::music::makeGsf({.frequencyHz = 440});
    return gsf_open(song.data(), song.size(), RATE, nullptr, 0);
}

void BM_GsfRender(benchmark::State& state) {
    GsfPlayerPtr player = openTone();
    std::vector<std::int16_t> chunk(CHUNK_FRAMES * 2);
    for (auto _ : state) {
        for (int i = 0; i < CHUNKS; ++i) {
            gsf_render(player.get(), chunk.data(), CHUNK_FRAMES);
        }
        benchmark::DoNotOptimize(chunk.data());
    }
    const double soundSeconds = static_cast<double>(state.iterations()) * CHUNKS * CHUNK_FRAMES / RATE;
    state.counters["times_real_time"] = benchmark::Counter(soundSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GsfRender)->Unit(benchmark::kMillisecond)->UseRealTime();

// A fresh player each time (opened outside the measure): 300 s emulated, saved states taken on the way.
void BM_GsfSeekToFiveMinutesFromStart(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        GsfPlayerPtr player = openTone();
        state.ResumeTiming();
        gsf_seek(player.get(), FIVE_MINUTES_MS);
        benchmark::DoNotOptimize(gsf_position_ms(player.get()));
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GsfSeekToFiveMinutesFromStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// Seeks `player` to `ms` from its start again, once per iteration; counts the sound each seek replayed.
void seekFromTheStartAgain(benchmark::State& state, GsfPlayer* player, std::int64_t ms) {
    std::int64_t replayedFrames = 0;
    for (auto _ : state) {
        gsf_restart(player);
        gsf_seek(player, ms);
        replayedFrames = ms * RATE / 1000 - gsf_seek_origin(player);
    }
    state.counters["replayed_s"] = static_cast<double>(replayedFrames) / RATE;
}

// The song has played to 5:30 once; from its start again, the seek restores the nearest saved state at or
// before 5:00 and emulates the rest. The counters: the sound replayed, and the saved states (their number and
// what they take, packed).

void BM_GsfSeekToFiveMinutesFromSnapshot(benchmark::State& state) {
    GsfPlayerPtr player = openTone();
    gsf_seek(player.get(), FIVE_MINUTES_MS + 30000);
    seekFromTheStartAgain(state, player.get(), FIVE_MINUTES_MS);
    state.counters["states_MiB"] = static_cast<double>(gsf_snapshot_bytes(player.get())) / (1024 * 1024);
    state.counters["states"] = static_cast<double>(gsf_snapshot_positions(player.get()).size());
}
BENCHMARK(BM_GsfSeekToFiveMinutesFromSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

// The worst seek into what was played: to the last millisecond before the first saved state after 5:00, so that
// the seek replays nearly a whole interval from the state before it.
void BM_GsfSeekJustBeforeASnapshot(benchmark::State& state) {
    GsfPlayerPtr player = openTone();
    gsf_seek(player.get(), FIVE_MINUTES_MS + 30000);
    const std::vector<std::int64_t> positions = gsf_snapshot_positions(player.get());
    const auto next = std::find_if(positions.begin(), positions.end(),
                                   [](std::int64_t p) { return p > FIVE_MINUTES_MS * RATE / 1000; });
    if (next == positions.end()) {
        state.SkipWithError("no saved state after 5:00");
        return;
    }
    // To the last whole millisecond whose frame lies before the state.
    seekFromTheStartAgain(state, player.get(), (*next - 1) * 1000 / RATE);
}
BENCHMARK(BM_GsfSeekJustBeforeASnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the saved states of a 10-minute song take, packed, once it has played to its end.
void BM_GsfSnapshotsOfTenMinutes(benchmark::State& state) {
    std::size_t bytes = 0;
    std::size_t count = 0;
    for (auto _ : state) {
        GsfPlayerPtr player = openTone();
        gsf_seek(player.get(), 2 * FIVE_MINUTES_MS);
        bytes = gsf_snapshot_bytes(player.get());
        count = gsf_snapshot_positions(player.get()).size();
    }
    state.counters["states_MiB"] = static_cast<double>(bytes) / (1024 * 1024);
    state.counters["states"] = static_cast<double>(count);
}
BENCHMARK(BM_GsfSnapshotsOfTenMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
