// navigation, di: the real app frame at 1920x1080 on a warm home (the welcome shown, the catalog built), composed
// from the core's root content with the screens that exist. A home frame: a switch between the favourites and the
// playlist tab and its frame. A push and pop: the settings opened from the home bar and left by back, each with its
// frames; the first open of a run (its style fonts loaded as it first draws them). Idle: 100 frames of a
// settled home, which must draw nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "host/entry/OrveltideLinux.hpp"
#include "testing/TempDir.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/test/ComposeTester.hpp"

namespace {

using namespace orv;

struct WarmFrame {
    orv::testing::TempDir home;
    std::shared_ptr<platform::concurrent::MainDispatcher> main = platform::concurrent::MainDispatcher::forTests();
    std::unique_ptr<host::entry::OrveltideLinux> core;
    std::unique_ptr<ui::test::ComposeTester> tester;

    WarmFrame() {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        core = std::make_unique<host::entry::OrveltideLinux>(host::entry::OrveltideLinuxOptions{
            .bundle = ORV_BENCH_BUNDLE,
            .buildVersion = "bench",
            .environment = [path = home.path()](const std::string& name) -> std::optional<std::string> {
                if (name == "ORVELTIDE_HOME")
                    return path.string();
                return std::nullopt;
            },
            .main = main,
            .runtimeFolder = home.path() / "run"});
        core->start({});
        core->services().preferencesRepository()->setWelcomeShown();
        core->services().catalogRefresher()->refresh();
        tester = std::make_unique<ui::test::ComposeTester>(ui::test::ComposeTestOptions{.width = 1920, .height = 1080});
        tester->setContent(core->rootContent());
        settle();
    }
    ~WarmFrame() {
        tester.reset();
        core.reset();
        main->runUntilIdle();
    }
    // The core's work on its own dispatcher and the pools, then the frames it asks for.
    void settle() {
        for (int turn = 0; turn < 30; ++turn) {
            main->runUntilIdle();
            tester->waitForIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ui::input::Offset centreOf(const ui::semantics::SemanticsMatcher& matcher) {
        const auto bounds = tester->onNode(matcher).boundsInRoot;
        return {static_cast<float>(bounds.left + bounds.right) / 2, static_cast<float>(bounds.top + bounds.bottom) / 2};
    }
    void click(ui::input::Offset at) {
        tester->press(at);
        tester->release(at);
    }
};

void BM_AppFrameHomeTabSwitch(benchmark::State& state) {
    WarmFrame frame;
    const auto favorites = frame.centreOf(ui::semantics::hasText("Favorites"));
    const auto playlist = frame.centreOf(ui::semantics::hasText("Playlist"));
    for (auto _ : state) {
        frame.click(playlist);
        frame.click(favorites);
    }
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppFrameHomeTabSwitch)->Unit(benchmark::kMillisecond);

void BM_AppFramePushAndPopSettings(benchmark::State& state) {
    WarmFrame frame;
    const auto settings = frame.centreOf(ui::semantics::hasContentDescription("Settings"));
    for (auto _ : state) {
        frame.click(settings);
        frame.tester->pressBack();
    }
    state.counters["frame"] = benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AppFramePushAndPopSettings)->Unit(benchmark::kMillisecond);

// The first opening of the settings in a run: a new core and window each time (its fonts, texts and screens not
// loaded yet), timed from the press to the settled settings screen.
void BM_AppFrameFirstSettingsOpen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto frame = std::make_unique<WarmFrame>();
        const auto settings = frame->centreOf(ui::semantics::hasContentDescription("Settings"));
        state.ResumeTiming();
        frame->click(settings);
        frame->main->runUntilIdle();
        frame->tester->waitForIdle();
        state.PauseTiming();
        frame.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppFrameFirstSettingsOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AppFrameIdleHome(benchmark::State& state) {
    WarmFrame frame;
    double drawn = 0;
    for (auto _ : state) {
        const auto draws = frame.tester->drawCount();
        for (int turn = 0; turn < 100; ++turn)
            frame.tester->advanceFrame();
        drawn += static_cast<double>(frame.tester->drawCount() - draws);
    }
    state.counters["draws"] = drawn;
    if (drawn > 0)
        state.SkipWithError("an idle home drew");
}
BENCHMARK(BM_AppFrameIdleHome)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
