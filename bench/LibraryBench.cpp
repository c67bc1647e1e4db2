// The games library over 10,000 games: the index made per catalog emission, a keystroke from QueryChanged to the
// state on the main thread, a favourite merged into the state, and at 1920 x 1080 a frame while the fast
// scroller's thumb is dragged over the list arranged by publisher, then the idle turns after it (no frame). A game's
// page of 400 tracks at 1920 x 1080: its first frame in two panes, a frame after the current track moves, and its
// first frame in one pane (every row in one item of its list) and the frame after it.
#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchScene.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/library/GameDetailScreen.hpp"
#include "feature/library/LibraryArrangement.hpp"
#include "feature/library/LibraryScreen.hpp"
#include "feature/library/LibraryViewModel.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/fakes/FakeCatalogRepository.hpp"
#include "testing/fakes/RecordBuilders.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/PointerInputDispatcher.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace {

using namespace orv;
using feature::library::LibraryArrangement;
namespace library = feature::library;
namespace theme = design::theme;

constexpr int GAMES = 10'000;

// Titles of two or three words, nine consoles' systems, 200 publishers and developers, years 1980 to 2005 with
// every eleventh game undated.
std::vector<core::model::Game> catalogGames() {
    static const std::vector<std::string> words = {"Star",   "Dragon",  "Quest",  "Knight", "Shadow", "River",
                                                   "Castle", "Thunder", "Mystic", "Glass",  "Meadow", "Lantern",
                                                   "Iron",   "Ocean",   "Ember",  "Copper"};
    std::vector<core::model::Game> games;
    games.reserve(GAMES);
    for (int n = 0; n < GAMES; ++n) {
        std::string title =
            words[static_cast<std::size_t>(n % 16)] + " " + words[static_cast<std::size_t>(n / 16 % 16)];
        if (n % 3 == 0)
            title += " " + std::to_string(n % 7 + 2);
        auto system = core::model::GAME_SYSTEMS[static_cast<std::size_t>(n % 12)];
        core::model::Game game = testing::fakes::gameOf("game-" + std::to_string(n), title, system);
        if (n % 11 != 0)
            game.releaseYear = 1980 + n % 26;
        game.publisher =
            core::model::Publisher{.id = "p" + std::to_string(n % 200), .name = "Publisher " + std::to_string(n % 200)};
        game.developer =
            core::model::Developer{.id = "d" + std::to_string(n % 190), .name = "Developer " + std::to_string(n % 190)};
        game.composers = {
            core::model::Composer{.id = "c" + std::to_string(n % 300), .name = "Composer " + std::to_string(n % 300)}};
        game.trackCount = 8 + n % 30;
        games.push_back(std::move(game));
    }
    return games;
}

const std::vector<core::model::Game>& games() {
    static const std::vector<core::model::Game> made = catalogGames();
    return made;
}

// What the library does with each catalog emission: fold and sort the titles, then the search entries.
void BM_LibraryIndexPerCatalogEmission(benchmark::State& state) {
    for (auto _ : state) {
        auto index = library::toGameSearchIndex(library::sortedByFoldedTitle(games()));
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_LibraryIndexPerCatalogEmission)->Unit(benchmark::kMillisecond);

// A keystroke: QueryChanged alternating "dra" and "drag", until the state on the main thread carries it. The list
// workers are the main dispatcher, so the whole road runs in the measured turn.
void BM_LibraryKeystrokeToState(benchmark::State& state) {
    auto main = platform::concurrent::MainDispatcher::forTests();
    auto catalog = std::make_shared<testing::fakes::FakeCatalogRepository>();
    catalog->games.set(games());
    ui::lifecycle::ViewModelStore store{main};
    auto model = store.getOrCreate<library::LibraryViewModel>("", [&] {
        return std::make_shared<library::LibraryViewModel>(
            catalog, std::make_shared<core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
            std::make_shared<core::userdata::UnsavedPlaylistRepository>(), std::nullopt, main, main);
    });
    auto collecting = model->state().collect(main, [](const library::LibraryState&) {});
    main->runUntilIdle();
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        const std::string query = longer ? "drag" : "dra";
        model->onIntent(library::LibraryIntent::QueryChanged{query});
        main->runUntilIdle();
        if (model->state().value().query != query)
            state.SkipWithError("the state did not follow the query");
    }
    store.clear();
    main->runUntilIdle();
}
BENCHMARK(BM_LibraryKeystrokeToState)->Unit(benchmark::kMillisecond);

// One favourite more or less, merged into the arranged library (by title, no query) with 500 favourites.
void BM_LibraryFavoriteMerge(benchmark::State& state) {
    const auto index = library::toGameSearchIndex(library::sortedByFoldedTitle(games()));
    const library::ArrangedLibrary arranged = library::arrangeLibrary(index, LibraryArrangement::TITLE, {}, "");
    std::set<std::string> favorites;
    for (int n = 0; n < 500; ++n)
        favorites.insert("game-" + std::to_string(n * 17));
    bool added = false;
    for (auto _ : state) {
        added = !added;
        if (added)
            favorites.insert("game-1");
        else
            favorites.erase("game-1");
        auto merged = library::libraryStateOf(arranged, favorites, false, {});
        benchmark::DoNotOptimize(merged);
    }
}
BENCHMARK(BM_LibraryFavoriteMerge)->Unit(benchmark::kMillisecond);

