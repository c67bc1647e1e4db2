/*
 * Times how long a playlist's rows take to build from a large catalog, once with a fixed set of
 * favourites and once with that set rebuilt on each pass. Both benchmarks read one immutable
 * fixture, made on first use and before their timed loops, so its cost stays out of the figures.
 * Comparing the two shows what rebuilding the favourites adds.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "feature/playlist/PlaylistRows.hpp"

namespace {

using namespace orv::feature::playlist;

// A catalog of 100,000 tracks (1,000 games of 100) and a playlist of every tenth one, 10,000 entries.
struct PlaylistFixture {
    TracksById tracks;
    std::vector<orv::core::userdata::PlaylistEntry> entries;
    std::vector<std::string> favoriteIds;

    PlaylistFixture() {
        std::vector<orv::core::model::TrackListing> listings;
        listings.reserve(100'000);
        for (int n = 0; n < 100'000; ++n) {
            orv::core::model::TrackListing l;
            // Track 12,345 becomes "source-123:45" in "game-123", at position 46, since positions
            // count from 1.
            l.track.id = "source-" + std::to_string(n / 100) + ":" + std::to_string(n % 100);
            l.track.gameId = "game-" + std::to_string(n / 100);
            l.track.position = n % 100 + 1;
            // Every seventh track keeps an empty title, so the rows also meet untitled tracks.
            if (n % 7 != 0)
                l.track.title = "Stage " + std::to_string(n % 100);
            l.track.lengthMs = 90'000 + n % 60'000;
            l.gameTitle = "Game number " + std::to_string(n / 100);
            if (n % 3 == 0)
                l.gameArtwork = "https://pictures.example/" + std::to_string(n / 100) + ".png";
            listings.push_back(std::move(l));
        }
        // `listings` is moved from here on; the ids below must be read through `shared`.
        const auto shared = std::make_shared<const std::vector<orv::core::model::TrackListing>>(std::move(listings));
        tracks = indexTracks(shared);
        for (int n = 0; n < 10'000; ++n)
            entries.push_back({n + 1, (*shared)[static_cast<size_t>(n) * 10].track.id});
        // The highest index is 999 * 37 = 36,963, within the catalog. Only multiples of 370 are
        // also in the playlist, so 100 entries are favourites.
        for (int n = 0; n < 1'000; ++n)
            favoriteIds.push_back((*shared)[static_cast<size_t>(n) * 37].track.id);
    }
};

const PlaylistFixture& fixture() {
    static const PlaylistFixture made;
    return made;
}

// The playlist tab's rows: 10,000 entries looked up among 100,000 catalog tracks.
void BM_ReducePlaylist(benchmark::State& state) {
    const PlaylistFixture& f = fixture();
    // Built outside the loop, so only the reduction is timed.
    const FavoriteTrackIds favorites(f.favoriteIds.begin(), f.favoriteIds.end());
    const Playing playing{.trackId = f.entries[5000].trackId};
    for (auto _ : state) {
        PlaylistState rows = reducePlaylist(f.entries, f.tracks, favorites, playing, std::nullopt);
        benchmark::DoNotOptimize(rows);
    }
    // Makes the reported rate playlist entries per second, not passes.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.entries.size()));
}
BENCHMARK(BM_ReducePlaylist)->Unit(benchmark::kMillisecond);

// What one favourite toggled anywhere costs the tab: the set of 1,000 favourite ids rebuilt, then the rows again.
void BM_ReassemblyAfterAFavoriteToggles(benchmark::State& state) {
    const PlaylistFixture& f = fixture();
    // A copy, because the loop changes it and the fixture is shared.
    std::vector<std::string> ids = f.favoriteIds;
    const Playing playing{.trackId = f.entries[5000].trackId};
    bool added = false;
    for (auto _ : state) {
        // Odd passes append track 420, which is not a multiple of 37 and so is new to the set
        // (1,001 ids); even passes pop that same id (1,000 again), so the list never grows with
        // the iterations.
        added = !added;
        if (added)
            ids.push_back(f.entries[42].trackId);
        else
            ids.pop_back();
        const FavoriteTrackIds favorites(ids.begin(), ids.end());
        PlaylistState rows = reducePlaylist(f.entries, f.tracks, favorites, playing, std::nullopt);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ReassemblyAfterAFavoriteToggles)->Unit(benchmark::kMillisecond);

}  // namespace
