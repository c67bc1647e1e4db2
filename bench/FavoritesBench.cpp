// feature/favorites: the tab's assembly of 1,000 favourite tracks and 200 favourite games over a catalog of
// 100,000 tracks with 10,000 of them in the playlist (goal: under 20 ms); and the 1920 x 1080 frame after a click
// on a heart with 500 rows listed (goal: under 8 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchScene.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/favorites/FavoritesScreen.hpp"
#include "feature/favorites/FavoritesViewModel.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/host/WindowEnvironment.hpp"
#include "ui/input/HapticFeedback.hpp"
#include "ui/input/PointerInputDispatcher.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace {

using namespace orv::ui;
namespace favorites = orv::feature::favorites;
namespace model = orv::core::model;
namespace theme = orv::design::theme;

// 1,000 games of 100 tracks; every fifth game and every hundredth track a favourite; every tenth track listed.
struct FavoritesFixture {
    std::vector<model::Game> games;
    std::vector<model::TrackListing> listings;
    std::vector<std::string> favoriteGameIds;
    std::vector<std::string> favoriteTrackIds;
    std::set<std::string> playlist;
    favorites::Marks marks;
    std::optional<std::string> current;

    FavoritesFixture() {
        listings.reserve(100'000);
        for (int g = 0; g < 1000; ++g) {
            model::Game game;
            game.id = "game-" + std::to_string(g);
            game.title = (g % 2 ? "Légende " : "Star Harbor ") + std::to_string(999 - g);
            game.trackCount = 100;
            if (g % 3 == 0)
                game.artwork = "https://pictures.example/" + std::to_string(g) + ".png";
            games.push_back(game);
            if (g % 5 == 0)
                favoriteGameIds.push_back(game.id);
        }
        for (int n = 0; n < 100'000; ++n) {
            model::TrackListing l;
            l.track.id = "source-" + std::to_string(n / 100) + ":" + std::to_string(n % 100);
            l.track.gameId = "game-" + std::to_string(n / 100);
            l.track.position = n % 100 + 1;
            if (n % 7 != 0)
                l.track.title = (n % 2 ? "Étape " : "stage ") + std::to_string(n % 100);
            l.track.lengthMs = 90'000 + n % 60'000;
            l.gameTitle = games[static_cast<size_t>(n / 100)].title;
            l.gameArtwork = games[static_cast<size_t>(n / 100)].artwork;
            if (n % 100 == 37)
                favoriteTrackIds.push_back(l.track.id);
            if (n % 10 == 0)
                playlist.insert(l.track.id);
            listings.push_back(std::move(l));
        }
        current = favoriteTrackIds[500];
    }
    favorites::FavoritesInputs inputs() const {
        return {favoriteGameIds, favoriteTrackIds, marks, games, listings, current, playlist};
    }
};

void BM_AssembleFavorites(benchmark::State& state) {
    static const FavoritesFixture fixture;
    for (auto _ : state) {
        favorites::FavoritesState assembled = favorites::assembleFavorites(fixture.inputs());
        benchmark::DoNotOptimize(assembled);
    }
    const favorites::FavoritesState once = favorites::assembleFavorites(fixture.inputs());
    state.counters["games"] = static_cast<double>(once.games.size());
    state.counters["tracks"] = static_cast<double>(once.tracks.size());
}
BENCHMARK(BM_AssembleFavorites)->Unit(benchmark::kMillisecond);

// The tab with 100 games and 400 tracks listed; a click on the first visible track heart unmarks the row (the
// state comes back with it unmarked, as the view model publishes it), the next click marks it again.
struct FavoritesScene : orv::bench::BenchScene {
    input::NoHapticFeedback haptics;
    host::WindowEnvironment environment{true, true, haptics, main};
    runtime::MutableState<favorites::FavoritesState> shown{favorites::FavoritesState{}};
    int64_t now = 0;
    int toggles = 0;

    FavoritesScene() {
        favorites::FavoritesState s;
        s.isLoading = false;
        for (int i = 0; i < 100; ++i)
            s.games.push_back({.id = "game-" + std::to_string(i),
                               .title = "Star Harbor " + std::to_string(i),
                               .trackCount = 24,
                               .artwork = "emblem:game-" + std::to_string(i)});
        for (int i = 0; i < 400; ++i)
            s.tracks.push_back({.id = "source-" + std::to_string(i) + ":0",
                                .title = "Stage " + std::to_string(i + 1),
                                .position = 1,
                                .gameTitle = "Star Harbor " + std::to_string(i % 100),
                                .lengthMs = 158'000,
                                .isFavorite = true,
                                .artwork = "emblem:game-" + std::to_string(i % 100)});
        shown.setValue(std::move(s));
        auto lookup = std::make_shared<resources::ResourceLookup>(
            std::make_shared<orv::platform::files::PosixFileSystem>(), ORV_BENCH_BUNDLE, [](std::string_view) {});
        scene->setContent([this, lookup] {
            environment.provideLocals([&] {
                runtime::CompositionLocalProvider(
                    {foundation::LocalTextServices.provides(services),
                     foundation::LocalResourceLookup.provides(lookup)},
                    [&] {
                        theme::OrveltideTheme(
                            true, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(), [&] {
                                favorites::FavoritesScreen(
                                    shown.value(), [this](const favorites::FavoritesIntent& i) { onIntent(i); });
                            });
                    });
            });
        });
        frame();
    }
    void onIntent(const favorites::FavoritesIntent& intent) {
        if (const auto* toggle = std::get_if<favorites::ToggleTrack>(&intent)) {
            ++toggles;
            favorites::FavoritesState next = shown.peek();
            for (auto& row : next.tracks)
                if (row.id == toggle->trackId)
                    row.isFavorite = !row.isFavorite;
            shown.setValue(std::move(next));
        }
    }
    void frame() {
        main->runUntilIdle();
        now += 16;
        scene->render(now);
        main->runUntilIdle();
    }
    // The centre of the first visible heart of the tracks list (after the games' 100).
    std::optional<input::Offset> heart() const {
        int hearts = 0;
        for (const auto& node : semantics::buildSemanticsTree(*scene->root(), semantics::TreeMode::MERGED)) {
            for (const auto& d : node.contentDescriptions) {
                if (d != "Remove from favorites" && d != "Add to favorites")
                    continue;
                if (++hearts <= 100 || node.visibleBoundsInRoot.isEmpty())
                    continue;
                const auto& b = node.visibleBoundsInRoot;
                return input::Offset{(b.left + b.right) / 2.f, (b.top + b.bottom) / 2.f};
            }
        }
        return std::nullopt;
    }
};

void BM_FavoritesFrameAfterHeartClick(benchmark::State& state) {
    FavoritesScene s;
    const auto at = s.heart();
    if (!at) {
        state.SkipWithError("no track heart on the screen");
        return;
    }
    input::PointerInputDispatcher pointers(*s.scene);
    for (auto _ : state) {
        pointers.send({input::PointerEventType::PRESS, {0}, input::PointerType::MOUSE, *at, true, s.now, {}});
        s.main->runPending();
        pointers.send({input::PointerEventType::RELEASE, {0}, input::PointerType::MOUSE, *at, false, s.now + 1, {}});
        s.frame();
    }
    if (s.toggles != static_cast<int>(state.iterations()))
        state.SkipWithError("a click missed the heart");
}
BENCHMARK(BM_FavoritesFrameAfterHeartClick)->Unit(benchmark::kMillisecond);

}  // namespace
