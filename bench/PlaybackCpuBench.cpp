// host: what playing costs the built program, measured from outside, against a bare game-music-emu player of the
// same file. The program runs as its own process on an Xvfb of the benchmark's own (1280x800) with SDL's dummy audio
// and a home holding the built-in tunes (the catalog built, the welcome done, a kept queue of one track). It is
// left idle for 20 s, then plays over its MPRIS interface for 20 s with the window shown (the games list and the
// mini player) and 20 s with the window unmapped (hidden), once for each of an NSF and a VGM (built-in tunes), a
// VGZ that plays the YM2612 and a GSF (imported). CPU is the time on the processor of every thread of the program
// and of its decoder helper (/proc/<pid>/task/*/schedstat). The bare player (game-music-emu, or for the GSF our
// GSF player on mGBA) renders the same track in 20 ms chunks at the sound's own pace into a null sink, on a
// thread of this process (its thread CPU time), during each of those 20 s spans, so that both see the same load.
// Run it on a session bus (dbus-run-session), as the program is. Counters are CPU ms per minute of playback and
// each file's ratios to the bare player beside it; ratio_hidden and ratio_shown are the largest of the files'. The
// main thread's share is counted apart (it alone does more when the window is shown), and beside it what a bare SDL
// window costs that does nothing but show the moving bar the program's way (bench/BareWindowMain.cpp), on the same
// Xvfb, beside the first file's bare player: the part of the shown cost that any window pays for it. Not
// measured: a real sound server (the dummy driver has a thread of its own that feeds nothing) and a window manager's
// minimise (unmapping is what SDL reports as hidden).
#include <benchmark/benchmark.h>

#include <sdbus-c++/sdbus-c++.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/LaunchHome.hpp"
#include "bench/ProgramProcesses.hpp"
#include "host/entry/OrveltideLinux.hpp"
#include "platform/hash/Sha256.hpp"
#include "playback/native/GsfPlayer.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/VgmMaker.hpp"
#include "testing/RunProgram.hpp"
#include "testing/XvfbServer.hpp"

// After the program's headers: game-music-emu's defines a macro named `check`, Xlib's `AnyKey`.
#include <X11/Xlib.h>
#include <gme/gme.h>

extern char** environ;

