// host/entry: what start builds on the main thread (the scopes, the controller with the engine, the play history,
// the media controls and the two collectors) on a warm home: the catalog refreshed and the preferences written by
// an earlier run. Each iteration starts a new core over the same home, as a later launch does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "host/entry/OrveltideLinux.hpp"
#include "testing/TempDir.hpp"

namespace {

using namespace orv;

host::entry::OrveltideLinuxOptions optionsFor(const std::filesystem::path& home,
                                              std::shared_ptr<platform::concurrent::MainDispatcher> main) {
    return {.bundle = ORV_BENCH_BUNDLE,
            .buildVersion = "bench",
            .environment = [home](const std::string& name) -> std::optional<std::string> {
                if (name == "ORVELTIDE_HOME")
                    return home.string();
                return std::nullopt;
            },
            .main = std::move(main),
            .runtimeFolder = home / "run"};
}

void BM_StartOnWarmHome(benchmark::State& state) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    orv::testing::TempDir home;
    auto main = platform::concurrent::MainDispatcher::forTests();
    {
        // The first launch: the catalog is built and the preferences file written.
        host::entry::OrveltideLinux first(optionsFor(home.path(), main));
        first.start({});
        first.services().preferencesRepository()->setWelcomeShown();
        first.services().catalogRefresher()->refresh();
        main->runUntilIdle();
    }
    main->runUntilIdle();
    for (auto _ : state) {
        state.PauseTiming();
        auto core = std::make_unique<host::entry::OrveltideLinux>(optionsFor(home.path(), main));
        state.ResumeTiming();
        core->start({});
        state.PauseTiming();
        core.reset();
        main->runUntilIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartOnWarmHome)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
