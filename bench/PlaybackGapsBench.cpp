// playback/linux: gaps in the sound on a busy machine. The real engine (LinuxAudioEngine on SDL's dummy driver, which
// takes its blocks at a real device's pace) plays a VGZ that runs the YM2612 through its decoder helper for 3 minutes
// while two busy threads per core spin beside it. Counted are the frames of silence the device was given while
// playing because nothing waited in the ring (from a second after the track was loaded; goal 0), and
// the CPU of the engine's threads and its helper per minute of playback (the busy threads left out).
#include <benchmark/benchmark.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "bench/ProgramProcesses.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"
#include "playback/linux/LinuxAudioEngine.hpp"
#include "shared/music/VgmMaker.hpp"

namespace {

using namespace orv;
using namespace std::chrono_literals;

constexpr auto SPAN = 180s;

void BM_PlaybackGapsBesideBusyThreads(benchmark::State& state) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    const auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
        shared::music::makeVgz({.fmChip = shared::music::VgmFmChip::YM2612}, shared::music::ym2612NoteStream()));
    const auto main = std::make_shared<platform::concurrent::ThreadPool>("Bench main", "bench-main", 1);
    auto waiting = std::make_shared<std::atomic<int>>(0);
    auto factory = std::make_shared<playback::isolated::IsolatedDecoderFactory>(
        ORV_DECODER_HELPER, playback::linux::DecoderPump::newerCommandWaiting(waiting));
    for (auto _ : state) {
        std::atomic<int> stopped{0};
        std::atomic<bool> loaded{false};
        std::atomic<bool> spin{true};
        std::mutex tidsMutex;
        std::vector<pid_t> busyTids;
        std::vector<std::thread> busy;
        for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i) {
            busy.emplace_back([&] {
                {
                    const std::lock_guard lock(tidsMutex);
                    busyTids.push_back(static_cast<pid_t>(::syscall(SYS_gettid)));
                }
                std::uint64_t x = 0;
                while (spin.load(std::memory_order_relaxed))
                    benchmark::DoNotOptimize(++x);
            });
        }
        {
            playback::linux::LinuxAudioEngine engine(main, factory, waiting);
            engine.setReportListener([&](const playback::player::EngineReport& report) {
                if (std::holds_alternative<playback::player::reports::Loaded>(report))
                    loaded = true;
                if (std::holds_alternative<playback::player::reports::Failed>(report) ||
                    std::holds_alternative<playback::player::reports::Ended>(report))
                    ++stopped;
            });
            engine.load(1, "gaps", bytes, 0, 0, -1, 0);
            engine.setActive(true);
            engine.setPlaying(true);
            // Counted from a second after the track was loaded (the helper's start on a busy machine takes a while).
            for (int i = 0; i < 600 && !loaded; ++i)
                std::this_thread::sleep_for(100ms);
            std::this_thread::sleep_for(1s);
            const std::int64_t silenceBefore = engine.silentFramesWhilePlaying();
            std::vector<pid_t> except;
            {
                const std::lock_guard lock(tidsMutex);
                except = busyTids;
            }
            const std::int64_t cpuBefore = bench::withChildrenCpuNs(::getpid(), except);
            std::this_thread::sleep_for(SPAN);
            const std::int64_t cpu = bench::withChildrenCpuNs(::getpid(), except) - cpuBefore;
            state.counters["silent_frames"] = static_cast<double>(engine.silentFramesWhilePlaying() - silenceBefore);
            state.counters["cpu_ms_per_min"] = static_cast<double>(cpu) / 1e6 * 60.0 / SPAN.count();
            state.counters["stopped"] = stopped.load();
        }
        spin = false;
        for (std::thread& thread : busy)
            thread.join();
    }
}
BENCHMARK(BM_PlaybackGapsBesideBusyThreads)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
