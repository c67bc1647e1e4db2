// playback/linux: whether the sound keeps playing while the machine is busy. The whole engine (the decoder thread,
// the decoder helper as the program runs it, SDL's audio device) plays a built-in NSF for 3 minutes on SDL's disk
// driver, which writes what the device plays to a file at the pace of a real device, while two threads per core
// spin. The file is then compared with the same track rendered straight from the decoders: every silent frame the
// device played that the track does not hold is a frame of inserted silence (goal: none). Beside it, the CPU and
// the wake-ups a second of the decoder thread, the device's thread and the helper, and the main thread's CPU (it
// takes the engine's reports). Silence before the first sound (the device started before the ring was filled)
// and after the last (the stop) is counted apart.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProgramProcesses.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"
#include "playback/linux/LinuxAudioEngine.hpp"
#include "testing/TempDir.hpp"

namespace {

using namespace orv::playback;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int RATE = 48000;
constexpr int CHUNK_FRAMES = 960;
constexpr auto PLAYED = 180s;

std::vector<std::uint8_t> builtInTune(const std::string& name) {
    std::ifstream in(std::string(ORV_SOURCE_DIR) + "/assets/nsf/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Two threads per core that spin until told to stop.
class BusyThreads {
  public:
    BusyThreads() {
        const unsigned count = 2 * std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                std::uint64_t spins = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    benchmark::DoNotOptimize(++spins);
            });
        }
    }
    ~BusyThreads() {
        stop_ = true;
        for (auto& thread : threads_)
            thread.join();
    }
    std::size_t count() const { return threads_.size(); }

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The threads of this process and of its helper that play, by the name the kernel knows them by.
struct Counts {
    std::int64_t decoderNs = 0, deviceNs = 0, helperNs = 0;
    std::int64_t decoderSleeps = 0, deviceSleeps = 0, helperSleeps = 0;

    static Counts now() {
        Counts counts;
        for (const auto& task : orv::bench::tasksOf(getpid())) {
            std::ifstream in(task / "comm");
            std::string name;
            std::getline(in, name);
            if (name == "orv-decoder") {
                counts.decoderNs += orv::bench::taskCpuNs(task);
                counts.decoderSleeps += orv::bench::taskSleeps(task);
            } else if (name.rfind("SDLAudioP", 0) == 0) {
                counts.deviceNs += orv::bench::taskCpuNs(task);
                counts.deviceSleeps += orv::bench::taskSleeps(task);
            }
        }
        for (pid_t helper : orv::host::childProcessesOf(getpid())) {
            for (const auto& task : orv::bench::tasksOf(helper)) {
                counts.helperNs += orv::bench::taskCpuNs(task);
                counts.helperSleeps += orv::bench::taskSleeps(task);
            }
        }
        return counts;
    }
};

std::int64_t thisThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// The frames the device played against the track: what the greedy walk along both finds.
struct Comparison {
    std::int64_t inserted = 0;  // silent frames between two sounding ones that the track does not hold
    std::int64_t gaps = 0;      // runs of them
    std::int64_t longestGap = 0;
    std::int64_t beforeFirstSound = 0;
    std::int64_t mismatched = 0;  // sounding frames unlike the track's next (none unless frames were lost)
    std::int64_t matched = 0;
};

// Walks the captured frames (interleaved float stereo) along the track's own frames: a frame equal to the track's
// next one is the sound going on; a silent one that is not is silence the device put in while the ring was empty.
Comparison compareWithTrack(const fs::path& capture, const std::vector<std::uint8_t>& file) {
    Comparison result;
    auto decoder = decoders::makeDecoderChain()->open(file, RATE);
    decoder->startTrack(0);
    std::vector<std::int16_t> track(2 * CHUNK_FRAMES);
    std::size_t next = track.size();  // the track's next frame in `track`, rendered chunk by chunk
    const auto trackFrame = [&](std::int16_t& left, std::int16_t& right) {
        if (next == track.size()) {
            decoder->render(track, static_cast<std::int32_t>(track.size()));
            next = 0;
        }
        left = track[next];
        right = track[next + 1];
    };

    std::ifstream in(capture, std::ios::binary);
    std::vector<float> block(2 * 4096);
    bool sounded = false;
    std::int64_t silentRun = 0;  // silent frames inserted since the last sounding one
    while (in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size() * sizeof(float))) ||
           in.gcount() > 0) {
        const auto frames = static_cast<std::size_t>(in.gcount()) / (2 * sizeof(float));
        for (std::size_t f = 0; f < frames; ++f) {
            const auto left = static_cast<std::int32_t>(block[2 * f] * 32768.0f);
            const auto right = static_cast<std::int32_t>(block[2 * f + 1] * 32768.0f);
            std::int16_t wantLeft = 0, wantRight = 0;
            trackFrame(wantLeft, wantRight);
            if (left == wantLeft && right == wantRight) {
                next += 2;
                if (left != 0 || right != 0) {
                    if (sounded && silentRun > 0) {
                        result.inserted += silentRun;
                        ++result.gaps;
                        result.longestGap = std::max(result.longestGap, silentRun);
                    }
                    sounded = true;
                    silentRun = 0;
                }
                ++result.matched;
            } else if (left == 0 && right == 0) {
                if (sounded)
                    ++silentRun;
                else
                    ++result.beforeFirstSound;
            } else {
                ++result.mismatched;
                next += 2;
            }
        }
    }
    return result;
}

