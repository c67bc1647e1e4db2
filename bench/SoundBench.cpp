// playback/linux: what the decoder pump costs over a bare game-music-emu render loop on the same file, and the
// worst time the audio device callback takes for one buffer.
#include <benchmark/benchmark.h>
#include <gme/gme.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"
#include "playback/linux/DecoderPump.hpp"
#include "playback/linux/DeviceFeed.hpp"
#include "playback/native/AudioRing.hpp"
#include "shared/music/NsfMaker.hpp"

namespace {

using namespace orv::playback;
using Clock = std::chrono::steady_clock;

constexpr int RATE = 48000;
constexpr int CHUNK_SAMPLES = 1920;
constexpr int CHUNKS = 120;  // 2.4 s of sound per measurement

std::vector<std::uint8_t> builtInTune(const std::string& name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/assets/nsf/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Out of line so that an instruction count (valgrind --tool=callgrind) finds the bare loop under its own name.
[[gnu::noinline]] void renderBare(Music_Emu* emu, std::vector<short>& chunk, int chunks) {
    for (int i = 0; i < chunks; ++i) {
        gme_play(emu, CHUNK_SAMPLES, chunk.data());
    }
}

// Bare libgme and the pump render the same file, 120 chunks each per iteration; the pump's chunks go through the
// ring (emptied by a flush, so the device side costs nothing here) with its position reports and scheduling.
// The one-tone NSF costs libgme almost nothing, so it shows the pump's fixed cost per chunk at its largest; the
// built-in tunes are what a listener plays.
void BM_PumpOverBareGme(benchmark::State& state, std::vector<std::uint8_t> nsf, const char* name) {
    Music_Emu* emu = nullptr;
    gme_open_data(nsf.data(), static_cast<long>(nsf.size()), &emu, RATE);
    gme_set_autoload_playback_limit(emu, 0);
    gme_start_track(emu, 0);
    std::vector<short> chunk(CHUNK_SAMPLES);

    auto thread = orv::platform::concurrent::MainDispatcher::forTests();
    auto ring = native::zv_ring_create(12000);
    long reports = 0;
    linux::DecoderPump pump(
        std::make_shared<decoders::GmeDecoderFactory>(), ring.get(), [&reports](player::EngineReport) { ++reports; },
        thread, RATE);
    pump.load(1, name, std::make_shared<const std::vector<std::uint8_t>>(nsf), 0, 0, -1, 0);
    thread->runUntilIdle();
    // The pump filled its ring on loading; bare libgme renders those chunks too, so both then render the same
    // stretch of the song (a tune costs more in one bar than in another).
    for (std::int64_t frames = 0; frames < native::zv_ring_written(ring.get()); frames += CHUNK_SAMPLES / 2) {
        gme_play(emu, CHUNK_SAMPLES, chunk.data());
    }

    Clock::duration bare{}, pumped{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        renderBare(emu, chunk, CHUNKS);
        const auto t1 = Clock::now();
        const std::int64_t target = native::zv_ring_written(ring.get()) + CHUNKS * CHUNK_SAMPLES / 2;
        while (native::zv_ring_written(ring.get()) < target) {
            native::zv_ring_flush(ring.get());
            thread->advanceTimeBy(linux::DecoderPump::WAIT_MS);
        }
        const auto t2 = Clock::now();
        bare += t1 - t0;
        pumped += t2 - t1;
        benchmark::DoNotOptimize(chunk.data());
    }
    gme_delete(emu);
    state.counters["bare_ms_per_s_of_sound"] =
        std::chrono::duration<double, std::milli>(bare).count() / (state.iterations() * CHUNKS * 0.02);
    state.counters["pump_ms_per_s_of_sound"] =
        std::chrono::duration<double, std::milli>(pumped).count() / (state.iterations() * CHUNKS * 0.02);
    state.counters["ratio"] =
        std::chrono::duration<double>(pumped).count() / std::chrono::duration<double>(bare).count();
}
BENCHMARK_CAPTURE(BM_PumpOverBareGme, oneToneNsf, orv::shared::music::makeNsf({.frequencyHz = 440}), "tone.nsf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PumpOverBareGme, tidewakeNsf, builtInTune("tidewake.nsf"), "tidewake.nsf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PumpOverBareGme, copperOrchardVgm, builtInTune("copper-orchard.vgm"), "copper-orchard.vgm")
    ->Unit(benchmark::kMillisecond);

// The pump over the decoders in their helper process against the pump over the same decoders in this process,
// on the same file: what the socket round trip per 20 ms chunk costs. Both rings are emptied by a flush.
struct PumpRun {
    std::shared_ptr<orv::platform::concurrent::MainDispatcher> thread =
        orv::platform::concurrent::MainDispatcher::forTests();
    std::unique_ptr<native::AudioRing> ring = native::zv_ring_create(12000);
    linux::DecoderPump pump;

    PumpRun(std::shared_ptr<api::AudioDecoderFactory> factory, const std::vector<std::uint8_t>& file, const char* name)
        : pump(
              std::move(factory), ring.get(), [](player::EngineReport) {}, thread, RATE) {
        pump.load(1, name, std::make_shared<const std::vector<std::uint8_t>>(file), 0, 0, -1, 0);
        thread->runUntilIdle();
    }

    Clock::duration renderChunks(int chunks) {
        const auto start = Clock::now();
        const std::int64_t target = native::zv_ring_written(ring.get()) + chunks * CHUNK_SAMPLES / 2;
        while (native::zv_ring_written(ring.get()) < target) {
            native::zv_ring_flush(ring.get());
            thread->advanceTimeBy(linux::DecoderPump::WAIT_MS);
        }
        return Clock::now() - start;
    }

    // The same, with `pause` (not counted) before each step of the pump, as the device's pace leaves it.
    Clock::duration renderChunksPaced(int chunks, Clock::duration pause) {
        Clock::duration spent{};
        const std::int64_t target = native::zv_ring_written(ring.get()) + chunks * CHUNK_SAMPLES / 2;
        while (native::zv_ring_written(ring.get()) < target) {
            std::this_thread::sleep_for(pause);
            const auto start = Clock::now();
            native::zv_ring_flush(ring.get());
            thread->advanceTimeBy(linux::DecoderPump::WAIT_MS);
            spent += Clock::now() - start;
        }
        return spent;
    }
};

// Both pumps render the same file; with a `pause` (not counted) before each of their steps.
void comparePumps(benchmark::State& state, const std::vector<std::uint8_t>& file, const char* name,
                  Clock::duration pause) {
    PumpRun here(decoders::makeDecoderChain(), file, name);
    PumpRun there(std::make_shared<isolated::IsolatedDecoderFactory>(ORV_DECODER_HELPER), file, name);
    Clock::duration inProcess{}, isolatedTime{};
    for (auto _ : state) {
        inProcess += pause.count() == 0 ? here.renderChunks(CHUNKS) : here.renderChunksPaced(CHUNKS, pause);
        isolatedTime += pause.count() == 0 ? there.renderChunks(CHUNKS) : there.renderChunksPaced(CHUNKS, pause);
    }
    state.counters["in_process_ms_per_s_of_sound"] =
        std::chrono::duration<double, std::milli>(inProcess).count() / (state.iterations() * CHUNKS * 0.02);
    state.counters["isolated_ms_per_s_of_sound"] =
        std::chrono::duration<double, std::milli>(isolatedTime).count() / (state.iterations() * CHUNKS * 0.02);
    state.counters["ratio"] =
        std::chrono::duration<double>(isolatedTime).count() / std::chrono::duration<double>(inProcess).count();
}

void BM_PumpIsolatedOverInProcess(benchmark::State& state, std::vector<std::uint8_t> file, const char* name) {
    comparePumps(state, file, name, {});
}
BENCHMARK_CAPTURE(BM_PumpIsolatedOverInProcess, oneToneNsf, orv::shared::music::makeNsf({.frequencyHz = 440}),
                  "tone.nsf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PumpIsolatedOverInProcess, tidewakeNsf, builtInTune("tidewake.nsf"), "tidewake.nsf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PumpIsolatedOverInProcess, copperOrchardVgm, builtInTune("copper-orchard.vgm"),
                  "copper-orchard.vgm")
    ->Unit(benchmark::kMillisecond);

// The same at the pace of playback: the pump thread's time for a full ring (12 chunks) every 5 ms, which leaves the
// helper time to render ahead as it does while a track plays (where a chunk is asked for every 20 ms).
void BM_PumpIsolatedOverInProcessPaced(benchmark::State& state, std::vector<std::uint8_t> file, const char* name) {
    using namespace std::chrono_literals;
    comparePumps(state, file, name, 5ms);
}
BENCHMARK_CAPTURE(BM_PumpIsolatedOverInProcessPaced, oneToneNsf, orv::shared::music::makeNsf({.frequencyHz = 440}),
                  "tone.nsf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PumpIsolatedOverInProcessPaced, tidewakeNsf, builtInTune("tidewake.nsf"), "tidewake.nsf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PumpIsolatedOverInProcessPaced, copperOrchardVgm, builtInTune("copper-orchard.vgm"),
                  "copper-orchard.vgm")
    ->Unit(benchmark::kMillisecond);

// One 1024-frame buffer of the device callback from a full ring, as SDL asks for it at 48,000 Hz.
void BM_DeviceCallbackPerBuffer(benchmark::State& state) {
    constexpr int FRAMES = 1024;
    auto ring = native::zv_ring_create(12000);
    native::zv_ring_set_playing(ring.get(), 1);
    linux::DeviceFeed feed(ring.get(), FRAMES);
    std::vector<std::int16_t> source(2 * 11000, 1234);
    std::vector<float> out(2 * FRAMES);
    double worstUs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        native::zv_ring_write(ring.get(), source.data(), native::zv_ring_space(ring.get()));
        state.ResumeTiming();
        const auto t0 = Clock::now();
        feed.fill(out.data(), FRAMES);
        worstUs = std::max(worstUs, std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["worst_us"] = worstUs;
    state.counters["budget_us"] = 1e6 * FRAMES / RATE;
}
BENCHMARK(BM_DeviceCallbackPerBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace
