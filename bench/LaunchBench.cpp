// host: a launch of the program in this process on a warm home (2,000 imported files in the catalog, the welcome
// done): from the call of the host to its first presented frame, and to the first frame that shows the home's
// tabs. The window is real, on an Xvfb of the benchmark's own; run it on a session bus (dbus-run-session), as the
// program is. What comes before the host (the process, its libraries) is not in the figures.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "bench/LaunchHome.hpp"
#include "host/DesktopHost.hpp"
#include "host/tests/WindowDriver.hpp"
#include "testing/XvfbServer.hpp"
#include "ui/window/Window.hpp"

namespace {

using namespace orv;
using Clock = std::chrono::steady_clock;

constexpr int IMPORTED = 2'000;

// `untilHome`: the time to the first frame showing the home's tabs; else to the first presented frame.
void launch(benchmark::State& state, bool untilHome) {
    orv::testing::XvfbServer xvfb("1920x1080x24");
    if (!xvfb.display()) {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    ::setenv("DISPLAY", xvfb.display()->c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("LANGUAGE", "en", 1);
    host::blockQuitSignals();
    bench::LaunchHome home(IMPORTED);
    home.warm();
    for (auto _ : state) {
        std::optional<Clock::duration> took;
        const auto start = Clock::now();
        host::runDesktopHost({.bundle = ORV_BENCH_BUNDLE,
                              .environment = home.environment(),
                              .afterFrame =
                                  [&](ui::window::Window& window, host::entry::OrveltideLinux&) {
                                      if (untilHome && !host::testing::shows(window, "Favorites"))
                                          return Clock::now() - start < std::chrono::seconds(30);
                                      took = Clock::now() - start;
                                      return false;
                                  },
                              .endProcessAtQuit = false});
        if (!took) {
            state.SkipWithError("no frame came");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(*took).count());
    }
    state.counters["files"] = IMPORTED;
    SDL_Quit();
}

void BM_LaunchToFirstFrame(benchmark::State& state) {
    launch(state, false);
}
BENCHMARK(BM_LaunchToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LaunchToTheHome(benchmark::State& state) {
    launch(state, true);
}
BENCHMARK(BM_LaunchToTheHome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