void BM_PlaybackGapsBesideBusyThreads(benchmark::State& state) {
    const orv::testing::TempDir folder("orveltide-gaps");
    const fs::path capture = folder.path() / "capture.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    const std::vector<std::uint8_t> file = builtInTune("tidewake.nsf");

    std::mutex mutex;
    std::condition_variable posted;
    std::uint64_t posts = 0;
    auto main = std::make_shared<orv::platform::concurrent::MainDispatcher>(
        std::make_shared<orv::platform::concurrent::SystemClock>(), [&] {
            {
                const std::lock_guard lock(mutex);
                ++posts;
            }
            posted.notify_all();
        });
    // Runs the main thread's tasks until `until` or until `done` holds, sleeping while nothing is posted.
    const auto runMain = [&](std::chrono::steady_clock::time_point until, const std::function<bool()>& done) {
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::uint64_t seen = 0;
            {
                const std::lock_guard lock(mutex);
                seen = posts;
            }
            main->runPending();
            std::unique_lock lock(mutex);
            posted.wait_until(lock, until, [&] { return posts != seen; });
        }
        main->runPending();
    };

    for (auto _ : state) {
        Counts before, after;
        std::int64_t mainNs = 0;
        bool loaded = false, ended = false;
        std::string failure;
        {
            linux::LinuxAudioEngine engine(main,
                                           std::make_shared<isolated::IsolatedDecoderFactory>(ORV_DECODER_HELPER));
            engine.setReportListener([&](const player::EngineReport& report) {
                loaded = loaded || std::holds_alternative<player::reports::Loaded>(report);
                ended = ended || std::holds_alternative<player::reports::Ended>(report);
                if (const auto* failed = std::get_if<player::reports::Failed>(&report))
                    failure = failed->message;
            });
            const BusyThreads busy;
            state.counters["busy_threads"] = static_cast<double>(busy.count());
            engine.load(1, "tidewake.nsf", std::make_shared<const std::vector<std::uint8_t>>(file), 0, 0, -1, 0);
            runMain(std::chrono::steady_clock::now() + 30s, [&] { return loaded || !failure.empty(); });
            if (!loaded) {
                state.SkipWithError(("the track did not load: " + failure).c_str());
                return;
            }
            engine.setPlaying(true);
            engine.setActive(true);
            before = Counts::now();
            const std::int64_t mainBefore = thisThreadCpuNs();
            runMain(std::chrono::steady_clock::now() + PLAYED, [&] { return ended || !failure.empty(); });
            mainNs = thisThreadCpuNs() - mainBefore;
            after = Counts::now();
            engine.stop();
        }
        if (ended || !failure.empty()) {
            state.SkipWithError(("the track stopped early: " + failure).c_str());
            return;
        }

        const Comparison compared = compareWithTrack(capture, file);
        const double minutes = std::chrono::duration<double>(PLAYED).count() / 60.0;
        const double seconds = minutes * 60.0;
        const auto perMinute = [&](std::int64_t ns) { return static_cast<double>(ns) / 1e6 / minutes; };
        state.counters["silence_frames"] = static_cast<double>(compared.inserted);
        state.counters["silence_gaps"] = static_cast<double>(compared.gaps);
        state.counters["longest_gap_ms"] = static_cast<double>(compared.longestGap) * 1000.0 / RATE;
        state.counters["silence_before_first_sound_ms"] =
            static_cast<double>(compared.beforeFirstSound) * 1000.0 / RATE;
        state.counters["mismatched_frames"] = static_cast<double>(compared.mismatched);
        state.counters["played_s"] = static_cast<double>(compared.matched) / RATE;
        state.counters["decoder_cpu_ms_per_min"] = perMinute(after.decoderNs - before.decoderNs);
        state.counters["device_cpu_ms_per_min"] = perMinute(after.deviceNs - before.deviceNs);
        state.counters["helper_cpu_ms_per_min"] = perMinute(after.helperNs - before.helperNs);
        state.counters["main_cpu_ms_per_min"] = perMinute(mainNs);
        state.counters["cpu_ms_per_min"] = perMinute(after.decoderNs - before.decoderNs + after.deviceNs -
                                                     before.deviceNs + after.helperNs - before.helperNs + mainNs);
        state.counters["decoder_wakeups_per_s"] =
            static_cast<double>(after.decoderSleeps - before.decoderSleeps) / seconds;
        state.counters["device_wakeups_per_s"] =
            static_cast<double>(after.deviceSleeps - before.deviceSleeps) / seconds;
        state.counters["helper_wakeups_per_s"] =
            static_cast<double>(after.helperSleeps - before.helperSleeps) / seconds;
    }
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_AUDIODRIVER");
}
BENCHMARK(BM_PlaybackGapsBesideBusyThreads)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