namespace {

using namespace orv;
using orv::bench::threadsCpuNs;
using orv::host::childProcessesOf;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto SPAN = 20s;
constexpr auto SETTLE = 5s;
constexpr const char* BUS_NAME = "org.mpris.MediaPlayer2.orveltide";
constexpr const char* OBJECT_PATH = "/org/mpris/MediaPlayer2";
constexpr const char* PLAYER = "org.mpris.MediaPlayer2.Player";

std::vector<std::uint8_t> builtInTune(const std::string& name) {
    std::ifstream in(fs::path(ORV_BENCH_BUNDLE) / "nsf" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The catalog id of a built-in tune's first track: the file's SHA-256, its first 16 hex digits, and the song.
std::string trackIdOf(const std::vector<std::uint8_t>& bytes) {
    return platform::hash::Sha256::hex(bytes).substr(0, 16) + ":0";
}

// A VGZ that plays a note on the YM2612 for a second in every 1.5 s, on and on.
std::vector<std::uint8_t> ym2612Vgz() {
    return shared::music::makeVgz({.fmChip = shared::music::VgmFmChip::YM2612, .title = "FM note"},
                                  shared::music::ym2612NoteStream());
}

std::vector<std::uint8_t> gsfTone() {
    return shared::music::makeGsf({.frequencyHz = 660.0, .tags = {.title = "GBA tone", .length = "3:00"}});
}

// A home whose catalog holds the built-in tunes and the imported `ym2612.vgz` and `tone.gsf`, and whose welcome
// was shown.
class TunesHome : public bench::LaunchHome {
  public:
    TunesHome() : LaunchHome(0) {
        for (const auto& [name, bytes] : {std::pair{"ym2612.vgz", ym2612Vgz()}, std::pair{"tone.gsf", gsfTone()}}) {
            std::ofstream(path() / "imported-music" / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        warm();
    }
    // The queue the next launch starts with: this one track.
    void keepQueue(const std::string& trackId) const {
        std::ofstream(path() / "playback-queue.txt") << "Orveltide queue 1\n0\n" << trackId << "\n";
    }
};

double msPerMinute(std::int64_t ns, std::chrono::seconds span) {
    return static_cast<double>(ns) / 1e6 * 60.0 / static_cast<double>(span.count());
}

// CPU ms per minute of a program over the next `span`: all of it (its threads and its helper) and its main thread.
struct ProgramCpu {
    double all = 0;
    double main = 0;
};

ProgramCpu programCpuMsPerMinute(pid_t pid, std::chrono::seconds span) {
    const fs::path mainThread = fs::path("/proc") / std::to_string(pid) / "task" / std::to_string(pid);
    const std::int64_t allBefore = bench::withChildrenCpuNs(pid);
    const std::int64_t mainBefore = bench::taskCpuNs(mainThread);
    std::this_thread::sleep_for(span);
    return {.all = msPerMinute(bench::withChildrenCpuNs(pid) - allBefore, span),
            .main = msPerMinute(bench::taskCpuNs(mainThread) - mainBefore, span)};
}

// The bare player: the track rendered in 20 ms chunks at real time into nothing (game-music-emu, or for a GSF our
// GSF player); CPU ms per minute of its thread.
double bareCpuMsPerMinute(const std::vector<std::uint8_t>& file, bool gsf, std::chrono::seconds span) {
    double result = -1;
    Music_Emu* emu = nullptr;
    playback::native::GsfPlayerPtr gsfPlayer;
    if (gsf) {
        gsfPlayer = playback::native::gsf_open(file.data(), file.size(), 48000, nullptr, 0);
        if (gsfPlayer == nullptr)
            return result;
    } else {
        if (gme_open_data(file.data(), static_cast<long>(file.size()), &emu, 48000) != nullptr || emu == nullptr)
            return result;
        gme_start_track(emu, 0);
    }
    std::vector<short> chunk(960 * 2);
    timespec start{}, end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    auto due = std::chrono::steady_clock::now();
    const auto until = due + span;
    while (due < until) {
        if (gsf)
            playback::native::gsf_render(gsfPlayer.get(), chunk.data(), 960);
        else
            gme_play(emu, static_cast<int>(chunk.size()), chunk.data());
        benchmark::DoNotOptimize(chunk.data());
        due += 20ms;
        std::this_thread::sleep_until(due);
    }
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    gme_delete(emu);
    return msPerMinute((end.tv_sec - start.tv_sec) * 1'000'000'000 + (end.tv_nsec - start.tv_nsec), span);
}

struct Costs {
    ProgramCpu program;
    double bare = 0;
};

// The program's CPU and the bare player's over the same `span`, side by side, so both see the machine as it is
// then (on a shared machine the load moves the cost of every wake-up, and so both figures, by up to 2x).
Costs costsBesideTheBarePlayer(pid_t pid, const std::vector<std::uint8_t>& file, bool gsf, std::chrono::seconds span) {
    Costs costs;
    std::thread bare([&] { costs.bare = bareCpuMsPerMinute(file, gsf, span); });
    costs.program = programCpuMsPerMinute(pid, span);
    bare.join();
    return costs;
}

pid_t launch(const char* program) {
    const char* argv[] = {program, nullptr};
    pid_t pid = 0;
    const int failed =
        orv::testing::spawnWithNoSignalBlocked(pid, program, nullptr, const_cast<char* const*>(argv), environ);
    return failed == 0 ? pid : -1;
}

void endProgram(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

bool nameOwned(sdbus::IConnection& connection) {
    auto proxy = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
    bool owned = false;
    proxy->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(std::string(BUS_NAME))
        .storeResultsTo(owned);
    return owned;
}

// Starts playing over the media interface; true once the program says it plays.
bool play(sdbus::IConnection& connection) {
    auto player = sdbus::createProxy(connection, BUS_NAME, OBJECT_PATH);
    player->callMethod("Play").onInterface(PLAYER);
    for (int i = 0; i < 100; ++i) {
        const std::string status = player->getProperty("PlaybackStatus").onInterface(PLAYER).get<std::string>();
        if (status == "Playing")
            return true;
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// Unmaps the program's window (titled "Orveltide"); SDL reports it hidden.
bool hideWindow(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (x == nullptr)
        return false;
    std::vector<Window> open{DefaultRootWindow(x)};
    std::optional<Window> found;
    while (!open.empty() && !found) {
        const Window w = open.back();
        open.pop_back();
        char* name = nullptr;
        if (XFetchName(x, w, &name) != 0 && name != nullptr) {
            if (std::strcmp(name, "Orveltide") == 0)
                found = w;
            XFree(name);
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, w, &root, &parent, &children, &count) != 0) {
            open.insert(open.end(), children, children + count);
            if (children != nullptr)
                XFree(children);
        }
    }
    if (found)
        XUnmapWindow(x, *found);
    XSync(x, False);
    XCloseDisplay(x);
    return found.has_value();
}

struct Tune {
    const char* name;
    std::vector<std::uint8_t> file;
    bool gsf = false;
};

void BM_PlaybackCpuAgainstBarePlayer(benchmark::State& state) {
    orv::testing::XvfbServer xvfb("1280x800x24");
    if (!xvfb.display()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    ::setenv("DISPLAY", xvfb.display()->c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("LANGUAGE", "en", 1);
    ::setenv("ORVELTIDE_ASSETS", ORV_BENCH_BUNDLE, 1);
    const TunesHome home;
    ::setenv("ORVELTIDE_HOME", home.path().c_str(), 1);
    auto connection = sdbus::createSessionBusConnection();

    double ratioHidden = 0, ratioShown = 0, shownVsHidden = 0, idle = -1;
    for (auto _ : state) {
        const std::vector<Tune> tunes = {{"nsf", builtInTune("tidewake.nsf")},
                                         {"vgm", builtInTune("copper-orchard.vgm")},
                                         {"vgz_ym2612", ym2612Vgz()},
                                         {"gsf", gsfTone(), true}};
        for (const Tune& tune : tunes) {
            const auto& file = tune.file;
            home.keepQueue(trackIdOf(file));
            const pid_t pid = launch(ORV_PROGRAM);
            if (pid <= 0) {
                state.SkipWithError("the program could not be started");
                return;
            }
            bool named = false;
            for (int i = 0; i < 600 && !(named = nameOwned(*connection)); ++i)
                std::this_thread::sleep_for(50ms);
            std::this_thread::sleep_for(SETTLE);
            if (!named) {
                endProgram(pid);
                state.SkipWithError("the program never took its bus name");
                return;
            }
            if (idle < 0)
                idle = programCpuMsPerMinute(pid, SPAN).all;
            if (!play(*connection)) {
                endProgram(pid);
                state.SkipWithError("the program did not start playing");
                return;
            }
            std::this_thread::sleep_for(2s);
            const Costs shown = costsBesideTheBarePlayer(pid, file, tune.gsf, SPAN);
            if (!hideWindow(*xvfb.display())) {
                endProgram(pid);
                state.SkipWithError("the program's window was not found");
                return;
            }
            std::this_thread::sleep_for(2s);
            const Costs hidden = costsBesideTheBarePlayer(pid, file, tune.gsf, SPAN);
            endProgram(pid);
            const std::string name = tune.name;
            state.counters[name + "_shown_ms_per_min"] = shown.program.all;
            state.counters[name + "_hidden_ms_per_min"] = hidden.program.all;
            state.counters[name + "_main_thread_shown_ms_per_min"] = shown.program.main;
            state.counters[name + "_main_thread_hidden_ms_per_min"] = hidden.program.main;
            state.counters[name + "_bare_beside_shown_ms_per_min"] = shown.bare;
            state.counters[name + "_bare_beside_hidden_ms_per_min"] = hidden.bare;
            if (shown.bare > 0 && hidden.bare > 0) {
                state.counters[name + "_ratio_shown"] = shown.program.all / shown.bare;
                state.counters[name + "_ratio_hidden"] = hidden.program.all / hidden.bare;
                ratioShown = std::max(ratioShown, shown.program.all / shown.bare);
                ratioHidden = std::max(ratioHidden, hidden.program.all / hidden.bare);
            }
            if (hidden.program.all > 0) {
                state.counters[name + "_shown_vs_hidden"] = shown.program.all / hidden.program.all;
                shownVsHidden = std::max(shownVsHidden, shown.program.all / hidden.program.all);
            }
        }
        // The bare window beside the first tune's bare player: what showing the moving bar costs any SDL window.
        const pid_t bareWindow = launch(ORV_BENCH_WINDOW);
        std::this_thread::sleep_for(SETTLE);
        int status = 0;
        if (bareWindow <= 0 || waitpid(bareWindow, &status, WNOHANG) != 0) {
            state.SkipWithError("the bare window did not open");
            return;
        }
        state.counters["bare_window_ms_per_min"] =
            costsBesideTheBarePlayer(bareWindow, tunes.front().file, false, SPAN).program.main;
        endProgram(bareWindow);
    }
    state.counters["ratio_hidden"] = ratioHidden;
    state.counters["ratio_shown"] = ratioShown;
    state.counters["shown_vs_hidden"] = shownVsHidden;
    state.counters["idle_cpu_ms_per_min"] = idle;
}
BENCHMARK(BM_PlaybackCpuAgainstBarePlayer)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
