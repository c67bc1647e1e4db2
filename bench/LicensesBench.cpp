#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchScene.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/credits/BundledIncludedNotices.hpp"
#include "feature/credits/CreditsScreen.hpp"
#include "feature/credits/ReadableLicense.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/PointerInputDispatcher.hpp"
#include "ui/runtime/MutableState.hpp"

namespace {

using namespace orv::ui;
namespace credits = orv::feature::credits;
namespace theme = orv::design::theme;

// The bundle's licence texts and included notices, as the view model publishes them (about 150 KB of text).
credits::LicensesState bundledState() {
    const auto files = std::make_shared<orv::platform::files::PosixFileSystem>();
    const credits::ReadLicense read = credits::bundledLicense(files, ORV_BENCH_BUNDLE);
    credits::LicensesState state;
    for (const credits::License license : credits::LICENSES) {
        const std::vector<std::uint8_t> bytes = read(credits::fileOf(license), {});
        state.texts[license] = credits::readableLicense(std::string(bytes.begin(), bytes.end()));
    }
    state.included = credits::BundledIncludedNotices(files, ORV_BENCH_BUNDLE).read({});
    return state;
}

// The credits screen at 1920 x 1080 and, once `licensesShown` is set, the licences screen over the bundle's texts
// in its place, as the window shows them: one text services, whose glyph cache holds what the credits screen drew
// (the base font's common letters at the sizes both screens use) and whose layout cache has no licence text yet.
struct LicensesScene : orv::bench::BenchScene {
    explicit LicensesScene(const credits::LicensesState& state) {
        auto lookup = std::make_shared<resources::ResourceLookup>(
            std::make_shared<orv::platform::files::PosixFileSystem>(), ORV_BENCH_BUNDLE, [](std::string_view) {});
        scene->setContent([this, lookup, &state] {
            runtime::CompositionLocalProvider(
                {foundation::LocalTextServices.provides(services), foundation::LocalResourceLookup.provides(lookup)},
                [&] {
                    theme::OrveltideTheme(
                        true, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(), [&] {
                            if (licensesShown.value())
                                credits::LicensesScreen(state, [](credits::LicensesIntent) {});
                            else
                                credits::CreditsScreen({.version = "1.0"}, [](credits::CreditsIntent) {});
                        });
                });
        });
    }

    runtime::MutableState<bool> licensesShown{false};
};

// The first frame of the licences screen opened from the credits screen once its texts are there: the notices
// and the licence paragraphs that can be on the first screen composed, laid out and drawn. The credits screen's
// frame comes first, outside the measure, with new fonts and text services each time, so every iteration opens
// the licences as for the first time in a running app.
void BM_LicensesFirstFrame(benchmark::State& benchState) {
    const credits::LicensesState state = bundledState();
    for (auto _ : benchState) {
        benchState.PauseTiming();
        auto s = std::make_unique<LicensesScene>(state);
        s->scene->render(0);
        s->main->runUntilIdle();
        s->licensesShown.setValue(true);
        benchState.ResumeTiming();
        s->scene->render(16);
        benchState.PauseTiming();
        s.reset();
        benchState.ResumeTiming();
    }
}
BENCHMARK(BM_LicensesFirstFrame)->Unit(benchmark::kMillisecond);

// One wheel notch down and back up, each followed by its frame.
void BM_LicensesScrollFrame(benchmark::State& benchState) {
    const credits::LicensesState state = bundledState();
    LicensesScene s(state);
    s.licensesShown.setValue(true);
    s.scene->render(0);
    s.main->runUntilIdle();
    input::PointerInputDispatcher pointers(*s.scene);
    int64_t now = 0;
    float direction = 1.f;
    for (auto _ : benchState) {
        now += 16;
        s.wheelNotch(pointers, now, direction);
        direction = -direction;
    }
}
BENCHMARK(BM_LicensesScrollFrame)->Unit(benchmark::kMillisecond);

}  // namespace
