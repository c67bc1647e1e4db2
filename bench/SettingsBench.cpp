#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchScene.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/settings/SettingsScreen.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/PointerInputDispatcher.hpp"
#include "ui/runtime/MutableState.hpp"

namespace {

using namespace orv::ui;
namespace settings = orv::feature::settings;
namespace theme = orv::design::theme;

// The settings screen at 1920 x 1080 with 2,000 imported files, its state in one observed value.
struct SettingsScene : orv::bench::BenchScene {
    SettingsScene() {
        settings::SettingsState initial;
        for (int i = 0; i < 2000; ++i)
            initial.importedFiles.push_back({"imported-" + std::to_string(i) + ".nsf", 4096});
        for (const char* id : {"famicom-nes", "msx", "master-system", "pc-engine", "mega-drive", "game-boy",
                               "game-gear", "super-nes", "game-boy-advance"})
            initial.addOns.push_back({.id = id, .bytes = 12345678});
        state.setValue(std::move(initial));
        auto lookup = std::make_shared<resources::ResourceLookup>(
            std::make_shared<orv::platform::files::PosixFileSystem>(), ORV_BENCH_BUNDLE, [](std::string_view) {});
        scene->setContent([this, lookup] {
            runtime::CompositionLocalProvider(
                {foundation::LocalTextServices.provides(services), foundation::LocalResourceLookup.provides(lookup)},
                [&] {
                    theme::OrveltideTheme(true, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(),
                                          [&] { settings::SettingsScreen(state.value(), [](const auto&) {}); });
                });
        });
        scene->render(0);
        main->runUntilIdle();
    }

    runtime::MutableState<settings::SettingsState> state{settings::SettingsState{}};
};

// One wheel notch down and back up, each followed by its frame.
void BM_SettingsWheelScrollFrame(benchmark::State& benchState) {
    SettingsScene s;
    input::PointerInputDispatcher pointers(*s.scene);
    int64_t now = 0;
    float direction = 1.f;
    const uint64_t compositions = s.scene->composition().recompositionCount();
    const uint64_t measures = s.scene->measureCount();
    for (auto _ : benchState) {
        now += 16;
        s.wheelNotch(pointers, now, direction);
        direction = -direction;
    }
    const auto frames = static_cast<double>(benchState.iterations());
    benchState.counters["recompositions/frame"] =
        static_cast<double>(s.scene->composition().recompositionCount() - compositions) / frames;
    // Nodes that ran their measurement: a scroll moves the content and measures none of it again.
    benchState.counters["measures/frame"] = static_cast<double>(s.scene->measureCount() - measures) / frames;
}
BENCHMARK(BM_SettingsWheelScrollFrame)->Unit(benchmark::kMillisecond);

// The frame after a stepper click: the stored track length comes back one step longer.
void BM_SettingsFrameAfterStepperClick(benchmark::State& benchState) {
    SettingsScene s;
    int64_t now = 0;
    for (auto _ : benchState) {
        now += 16;
        settings::SettingsState next = s.state.peek();
        next.trackLengthMs = next.trackLengthMs == 150000 ? 180000 : 150000;
        s.state.setValue(std::move(next));
        s.scene->render(now);
    }
}
BENCHMARK(BM_SettingsFrameAfterStepperClick)->Unit(benchmark::kMillisecond);

}  // namespace
