// The MSX machine: 60 s of a PSG+SCC song on our machine and on game-music-emu's (their ratio is the figure), the
// same for a busy driver, and a seek to 5:00 through the native KSS player from the start (all emulated) and from a
// saved state.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "machines/fixtures/KssPrograms.hpp"
#include "machines/msx/GmeKssMachine.hpp"
#include "machines/msx/KssMachineChoice.hpp"
#include "machines/msx/MsxMusicMachine.hpp"
#include "playback/native/KssPlayer.hpp"

namespace {

using namespace orv::machines;
using namespace orv::machines::driver;
using namespace orv::machines::msx;
using namespace orv::playback::native;

constexpr std::int32_t RATE = 48000;
constexpr std::int32_t CHUNK = 1024;
constexpr int SECONDS = 60;
constexpr std::int64_t FIVE_MINUTES_MS = 300000;

std::vector<std::uint8_t> song() {
    return programs::kssFile(
        programs::melody(programs::Voice::PSG_AND_SCC, {261.63, 293.66, 329.63, 349.23, 392.0, 440.0, 493.88}, 15));
}

double renderSeconds(MusicMachine& machine) {
    std::vector<std::int16_t> mono(CHUNK);
    machine.reset(0);
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t done = 0; done < std::int64_t{SECONDS} * RATE; done += CHUNK) {
        machine.calculate(mono);
    }
    benchmark::DoNotOptimize(mono.data());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Our machine's time for 60 s of `file`'s sound, and its ratio to game-music-emu's for the same song.
void measureOursAgainstGme(benchmark::State& state, const std::vector<std::uint8_t>& file) {
    std::unique_ptr<MusicMachine> ours = MsxMusicMachine::opener(file, RATE);
    std::unique_ptr<MusicMachine> gme = GmeKssMachine::open(file, RATE);
    double oursSeconds = 0;
    double gmeSeconds = 0;
    for (auto _ : state) {
        oursSeconds += renderSeconds(*ours);
        state.PauseTiming();
        gmeSeconds += renderSeconds(*gme);
        state.ResumeTiming();
    }
    state.counters["ratio_to_gme"] = oursSeconds / gmeSeconds;
    state.counters["times_real_time"] = SECONDS * static_cast<double>(state.iterations()) / oursSeconds;
}

void BM_KssRenderOursAgainstGme(benchmark::State& state) {
    measureOursAgainstGme(state, song());
}
BENCHMARK(BM_KssRenderOursAgainstGme)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same for a driver that keeps the CPU and every PSG and SCC generator busy (noise, the envelope, waves and
// periods rewritten every frame): the Z80's share and the chips' event paths, which the song above barely uses.
void BM_KssBusyDriverOursAgainstGme(benchmark::State& state) {
    measureOursAgainstGme(state, programs::kssFile(programs::busyDriver()));
}
BENCHMARK(BM_KssBusyDriverOursAgainstGme)->Unit(benchmark::kMillisecond)->UseRealTime();

KssPlayerPtr openSong(const std::vector<std::uint8_t>& file) {
    KssPlayerPtr player = kss_open_on(openKssMachine, file.data(), file.size(), RATE, nullptr, 0);
    kss_start(player.get(), 0);
    return player;
}

// A fresh player each time (opened outside the measure): 300 s emulated, saved states taken on the way.
void BM_KssSeekToFiveMinutesFromStart(benchmark::State& state) {
    const std::vector<std::uint8_t> file = song();
    for (auto _ : state) {
        state.PauseTiming();
        KssPlayerPtr player = openSong(file);
        state.ResumeTiming();
        kss_seek(player.get(), FIVE_MINUTES_MS);
        benchmark::DoNotOptimize(kss_position_ms(player.get()));
        state.PauseTiming();
        player.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KssSeekToFiveMinutesFromStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// The song has played to 5:30 once; from its start again, the seek restores the nearest saved state at or
// before 5:00 and emulates the rest.
void BM_KssSeekToFiveMinutesFromSnapshot(benchmark::State& state) {
    const std::vector<std::uint8_t> file = song();
    KssPlayerPtr player = openSong(file);
    kss_seek(player.get(), FIVE_MINUTES_MS + 30000);
    for (auto _ : state) {
        state.PauseTiming();
        kss_seek(player.get(), 0);
        state.ResumeTiming();
        kss_seek(player.get(), FIVE_MINUTES_MS);
        benchmark::DoNotOptimize(kss_position_ms(player.get()));
    }
    player.reset();
}
BENCHMARK(BM_KssSeekToFiveMinutesFromSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