// The games library screen at 1920 x 1080 over the 10,000 games arranged by publisher.
struct LibraryScene : bench::BenchScene {
    LibraryScene() {
        const auto index = library::toGameSearchIndex(library::sortedByFoldedTitle(games()));
        const library::ArrangedLibrary arranged = library::arrangeLibrary(index, LibraryArrangement::PUBLISHER, {}, "");
        library::LibraryState initial = library::libraryStateOf(arranged, {}, false, {});
        auto lookup = std::make_shared<ui::resources::ResourceLookup>(
            std::make_shared<platform::files::PosixFileSystem>(), ORV_BENCH_BUNDLE, [](std::string_view) {});
        scene->setContent([this, lookup, initial] {
            ui::runtime::CompositionLocalProvider(
                {ui::foundation::LocalTextServices.provides(services),
                 ui::foundation::LocalResourceLookup.provides(lookup), ui::input::LocalFocusManager.provides(&focus)},
                [&] {
                    theme::OrveltideTheme(
                        true, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(),
                        [&] { library::LibraryScreen(initial, [](const library::LibraryIntent&) {}); });
                });
        });
        scene->render(0);
        main->runUntilIdle();
        scene->render(16);
        for (const auto& node : ui::semantics::buildSemanticsTree(*scene->root(), ui::semantics::TreeMode::UNMERGED)) {
            if (node.config.testTag == "list-search")
                listTop = node.boundsInRoot.bottom + 16;
        }
    }
    // The text of the first row shown below the list's top.
    std::string firstRowShown() const {
        for (const auto& node : ui::semantics::buildSemanticsTree(*scene->root(), ui::semantics::TreeMode::MERGED)) {
            if (node.boundsInRoot.top >= listTop + 40 && !node.texts.empty())
                return node.texts[0];
        }
        return {};
    }
    ui::input::FocusManager focus;
    int listTop = 0;
};

// The thumb taken at the list's top and dragged down 3 px per frame (back up from the bottom), a frame each.
void BM_LibraryThumbDragFrame(benchmark::State& state) {
    LibraryScene s;
    ui::input::PointerInputDispatcher pointers(*s.scene);
    const float x = 1920.f - 3.f - 6.f;
    float y = static_cast<float>(s.listTop);
    int64_t now = 32;
    pointers.send({ui::input::PointerEventType::PRESS, {0}, ui::input::PointerType::MOUSE, {x, y}, true, now, {}});
    s.main->runPending();
    s.scene->render(now);
    float step = 3.f;
    const std::string before = s.firstRowShown();
    const uint64_t compositions = s.scene->composition().recompositionCount();
    for (auto _ : state) {
        now += 16;
        y += step;
        if (y > 1060.f || y < static_cast<float>(s.listTop))
            step = -step;
        pointers.send({ui::input::PointerEventType::MOVE, {0}, ui::input::PointerType::MOUSE, {x, y}, true, now, {}});
        s.main->runPending();
        s.scene->render(now);
    }
    state.counters["recompositions/frame"] =
        static_cast<double>(s.scene->composition().recompositionCount() - compositions) /
        static_cast<double>(state.iterations());
    if (state.iterations() > 10 && s.firstRowShown() == before)
        state.SkipWithError("the thumb did not move the list");
    pointers.send({ui::input::PointerEventType::RELEASE, {0}, ui::input::PointerType::MOUSE, {x, y}, false, now, {}});
    s.main->runPending();
    s.scene->render(now + 16);
}
BENCHMARK(BM_LibraryThumbDragFrame)->Unit(benchmark::kMillisecond);

// After a drag ends, 100 turns without input: no frame is asked for or drawn.
void BM_LibraryIdleAfterADrag(benchmark::State& state) {
    LibraryScene s;
    ui::input::PointerInputDispatcher pointers(*s.scene);
    const float x = 1920.f - 3.f - 6.f;
    int64_t now = 32;
    double idleFrames = 0;
    for (auto _ : state) {
        const float y = static_cast<float>(s.listTop);
        pointers.send({ui::input::PointerEventType::PRESS, {0}, ui::input::PointerType::MOUSE, {x, y}, true, now, {}});
        for (int i = 1; i <= 20; ++i) {
            now += 16;
            pointers.send({ui::input::PointerEventType::MOVE,
                           {0},
                           ui::input::PointerType::MOUSE,
                           {x, y + i * 10.f},
                           true,
                           now,
                           {}});
            s.main->runPending();
            s.scene->render(now);
        }
        pointers.send(
            {ui::input::PointerEventType::RELEASE, {0}, ui::input::PointerType::MOUSE, {x, y + 200.f}, false, now, {}});
        // The bubble and the thumb's look settle.
        for (int i = 0; i < 200 && s.scene->needsFrame(); ++i) {
            now += 16;
            s.main->runPending();
            s.scene->render(now);
        }
        const uint64_t draws = s.scene->drawCount();
        for (int turn = 0; turn < 100; ++turn) {
            now += 16;
            s.main->runPending();
            if (s.scene->needsFrame())
                ++idleFrames;
            s.scene->render(now);
        }
        if (s.scene->drawCount() != draws)
            state.SkipWithError("an idle library drew");
    }
    state.counters["idleFrames"] = idleFrames;
}
BENCHMARK(BM_LibraryIdleAfterADrag)->Unit(benchmark::kMillisecond)->Iterations(5);

// A game of 400 tracks, the one at `current` playing; every fourth has no title, every fifth a region.
library::GameDetailState pageOf400(int current) {
    library::GameDetailState page{.isLoading = false,
                                  .game = library::GameHeader{.title = "Star Dragon Quest",
                                                              .system = core::model::GameSystem::SNES,
                                                              .releaseYear = 1994,
                                                              .publisher = "Publisher 7",
                                                              .developer = "Developer 3",
                                                              .composers = {"Composer 1", "Composer 2"},
                                                              .artwork = "emblem:game-1"}};
    for (int n = 1; n <= 400; ++n) {
        library::TrackListItem track{.id = "game-1:" + std::to_string(n),
                                     .position = n,
                                     .lengthMs = 60'000 + n * 731,
                                     .isCurrent = n - 1 == current,
                                     .isFavorite = n % 9 == 0,
                                     .inPlaylist = n % 13 == 0};
        if (n % 4 != 0)
            track.title = "Stage " + std::to_string(n) + " theme";
        if (n % 5 == 0)
            track.exclusiveRegion = core::model::Region::NTSC_J;
        page.tracks.push_back(std::move(track));
    }
    return page;
}

// The page in a box `width` wide (one pane below 600 dp), shown or not.
struct PageScene : bench::BenchScene {
    explicit PageScene(ui::unit::Dp width) {
        auto lookup = std::make_shared<ui::resources::ResourceLookup>(
            std::make_shared<platform::files::PosixFileSystem>(), ORV_BENCH_BUNDLE, [](std::string_view) {});
        scene->setContent([this, lookup, width] {
            ui::runtime::CompositionLocalProvider(
                {ui::foundation::LocalTextServices.provides(services),
                 ui::foundation::LocalResourceLookup.provides(lookup), ui::input::LocalFocusManager.provides(&focus)},
                [&] {
                    theme::OrveltideTheme(
                        true, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(), [&] {
                            if (!shown.value())
                                return;
                            ui::layout::Box(ui::layout::Modifier().width(width).fillMaxHeight(), {}, [&] {
                                library::GameDetailScreen(page.value(), [](const library::GameDetailIntent&) {});
                            });
                        });
                });
        });
        frame();
    }
    void frame() {
        now += 16;
        main->runPending();
        scene->render(now);
    }
    ui::input::FocusManager focus;
    ui::runtime::MutableState<bool> shown{false};
    ui::runtime::MutableState<library::GameDetailState> page{pageOf400(0)};
    int64_t now = 0;
};

// The page's first frame: shown into a scene that held nothing (the hiding frame is not counted).
void pageFirstFrames(benchmark::State& state, ui::unit::Dp width) {
    PageScene s(width);
    for (auto _ : state) {
        state.PauseTiming();
        s.shown.setValue(false);
        s.frame();
        state.ResumeTiming();
        s.shown.setValue(true);
        s.frame();
    }
}

void BM_GameDetailFirstFrameTwoPanes(benchmark::State& state) {
    pageFirstFrames(state, ui::unit::Dp{1920.f});
}
BENCHMARK(BM_GameDetailFirstFrameTwoPanes)->Unit(benchmark::kMillisecond);

void BM_GameDetailFirstFrameOnePane(benchmark::State& state) {
    pageFirstFrames(state, ui::unit::Dp{560.f});
}
BENCHMARK(BM_GameDetailFirstFrameOnePane)->Unit(benchmark::kMillisecond);

// The frame after the one-pane page's first: the rows below its first screen composed, laid out and drawn.
void BM_GameDetailSecondFrameOnePane(benchmark::State& state) {
    PageScene s(ui::unit::Dp{560.f});
    for (auto _ : state) {
        state.PauseTiming();
        s.shown.setValue(false);
        s.frame();
        s.shown.setValue(true);
        s.frame();
        state.ResumeTiming();
        s.frame();
    }
}
BENCHMARK(BM_GameDetailSecondFrameOnePane)->Unit(benchmark::kMillisecond);

// The current track moves one row on (in the first screen of rows), a frame each.
void BM_GameDetailFrameAfterTheCurrentTrackMoves(benchmark::State& state) {
    PageScene s(ui::unit::Dp{1920.f});
    s.shown.setValue(true);
    s.frame();
    int current = 0;
    for (auto _ : state) {
        state.PauseTiming();
        current = (current + 1) % 10;
        library::GameDetailState next = pageOf400(current);
        state.ResumeTiming();
        s.page.setValue(std::move(next));
        s.frame();
    }
}
BENCHMARK(BM_GameDetailFrameAfterTheCurrentTrackMoves)->Unit(benchmark::kMillisecond);

}  // namespace
