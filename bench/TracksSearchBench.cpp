// feature/library: the list of all tracks and the search over a catalog of 10,000 games and 100,000 tracks: the
// index built per catalog delivery, a keystroke and an arrangement change to the state on main, a new current
// track, the search's keystrokes while typing "mega man", the first tracks state from a catalog.db, and a frame of
// a thumb drag over all the rows of the tracks screen.

// The component host of the UI tests finds the fonts and strings in the bundle.
#define ORV_BUNDLE_DIR ORV_BENCH_BUNDLE

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "feature/library/SearchViewModel.hpp"
#include "feature/library/TracksScreen.hpp"
#include "feature/library/TracksViewModel.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
#include "testing/fakes/FakeCatalogRepository.hpp"
#include "testing/fakes/FakePlaybackController.hpp"

namespace {

namespace pc = orv::platform::concurrent;
namespace library = orv::feature::library;
namespace model = orv::core::model;
using Clock = std::chrono::steady_clock;

constexpr int GAMES = 10'000;
constexpr int TRACKS_PER_GAME = 10;

// Words of game and track titles; "Mega" and "Man" among them so that typing "mega man" narrows step by step.
constexpr std::string_view WORDS[] = {"Mega",   "Man",    "Blaster", "Quest",     "Star",
                                      "Dragon", "Castle", "Night",   "Green",     "Hill",
                                      "Zone",   "Boss",   "Theme",   "Stage",     "Ending",
                                      "Metal",  "Storm",  "Rider",   "Pok\u00e9", "\u30c9\u30e9\u30b4\u30f3",
                                      "Kart",   "Shadow", "Flight",  "Ocean",     "Magic",
                                      "Tower",  "Battle", "Island",  "Secret",    "Forest"};
constexpr std::size_t WORD_COUNT = std::size(WORDS);

std::string titleOf(std::size_t seed, std::size_t words) {
    std::string title;
    for (std::size_t w = 0; w < words; ++w) {
        if (w > 0)
            title += ' ';
        title += WORDS[(seed * 2654435761u + w * 40503u) % WORD_COUNT];
    }
    return title;
}

const model::GameSystem SYSTEMS[] = {model::GameSystem::NES, model::GameSystem::SNES, model::GameSystem::GB,
                                     model::GameSystem::MD,  model::GameSystem::PCE,  model::GameSystem::GBA};

struct CatalogFixture {
    std::vector<model::Game> games;
    std::vector<model::TrackListing> tracks;

    CatalogFixture() {
        games.reserve(GAMES);
        tracks.reserve(static_cast<std::size_t>(GAMES) * TRACKS_PER_GAME);
        for (int g = 0; g < GAMES; ++g) {
            model::Game game;
            game.id = "game-" + std::to_string(g);
            game.title = titleOf(static_cast<std::size_t>(g), 2 + g % 2) + " " + std::to_string(g % 7 + 1);
            game.system = SYSTEMS[g % std::size(SYSTEMS)];
            game.publisher = model::Publisher{"pub-" + std::to_string(g % 100), "Publisher " + std::to_string(g % 100)};
            game.composers = {model::Composer{"c" + std::to_string(g % 300), titleOf(g + 17u, 2), {}}};
            game.trackCount = TRACKS_PER_GAME;
            games.push_back(game);
        }
        std::sort(games.begin(), games.end(),
                  [](const model::Game& a, const model::Game& b) { return a.title < b.title; });
        std::size_t seed = 0;
        for (const model::Game& game : games) {
            for (int t = 0; t < TRACKS_PER_GAME; ++t, ++seed) {
                model::TrackListing listing;
                listing.track.id = game.id + ":" + std::to_string(t);
                listing.track.gameId = game.id;
                listing.track.position = t + 1;
                if (t != 9)
                    listing.track.title = titleOf(seed * 31 + 7, 1 + t % 3);
                listing.track.lengthMs = 60'000 + t * 7'000;
                listing.gameTitle = game.title;
                listing.gameSystem = game.system;
                tracks.push_back(std::move(listing));
            }
        }
    }
};

const CatalogFixture& fixture() {
    static const CatalogFixture made;
    return made;
}

// Pumps main until `done` holds, without sleeping: the time measured is the pipeline's.
template <typename F>
void pumpUntil(pc::MainDispatcher& main, F done) {
    while (true) {
        main.runPending();
        if (done())
            return;
    }
}

// What the last state on main said, noted by the collector (reading state().value() would copy every row). Rows
// are looked at as a screen looks at them: only the watched track's, found by its id.
struct Seen {
    std::string query;
    library::TrackArrangement arrangement = library::TrackArrangement::TITLE;
    // The track whose row is waited for to be marked current, and `current` set to it once it is.
    std::optional<std::string> watched;
    std::optional<std::string> current;
    std::size_t rows = 0;
    bool loading = true;
};

template <typename State>
void note(Seen& seen, const State& state) {
    seen.query = state.query;
    seen.loading = state.isLoading;
    seen.rows = state.tracks.size();
    seen.current.reset();
    if (seen.watched) {
        const std::optional<std::size_t> at = state.tracks.find(*seen.watched);
        if (at && state.tracks[*at].isCurrent)
            seen.current = seen.watched;
    }
    if constexpr (requires { state.arrangement; })
        seen.arrangement = state.arrangement;
}

// A view model over a fake catalog holding the fixture, its states built on a pool of list workers.
template <typename Model>
struct ModelFixture {
    std::shared_ptr<pc::MainDispatcher> main = pc::MainDispatcher::forTests();
    std::shared_ptr<pc::ThreadPool> workers = std::make_shared<pc::ThreadPool>("list-workers", "list-workers", 2);
    std::shared_ptr<orv::testing::fakes::FakeCatalogRepository> catalog =
        std::make_shared<orv::testing::fakes::FakeCatalogRepository>();
    std::shared_ptr<orv::testing::fakes::FakePlaybackController> player =
        std::make_shared<orv::testing::fakes::FakePlaybackController>();
    orv::ui::lifecycle::ViewModelStore store{main};
    std::shared_ptr<Model> model;
    Seen seen;
    pc::Subscription collecting;

