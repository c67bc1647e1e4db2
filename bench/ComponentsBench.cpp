#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchFonts.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/component/OrvelRowActions.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"

namespace {

using namespace orv::ui;
using namespace orv::ui::unit::literals;
namespace component = orv::design::component;
namespace theme = orv::design::theme;

// One track row as the lists compose it: a picture at the start, the title over the game, the time, and the heart
// and playlist buttons; a restart scope of its own, so the favourite it reads recomposes it alone.
void TrackRow(std::string title, runtime::MutableState<bool> favorite,
              const runtime::Site& site = runtime::Site::current()) {
    runtime::restartableGroup(site, [title, favorite] {
        component::OrvelListItem(
            title, [] {}, {},
            {.subtitle = "Overworld かなカナ",
             .trailingText = "3:12",
             .leading = [] { component::PixelIconImage(component::PixelIcons::Note(), std::nullopt, {.size = 40_dp}); },
             .trailing =
                 [favorite] {
                     component::OrvelRowActions(
                         favorite.value(), [favorite] { favorite.setValue(!favorite.peek()); },
                         component::OrvelPlaylistAction::ADD, [] {});
                 }});
    });
}

// A column of 200 track rows in a 1920 x 1080 scene with the bundle's fonts and strings; one favourite toggles.
void BM_ListItemsRecomposeAfterOneFavourite(benchmark::State& state) {
    auto services = std::make_shared<foundation::TextServices>(orv::bench::loadBenchFonts(), 2048);
    auto lookup = std::make_shared<resources::ResourceLookup>(std::make_shared<orv::platform::files::PosixFileSystem>(),
                                                              ORV_BENCH_BUNDLE, [](std::string_view) {});
    std::vector<runtime::MutableState<bool>> favorites;
    for (int i = 0; i < 200; ++i) {
        favorites.emplace_back(i % 3 == 0);
    }
    auto main = orv::platform::concurrent::MainDispatcher::forTests();
    layout::ComposeScene scene(main, {.width = 1920, .height = 1080, .density = {1, 1.f}});
    scene.setContent([&] {
        runtime::CompositionLocalProvider(
            {foundation::LocalTextServices.provides(services), foundation::LocalResourceLookup.provides(lookup)}, [&] {
                theme::OrveltideTheme(true, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(), [&] {
                    layout::Column([&] {
                        for (int i = 0; i < 200; ++i) {
                            runtime::key(i, [&] { TrackRow("Track " + std::to_string(i + 1), favorites[i]); });
                        }
                    });
                });
            });
    });
    scene.render(0);
    main->runUntilIdle();
    const uint64_t recompositions = scene.composition().recompositionCount();
    for (auto _ : state) {
        favorites[7].setValue(!favorites[7].peek());
        scene.render(0);
    }
    state.counters["recompositions/toggle"] =
        static_cast<double>(scene.composition().recompositionCount() - recompositions) /
        static_cast<double>(state.iterations());
    scene.composition().dispose();
    main->runUntilIdle();
}
BENCHMARK(BM_ListItemsRecomposeAfterOneFavourite)->Unit(benchmark::kMillisecond);

}  // namespace
