// The GSF player: render speed in multiples of real time, and a seek to 5:00 from the start (all emulated) and
// from the saved states of a song already played past it.
#include <benchmark/benchmark.h>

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

// The song has played to 5:30 once; from its start again, the seek restores the nearest saved state at or
// before 5:00 and emulates the rest. The counters: the sound replayed, and the saved states (their number and
// what they take, deflated).
void BM_GsfSeekToFiveMinutesFromSnapshot(benchmark::State& state) {
    GsfPlayerPtr player = openTone();
    gsf_seek(player.get(), FIVE_MINUTES_MS + 30000);
    std::int64_t replayedFrames = 0;
    for (auto _ : state) {
        gsf_restart(player.get());
        gsf_seek(player.get(), FIVE_MINUTES_MS);
        replayedFrames = FIVE_MINUTES_MS * RATE / 1000 - gsf_seek_origin(player.get());
    }
    state.counters["replayed_s"] = static_cast<double>(replayedFrames) / RATE;
    state.counters["states_MiB"] = static_cast<double>(gsf_snapshot_bytes(player.get())) / (1024 * 1024);
    state.counters["states"] = static_cast<double>(gsf_snapshot_positions(player.get()).size());
}
BENCHMARK(BM_GsfSeekToFiveMinutesFromSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