    template <typename Make>
    explicit ModelFixture(Make make) {
        catalog->games.set(fixture().games);
        catalog->allTracks.set(fixture().tracks);
        catalog->searchableTracks.set(fixture().tracks);
        model = store.getOrCreate<Model>("", [&] { return make(*this); });
        collecting = model->state().collect(main, [this](const auto& state) { note(seen, state); });
        pumpUntil(*main, [&] { return !seen.loading; });
    }
};

std::shared_ptr<library::TracksViewModel> makeTracks(ModelFixture<library::TracksViewModel>& f) {
    return std::make_shared<library::TracksViewModel>(
        f.catalog, f.player,
        std::make_shared<orv::core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
        std::make_shared<orv::core::userdata::UnsavedPlaylistRepository>(), f.workers, f.main);
}

// Stage 1 alone: the 100,000 listings of one catalog delivery indexed.
void BM_TracksIndex_100k(benchmark::State& state) {
    const auto tracks = std::make_shared<const std::vector<model::TrackListing>>(fixture().tracks);
    for (auto _ : state) {
        auto index = library::indexTracks(tracks);
        benchmark::DoNotOptimize(index);
    }
}
BENCHMARK(BM_TracksIndex_100k)->Unit(benchmark::kMillisecond);

// A keystroke in the tracks list (search and rows again) to the new state on main; alternating between two
// queries so each one is a change.
void BM_TracksKeystroke(benchmark::State& state) {
    ModelFixture<library::TracksViewModel> f(makeTracks);
    const std::string queries[] = {"mega", "meg"};
    int n = 0;
    for (auto _ : state) {
        const std::string& query = queries[n++ % 2];
        f.model->onIntent(library::TracksIntent::QueryChanged{query});
        pumpUntil(*f.main, [&] { return f.seen.query == query; });
    }
}
BENCHMARK(BM_TracksKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// An arrangement change (sort, search, rows) to the new state on main, over all tracks.
void BM_TracksArrangementChange(benchmark::State& state) {
    ModelFixture<library::TracksViewModel> f(makeTracks);
    int n = 0;
    for (auto _ : state) {
        const auto arrangement = n++ % 2 ? library::TrackArrangement::TITLE : library::TrackArrangement::GAME;
        f.model->onIntent(library::TracksIntent::Arrange{arrangement});
        pumpUntil(*f.main, [&] { return f.seen.arrangement == arrangement; });
    }
}
BENCHMARK(BM_TracksArrangementChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The player moving to another track: the rows marked again (no search, no sort), all 100,000 shown.
void BM_TracksNewCurrentTrack(benchmark::State& state) {
    ModelFixture<library::TracksViewModel> f(makeTracks);
    const auto& tracks = fixture().tracks;
    std::size_t n = 0;
    for (auto _ : state) {
        const std::string& id = tracks[(n++ * 7919) % tracks.size()].track.id;
        f.seen.watched = id;
        f.player->setCurrent({id}, 0);
        pumpUntil(*f.main, [&] { return f.seen.current == id; });
    }
}
BENCHMARK(BM_TracksNewCurrentTrack)->Unit(benchmark::kMillisecond)->UseRealTime();

// Typing "mega man" into the search, one keystroke at a time, each to its state on main; the median and the worst
// keystroke of all iterations are the counters.
void BM_SearchTypingMegaMan(benchmark::State& state) {
    ModelFixture<library::SearchViewModel> f([](ModelFixture<library::SearchViewModel>& m) {
        return std::make_shared<library::SearchViewModel>(m.catalog, m.player, m.workers);
    });
    const std::string typed = "mega man";
    std::vector<double> keystrokesMs;
    for (auto _ : state) {
        for (std::size_t length = 1; length <= typed.size(); ++length) {
            const std::string query = typed.substr(0, length);
            const auto start = Clock::now();
            f.model->onIntent(library::SearchIntent::QueryChanged{query});
            pumpUntil(*f.main, [&] { return f.seen.query == query; });
            keystrokesMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
        state.PauseTiming();
        f.model->onIntent(library::SearchIntent::QueryChanged{""});
        pumpUntil(*f.main, [&] { return f.seen.query.empty(); });
        state.ResumeTiming();
    }
    // The first typing makes the track rows; later typings find most of them made.
    const auto firstTyping = keystrokesMs.begin() + static_cast<std::ptrdiff_t>(typed.size());
    state.counters["first_typing_worst_ms"] = *std::max_element(keystrokesMs.begin(), firstTyping);
    if (firstTyping != keystrokesMs.end())
        state.counters["later_worst_ms"] = *std::max_element(firstTyping, keystrokesMs.end());
    std::sort(keystrokesMs.begin(), keystrokesMs.end());
    state.counters["median_ms"] = keystrokesMs[keystrokesMs.size() / 2];
    state.counters["worst_ms"] = keystrokesMs.back();
}
BENCHMARK(BM_SearchTypingMegaMan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rows a 1,080 px window shows at density 1 (48 dp each).
constexpr std::size_t SCREENFUL = 23;

// The same catalog in a catalog.db; a new tracks view model's first state with every track, from the collection
// to the state on main (the queries, the index, the arrangement and the rows); the counter first_screenful_ms (the
// median) is the time to the first state on main holding a screenful of rows (read through catalog.db's title keys
// before the whole list is there). Argument 1: the repository's
// observeAllTracks alone, its first delivery on main, for comparison.
void BM_TracksFirstStateFromCatalogDb(benchmark::State& state) {
    namespace db = orv::core::database;
    orv::testing::TempDir dir("orveltide-bench");
    auto database = db::createCatalogDatabase(dir / "catalog.db");
    {
        db::CatalogContents c;
        for (int p = 0; p < 100; ++p)
            c.publishers.push_back({"pub-" + std::to_string(p), "Publisher " + std::to_string(p)});
        for (const model::Game& game : fixture().games) {
            const std::string source = "src-" + game.id;
            c.games.push_back({game.id, game.title, "NES", 1990, game.publisher->id, std::nullopt, std::nullopt});
            c.sources.push_back({source, game.id, game.id + ".nsf", std::string(64, 'a'), "NSF", game.id + ".nsf",
                                 std::nullopt, std::nullopt, true});
        }
        for (const model::TrackListing& l : fixture().tracks) {
            c.tracks.push_back({l.track.id, l.track.gameId, "src-" + l.track.gameId, l.track.position - 1,
                                l.track.position, l.track.title, l.track.lengthMs, std::nullopt, std::nullopt});
        }
        database->catalogDao().replaceCatalog(c);
    }
    pc::MutableStateFlow<std::string> language{std::string("en")};
    // Main sleeps until the next post between its turns, as the program's main loop does: a main that spins takes a
    // core and the dispatchers' locks from the workers it waits for.
    orv::testing::PostSignal posts;
    auto main = std::make_shared<pc::MainDispatcher>(std::make_shared<pc::VirtualClock>(), posts.wakeUp());
    auto pumpUntil = [&](auto done) {
        orv::testing::pumpUntil(
            posts, [&] { main->runPending(); }, done);
    };
    auto workers = std::make_shared<pc::ThreadPool>("list-workers", "list-workers", 2);
    auto player = std::make_shared<orv::testing::fakes::FakePlaybackController>();
    if (state.range(0) == 1) {
        for (auto _ : state) {
            auto catalog = orv::core::catalogdata::createCatalogRepository(database, language, pc::Dispatchers::io());
            std::atomic<bool> got{false};
            auto direct =
                catalog->observeAllTracks().collect(main, [&](const orv::core::catalogdata::TrackListings& l) {
                    if (l->size() == fixture().tracks.size())
                        got = true;
                });
            pumpUntil([&] { return got.load(); });
            direct.unsubscribe();
            main->runPending();
        }
        return;
    }
    std::vector<double> firstScreenfulMs;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto catalog = orv::core::catalogdata::createCatalogRepository(database, language, pc::Dispatchers::io());
        orv::ui::lifecycle::ViewModelStore store{main};
        auto vm = store.getOrCreate<library::TracksViewModel>("", [&] {
            return std::make_shared<library::TracksViewModel>(
                catalog, player,
                std::make_shared<orv::core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{1}; }),
                std::make_shared<orv::core::userdata::UnsavedPlaylistRepository>(), workers, main);
        });
        Seen seen;
        std::optional<Clock::time_point> screenful;
        auto collecting = vm->state().collect(main, [&](const library::TracksState& s) {
            note(seen, s);
            // The rows a screen shows of the state.
            for (std::size_t i = 0; i < std::min(SCREENFUL, s.tracks.size()); ++i)
                benchmark::DoNotOptimize(s.tracks[i].id.data());
            if (!screenful && s.tracks.size() >= SCREENFUL)
                screenful = Clock::now();
        });
        pumpUntil([&] { return seen.rows == fixture().tracks.size(); });
        firstScreenfulMs.push_back(std::chrono::duration<double, std::milli>(*screenful - start).count());
        state.PauseTiming();
        collecting.unsubscribe();
        store.clear();
        main->runPending();
        state.ResumeTiming();
    }
    std::sort(firstScreenfulMs.begin(), firstScreenfulMs.end());
    state.counters["first_screenful_ms"] = firstScreenfulMs[firstScreenfulMs.size() / 2];
}
BENCHMARK(BM_TracksFirstStateFromCatalogDb)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

// The tracks screen over all 100,000 rows in a 1,920 x 1,080 window at density 1: the fast scroller's thumb taken
// and dragged down in 4 px steps, each step's move to the drawn frame (the jump, the rows composed for the new
// place, the bubble).
namespace {

void BM_TracksThumbDragFrame(benchmark::State& state) {
    orv::design::component::testing::ComponentHost host({.width = 1920, .height = 1080, .density = {1}});
    const std::set<std::string> none;
    std::vector<std::shared_ptr<const library::TrackRowItem>> rows;
    for (const auto& listing : fixture().tracks)
        rows.push_back(std::make_shared<const library::TrackRowItem>(library::toRowItem(listing, {}, none, none)));
    const library::TracksState tracks{.isLoading = false,
                                      .tracks = library::RowList<library::TrackRowItem>(std::move(rows)),
                                      .consoles = {model::Console::NES, model::Console::SNES}};
    host.setContent([&] { library::TracksScreen(tracks, [](const library::TracksIntent&) {}); });
    // The thumb: the dim ink in the window's right strip.
    const auto& dim = orv::design::theme::DarkOrvelColors.textDim;
    const auto thumb = host.inkBox({1870, 0, 1920, 1080}, dim);
    if (thumb.isEmpty()) {
        state.SkipWithError("no thumb");
        return;
    }
    const float x = static_cast<float>(thumb.left + thumb.right) / 2.f;
    const float top = static_cast<float>(thumb.top + thumb.bottom) / 2.f;
    float y = top;
    host.tester.press({x, y});
    const auto draws = host.tester.drawCount();
    const auto recompositions = host.tester.recompositionCount();
    for (auto _ : state) {
        y += 4.f;
        if (y > 1000.f) {
            state.PauseTiming();
            host.tester.release({x, y});
            y = top;
            host.tester.press({x, y});
            state.ResumeTiming();
        }
        host.tester.moveTo({x, y});
    }
    state.counters["draws/step"] =
        static_cast<double>(host.tester.drawCount() - draws) / static_cast<double>(state.iterations());
    state.counters["recompositions/step"] = static_cast<double>(host.tester.recompositionCount() - recompositions) /
                                            static_cast<double>(state.iterations());
    host.tester.release({x, y});
}
BENCHMARK(BM_TracksThumbDragFrame)->Unit(benchmark::kMillisecond);

}  // namespace
