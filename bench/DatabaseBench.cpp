#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "core/database/CatalogDatabase.hpp"
#include "core/database/FilePages.hpp"
#include "core/database/tests/CraftedPages.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "testing/TempDir.hpp"

namespace {

namespace db = orv::core::database;

// 10,000 games with one source each and 10 tracks per source (100,000 tracks), a publisher per 100 games, one
// composer credit and one localized title per game.
const db::CatalogContents& bigCatalog() {
    static const db::CatalogContents contents = [] {
        db::CatalogContents c;
        for (int p = 0; p < 100; ++p)
            c.publishers.push_back({"pub-" + std::to_string(p), "Publisher " + std::to_string(p)});
        c.composers.push_back({"comp", "Composer"});
        for (int g = 0; g < 10'000; ++g) {
            std::string game = "game-" + std::to_string(g);
            std::string source = "src-" + std::to_string(g);
            c.games.push_back({game, "Game " + std::to_string(g), "NES", 1985 + g % 20,
                               "pub-" + std::to_string(g % 100), std::nullopt, std::nullopt});
            c.gameComposers.push_back({game, "comp", 0});
            c.sources.push_back({source, game, game + ".nsf", std::string(64, 'a'), "NSF", game + ".nsf", std::nullopt,
                                 std::nullopt, true});
            c.gameLocalizations.push_back({game, "ja", "ゲーム " + std::to_string(g)});
            for (int t = 0; t < 10; ++t) {
                c.tracks.push_back({source + ":" + std::to_string(t), game, source, t, t, std::nullopt, 120'000,
                                    std::nullopt, std::nullopt});
            }
        }
        return c;
    }();
    return contents;
}

void BM_ReplaceCatalog_10kGames_100kTracks(benchmark::State& state) {
    orv::testing::TempDir dir("orveltide-bench");
    auto catalog = db::createCatalogDatabase(dir / "catalog.db");
    const auto& contents = bigCatalog();
    for (auto _ : state) {
        catalog->catalogDao().replaceCatalog(contents);
    }
    state.counters["tracks/s"] = benchmark::Counter(static_cast<double>(contents.tracks.size()) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReplaceCatalog_10kGames_100kTracks)->Unit(benchmark::kMillisecond)->Iterations(3);

// The whole-file check each start runs on the IO pool after the first frame, over the catalog above.
void BM_CheckCatalog_10kGames_100kTracks(benchmark::State& state) {
    orv::testing::TempDir dir("orveltide-bench");
    {
        auto writing = db::createCatalogDatabase(dir / "catalog.db");
        writing->catalogDao().replaceCatalog(bigCatalog());
    }
    auto catalog = db::createCatalogDatabase(dir / "catalog.db");
    for (auto _ : state) {
        if (!catalog->check())
            state.SkipWithError("the catalog failed its check");
    }
    state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(dir / "catalog.db")) / (1 << 20);
}
BENCHMARK(BM_CheckCatalog_10kGames_100kTracks)->Unit(benchmark::kMillisecond);

// A meta write and the observed query's new emission of it: commit, notification, SELECT on the IO pool, delivery.
void BM_ObservedQueryRoundTrip(benchmark::State& state) {
    orv::testing::TempDir dir("orveltide-bench");
    auto catalog = db::createCatalogDatabase(dir / "catalog.db");
    auto& dao = catalog->catalogDao();
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::string> latest;
    auto subscription = dao.observeMeta("k").collect(orv::platform::concurrent::Dispatchers::io(),
                                                     [&](const std::optional<std::string>& value) {
                                                         std::lock_guard lock(mutex);
                                                         latest = value;
                                                         changed.notify_all();
                                                     });
    int64_t n = 0;
    for (auto _ : state) {
        std::string value = std::to_string(++n);
        dao.putMeta({"k", value});
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return latest == value; });
    }
}
BENCHMARK(BM_ObservedQueryRoundTrip)->Unit(benchmark::kMicrosecond);

// The page reader over a crafted damaged file as a mend reads it (the schema table, then the pages no tree reached),
// every cell of which runs onto one overflow page that goes on to itself. The counter ms_per_mib stays flat as the
// file grows when the reading is linear in its pages.
void BM_FilePagesCraftedChains(benchmark::State& state) {
    const auto image = db::testing::selfLinkedOverflowImage(static_cast<std::uint32_t>(state.range(0)));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        db::FilePages pages(image, {});
        benchmark::DoNotOptimize(pages.readTree(1, db::TreeKind::TABLE));
        benchmark::DoNotOptimize(pages.unreachedTrees(db::TreeKind::TABLE));
        benchmark::DoNotOptimize(pages.unreachedTrees(db::TreeKind::INDEX));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double mib = static_cast<double>(image.size()) / (1 << 20);
    state.counters["ms_per_mib"] = seconds * 1000 / static_cast<double>(state.iterations()) / mib;
}
BENCHMARK(BM_FilePagesCraftedChains)->RangeMultiplier(2)->Range(256 << 10, 8 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
