// The user's files: reading a full-size favorites backup against libxml2 reading the same bytes, and importing a
// playlist of 100,000 links (the parse alone, and the whole job into a real user.db).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <memory>
#include <string>
#include <vector>

#include "core/catalogdata/tests/FakeCatalogRepository.hpp"
#include "core/database/UserDatabase.hpp"
#include "core/userdata/FavoritesBackupFile.hpp"
#include "core/userdata/RoomPlaylistRepository.hpp"
#include "core/userdata/TrackLinkM3u.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/Scope.hpp"
#include "services/favoritesbackup/tests/MemoryBackupFile.hpp"
#include "services/library/tests/RecordingLog.hpp"
#include "services/playlistfiles/PlaylistFileJobs.hpp"
#include "testing/TempDir.hpp"

namespace {

using orv::core::userdata::FavoritesBackupFile;
using orv::core::userdata::TrackLinkM3u;

// About 60,000 favorites with titles, just under the 8 MiB a backup may have.
const std::vector<std::uint8_t>& fullBackup() {
    // Built by the first call, which both backup benchmarks make before their timed loop, so
    // neither figure includes the building and both read the same bytes.
    static const std::vector<std::uint8_t> bytes = [] {
        std::vector<FavoritesBackupFile::Entry> games;
        std::vector<FavoritesBackupFile::Entry> tracks;
        // The "&" in these titles and the quotes in the track titles are characters with a meaning
        // in XML, so the file has escaped text for a reader to undo.
        for (int i = 0; i < 6'000; ++i) {
            games.push_back({{"game-" + std::to_string(i) + "-0123456789", 1'700'000'000'000 + i},
                             "A Game Title Number " + std::to_string(i) + " & Friends",
                             std::nullopt});
        }
        // The modulo spreads the tracks over the 6,000 game numbers: tracks 1 and 6,001 both name
        // game 1, so each game title stands on nine tracks.
        for (int i = 0; i < 54'000; ++i) {
            tracks.push_back({{"track-" + std::to_string(i) + "-0123456789", 1'700'000'000'000 - i},
                              "Track \"No\" " + std::to_string(i) + " of the Stage",
                              "Game Number " + std::to_string(i % 6'000)});
        }
        const std::string text = FavoritesBackupFile::write(1'700'000'000'000, games, tracks);
        // Throwing here leaves the static uninitialised, so the next call builds the backup again
        // instead of measuring an oversized one.
        if (text.size() > FavoritesBackupFile::MAX_BYTES)
            throw std::runtime_error("the benchmark backup is too large");
        return std::vector<std::uint8_t>(text.begin(), text.end());
    }();
    return bytes;
}

void BM_FavoritesBackupRead(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = fullBackup();
    for (auto _ : state)
        benchmark::DoNotOptimize(FavoritesBackupFile::read(bytes));
    // Input bytes, not entries, are counted here and in the libxml2 benchmark, so the two rates
    // compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_FavoritesBackupRead)->Unit(benchmark::kMillisecond);

// The anchor: libxml2 building its tree of the same bytes.
void BM_FavoritesBackupLibxml2(benchmark::State& state) {
    const std::vector<std::uint8_t>& bytes = fullBackup();
    for (auto _ : state) {
        // XML_PARSE_HUGE lifts the parser's built-in size limits and XML_PARSE_NONET keeps it off
        // the network. The size is an int for libxml2, and the limit checked in fullBackup() keeps
        // the cast in range.
        xmlDoc* doc = xmlReadMemory(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()),
                                    nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        benchmark::DoNotOptimize(doc);
        // The caller owns the tree, and freeing it inside the loop makes its release part of the
        // measured time.
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_FavoritesBackupLibxml2)->Unit(benchmark::kMillisecond);

// Writes two lines for each link: for 0, an #EXTINF line with the title "Game - Track 0", then
// "orveltide:track:track-0". The ids must agree with those BM_PlaylistImport100k gives its
// catalog.
std::string playlistText(int links) {
    std::string text = "#EXTM3U\n#PLAYLIST:Orveltide\n";
    for (int i = 0; i < links; ++i)
        text += "#EXTINF:120,Game - Track " + std::to_string(i) + "\norveltide:track:track-" + std::to_string(i) + "\n";
    return text;
}

void BM_PlaylistParse100k(benchmark::State& state) {
    const std::string text = playlistText(100'000);
    // A view of the string's own memory without a copy, so `text` has to outlive the loop.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(TrackLinkM3u::read(bytes));
}
BENCHMARK(BM_PlaylistParse100k)->Unit(benchmark::kMillisecond);

// The whole import job: read, parse, check against a catalog of the same 100,000 tracks, replace the playlist in
// user.db.
void BM_PlaylistImport100k(benchmark::State& state) {
    namespace concurrent = orv::platform::concurrent;
    // Declared before the database, so it is destroyed after that local has let go of the file
    // inside the folder.
    orv::testing::TempDir folder("orveltide-playlistbench");
    auto database = orv::core::database::createUserDatabase(folder / "user.db");
    // This shared_ptr points at the DAO but shares ownership of the database, so the DAO cannot
    // outlive the object it belongs to.
    auto playlist = std::make_shared<orv::core::userdata::RoomPlaylistRepository>(
        std::shared_ptr<orv::core::database::PlaylistDao>(database, &database->playlistDao()));
    auto catalog = std::make_shared<orv::core::catalogdata::testing::FakeCatalogRepository>();
    std::vector<orv::core::model::TrackListing> listings(100'000);
    for (int i = 0; i < 100'000; ++i)
        listings[static_cast<std::size_t>(i)].track.id = "track-" + std::to_string(i);
    catalog->tracks.setValue(listings);
    // The scope and the import jobs share this dispatcher, and the runUntilIdle() call in the loop
    // drives the launched import.
    const auto main = concurrent::MainDispatcher::forTests();
    concurrent::Scope scope("the bench scope", main);
    orv::services::playlistfiles::PlaylistFileJobs files(
        playlist, catalog, [] { return std::int64_t{0}; },
        std::make_shared<orv::services::library::testing::RecordingLog>(), main);
    const auto file =
        std::make_shared<orv::services::favoritesbackup::testing::MemoryBackupFile>(playlistText(100'000));
    // The first pass fills an empty playlist; each later one replaces the list that the pass
    // before it left in the same database.
    for (auto _ : state) {
        scope.launch(files.importFrom(file));
        main->runUntilIdle();
    }
    // Checked once after the timing, and by count alone.
    if (playlist->trackIds().size() != 100'000)
        state.SkipWithError("the import did not fill the playlist");
}
BENCHMARK(BM_PlaylistImport100k)->Unit(benchmark::kMillisecond);

}  // namespace
