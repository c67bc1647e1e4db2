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

// The licences screen at 1920 x 1080 over the bundle's texts.
struct LicensesScene : orv::bench::BenchScene {
    explicit LicensesScene(const credits::LicensesState& state) {
        auto lookup = std::make_shared<resources::ResourceLookup>(
            std::make_shared<orv::platform::files::PosixFileSystem>(), ORV_BENCH_BUNDLE, [](std::string_view) {});
        scene->setContent([this, lookup, &state] {
            runtime::CompositionLocalProvider(
                {foundation::LocalTextServices.provides(services), foundation::LocalResourceLookup.provides(lookup)},
                [&] {
                    theme::OrveltideTheme(true, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(),
                                          [&] { credits::LicensesScreen(state, [](credits::LicensesIntent) {}); });
                });
        });
    }
};

// The first frame of the screen once its texts are there: every notice and licence composed, laid out and the
// visible part drawn.
void BM_LicensesFirstFrame(benchmark::State& benchState) {
    const credits::LicensesState state = bundledState();
    for (auto _ : benchState) {
        benchState.PauseTiming();
        auto s = std::make_unique<LicensesScene>(state);
        benchState.ResumeTiming();
        s->scene->render(0);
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
