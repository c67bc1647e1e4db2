// A library that an older build catalogued, with the user's favourites and fetched pictures, taken up by this
// build, and a library that loses a game and gets it back: the real library store over temporary folders, the real
// decoders' probe, the seeder with the user's marks, catalog.db and user.db as real SQLite files.
#include "core/catalog/SearchText.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/database/UserDatabase.hpp"
#include "core/database/tests/DatabaseTesting.hpp"
#include "core/userdata/UserData.hpp"
#include "feature/favorites/FavoritesViewModel.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "linux/LinuxBundledMusic.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "linux/LinuxMusicFolder.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "services/library/CatalogRefresher.hpp"
#include "services/library/DecoderProbe.hpp"
#include "services/library/LibrarySoundtrackStore.hpp"
#include "services/library/UserGameMarks.hpp"
#include "services/library/tests/RecordingLog.hpp"
#include "shared/music/VgmMaker.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orv::linux {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using core::userdata::Favorite;

std::string idOfKey(const std::string& key) {
    return "local-" + platform::hash::Sha256::hex(key).substr(0, 16);
}

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

class KeptMarksUpgradeTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    std::shared_ptr<platform::files::PosixFileSystem> files = std::make_shared<platform::files::PosixFileSystem>();
    std::shared_ptr<LinuxMusicFolder> music = std::make_shared<LinuxMusicFolder>(dir / "imported-music", files);
    std::shared_ptr<LinuxFetchedPictures> pictures =
        std::make_shared<LinuxFetchedPictures>(dir / "fetched-artwork", files);
    std::shared_ptr<services::library::LibrarySoundtrackStore> store =
        std::make_shared<services::library::LibrarySoundtrackStore>(
            std::make_shared<LinuxBundledMusic>(dir / "bundle", "test", files), music,
            std::make_shared<LinuxAddOnStorage>(
                dir / "add-ons", dir / "add-on-downloads", [] { return std::optional<std::int64_t>(); }, files),
            pictures);
    std::shared_ptr<playback::api::AudioDecoderFactory> decoders = playback::decoders::makeDecoderChain();
    std::shared_ptr<services::library::testing::RecordingLog> log =
        std::make_shared<services::library::testing::RecordingLog>();

    services::library::CatalogRefresher refresherOf(std::shared_ptr<core::database::CatalogDatabase> database,
                                                    std::shared_ptr<core::catalogdata::KeptGameMarks> marks,
                                                    platform::concurrent::DispatcherPtr later = nullptr) {
        return services::library::CatalogRefresher{
            std::make_shared<core::catalogdata::CatalogSeeder>(
                std::move(database), store,
                services::library::probeInspector(
                    [f = decoders](std::span<const std::uint8_t> bytes) { return f->probe(bytes); }),
                std::move(marks)),
            log, std::move(later), [] {}};
    }

    // id -> system and artwork of every game in catalog.db.
    std::map<std::string, std::pair<std::string, std::string>> gamesIn(core::database::CatalogDatabase& database) {
        return database.database()->read([](core::database::Connection& connection) {
            std::map<std::string, std::pair<std::string, std::string>> games;
            SQLite::Statement query(connection, "SELECT id, system, IFNULL(artwork, '') FROM game");
            while (query.executeStep())
                games[query.getColumn(0).getString()] = {query.getColumn(1).getString(),
                                                         query.getColumn(2).getString()};
            return games;
        });
    }

    // catalog.db changed by `statements`, each with as many of `values` as its highest parameter needs, and given
    // an older build's seed version and a fingerprint no library has, as an older build would have left it.
    void asOlderBuildWroteIt(std::initializer_list<const char*> statements, const std::vector<std::string>& values) {
        SQLite::Database catalog((dir / "catalog.db").string(), SQLite::OPEN_READWRITE);
        for (const char* sql : statements) {
            SQLite::Statement update(catalog, sql);
            for (int i = 0; i < update.getBindParameterCount(); ++i)
                update.bind(i + 1, values.at(static_cast<std::size_t>(i)));
            update.exec();
        }
        catalog.exec("UPDATE catalog_meta SET value = 'orveltide-seed-10:older' WHERE key = 'seed_content_version'");
        catalog.exec("UPDATE catalog_meta SET value = 'older' WHERE key = 'seed_fingerprint'");
    }

    // This build's launch over the files and databases in `dir`: the catalog, the user's data and the refresher
    // that carries the user's marks.
    struct Launch {
        std::shared_ptr<core::database::CatalogDatabase> database;
        std::shared_ptr<core::userdata::UserData> userData;
        services::library::CatalogRefresher refresher;
    };
    Launch launch() {
        auto database = core::database::createCatalogDatabase(dir / "catalog.db");
        auto userData = core::userdata::createUserData(
            {.databasePath = dir / "user.db", .files = files, .now = [] { return std::int64_t{9000}; }});
        auto marks = std::make_shared<services::library::UserGameMarks>(userData->favorites(), pictures);
        return {database, userData, refresherOf(database, std::move(marks))};
    }

    // The ids of the Mega Drive and the MSX game of olderBuildsLibrary(), in this build and in the older one.
    const std::string mdNow = idOfKey("VGM:" + core::catalog::SearchText::fold("Hedgehog Run") + ":MD");
    const std::string msxNow = idOfKey("VGM:" + core::catalog::SearchText::fold("Salamander") + ":MSX");
    const std::string mdBefore = idOfKey("VGM:" + core::catalog::SearchText::fold("Hedgehog Run"));
    const std::string msxBefore = idOfKey("VGM:" + core::catalog::SearchText::fold("Salamander"));

    // A Mega Drive VGM and an MSX VGM as an older build left them: one game each under the key of format and title
    // alone (the MSX one filed under the Master System), each with its fetched picture and a favourite in user.db.
    void olderBuildsLibrary() {
        namespace maker = orv::shared::music;
        music->put("green hill.vgm", maker::makeVgm({.fmChip = maker::VgmFmChip::YM2612,
                                                     .title = "Green Hill",
                                                     .game = "Hedgehog Run",
                                                     .system = "Sega Mega Drive"}));
        std::ifstream real(fs::path(ORV_SOURCE_DIR) / "machines/fixtures/real-music/msxgl_scc_salamander_02.vgm",
                           std::ios::binary);
        music->put("salamander.vgm", Bytes(std::istreambuf_iterator<char>(real), {}));
        // The older build's catalog: these games under the older ids (the MSX one as a Master System game), each
        // showing its fetched picture, and the older build's seed version.
        {
            const auto database = core::database::createCatalogDatabase(dir / "catalog.db");
            refresherOf(database, nullptr).refresh();
            ASSERT_EQ(gamesIn(*database).count(mdNow), 1u) << ::testing::PrintToString(log->lines());
            ASSERT_EQ(gamesIn(*database).count(msxNow), 1u);
        }
        for (const std::vector<std::string>& game :
             {std::vector<std::string>{mdNow, mdBefore, "MD"}, std::vector<std::string>{msxNow, msxBefore, "SMS"}}) {
            asOlderBuildWroteIt(
                {"UPDATE game SET id = ?2, system = ?3, artwork = 'fetched:' || ?2 || '.png' WHERE id = ?1",
                 "UPDATE soundtrack_source SET gameId = ?2 WHERE gameId = ?1",
                 "UPDATE track SET gameId = ?2 WHERE gameId = ?1"},
                game);
        }
        pictures->write(mdBefore + ".png", bytesOf("\x89PNG the hedgehog"));
        pictures->write(msxBefore + ".png", bytesOf("\x89PNG the ship"));
        {
            const auto user = core::database::createUserDatabase(dir / "user.db");
            user->favoritesDao().addGames({{mdBefore, 1000}, {msxBefore, 2000}, {"nes-quest", 3000}});
        }
    }

    std::size_t seededLines() {
        const auto lines = log->lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("Catalog seeded") != std::string::npos;
        }));
    }
};

// A Mega Drive VGM and an MSX VGM were one game each under the key of format and title alone (the MSX one filed
// under the Master System); this build adds their systems to the key. At its first rebuild both games keep their
// favourites, with the times they were marked, and their fetched pictures, which the new catalog shows; the next
// refresh finds nothing to build again, and a later rebuild moves nothing twice.
TEST_F(KeptMarksUpgradeTest, AGameWhoseIdChangesKeepsItsFavouriteAndItsPicture) {
    olderBuildsLibrary();
    ASSERT_FALSE(HasFatalFailure());

    auto [database, userData, refresher] = launch();
    const std::size_t before = seededLines();
    refresher.refresh();
    EXPECT_EQ(seededLines(), before + 1) << ::testing::PrintToString(log->lines());

    const auto games = gamesIn(*database);
    EXPECT_EQ(games.count(mdBefore), 0u);
    EXPECT_EQ(games.count(msxBefore), 0u);
    EXPECT_EQ(games.at(mdNow), (std::pair<std::string, std::string>{"MD", "fetched:" + mdNow + ".png"}));
    EXPECT_EQ(games.at(msxNow), (std::pair<std::string, std::string>{"MSX", "fetched:" + msxNow + ".png"}));
    const std::vector<Favorite> moved{{"nes-quest", 3000}, {msxNow, 2000}, {mdNow, 1000}};
    EXPECT_EQ(userData->favorites()->allFavorites().games, moved);
    auto names = pictures->list();
    std::sort(names.begin(), names.end());
    auto expected = std::vector<std::string>{mdNow + ".png", msxNow + ".png"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(pictures->read(mdNow + ".png"), bytesOf("\x89PNG the hedgehog"));
    EXPECT_EQ(pictures->read(msxNow + ".png"), bytesOf("\x89PNG the ship"));

    // Nothing changed: no rebuild. A new file: a rebuild that moves nothing again.
    refresher.refresh();
    EXPECT_EQ(seededLines(), before + 1) << ::testing::PrintToString(log->lines());
    music->put("other.vgm", orv::shared::music::makeVgm({.title = "Other", .game = "Another Game"}));
    refresher.refresh();
    EXPECT_EQ(seededLines(), before + 2) << ::testing::PrintToString(log->lines());
    EXPECT_EQ(userData->favorites()->allFavorites().games, moved);
    EXPECT_EQ(gamesIn(*database).at(mdNow).second, "fetched:" + mdNow + ".png");
    EXPECT_EQ(pictures->read(mdNow + ".png"), bytesOf("\x89PNG the hedgehog"));
}

// This build's first rebuild moves favourites in user.db, which another program holds at the time: the rebuild fails
// as locked and the older catalog stays. It runs again while the program runs, failing quietly while the lock stays;
// once the lock goes the catalog is rebuilt and the marks move, and no further run follows.
TEST_F(KeptMarksUpgradeTest, ARebuildThatFindsUserDbLockedRunsAgainOnceTheLockGoes) {
    olderBuildsLibrary();
    ASSERT_FALSE(HasFatalFailure());
    const auto userDatabase = core::database::createUserDatabase(dir / "user.db");
    const auto userData =
        std::make_shared<core::userdata::UserData>(userDatabase, nullptr, nullptr, [] { return std::int64_t{9000}; });
    ASSERT_EQ(userData->favorites()->allFavorites().games.size(), 3u);
    // The writer gives up on a held lock at once instead of after SQLite's busy timeout.
    userDatabase->database()->write([](core::database::Connection& connection) { connection.setBusyTimeout(0); });
    auto holder = std::make_unique<SQLite::Database>((dir / "user.db").string(), SQLite::OPEN_READWRITE);
    holder->exec("BEGIN IMMEDIATE");

    const auto later = platform::concurrent::MainDispatcher::forTests();
    const auto database = core::database::createCatalogDatabase(dir / "catalog.db");
    auto refresher = refresherOf(
        database, std::make_shared<services::library::UserGameMarks>(userData->favorites(), pictures), later);
    const std::size_t seeded = seededLines();
    refresher.refresh();
    const auto failed = log->lines();
    EXPECT_EQ(failed.back(), "error: Catalog seeding failed: database is locked");
    EXPECT_EQ(gamesIn(*database).count(mdBefore), 1u);

    later->advanceTimeBy(services::library::CatalogRefresher::LOCKED_RETRY_FIRST_MS);
    EXPECT_EQ(log->lines(), failed) << "still locked, and said once";
    EXPECT_EQ(gamesIn(*database).count(mdBefore), 1u);

    holder.reset();
    later->advanceTimeBy(2 * services::library::CatalogRefresher::LOCKED_RETRY_FIRST_MS);
    EXPECT_EQ(seededLines(), seeded + 1) << ::testing::PrintToString(log->lines());
    const auto games = gamesIn(*database);
    EXPECT_EQ(games.count(mdBefore), 0u);
    EXPECT_EQ(games.at(mdNow), (std::pair<std::string, std::string>{"MD", "fetched:" + mdNow + ".png"}));
    EXPECT_EQ(userData->favorites()->allFavorites().games,
              (std::vector<Favorite>{{"nes-quest", 3000}, {msxNow, 2000}, {mdNow, 1000}}));

    const std::size_t settled = log->lines().size();
    later->advanceTimeBy(services::library::CatalogRefresher::LOCKED_RETRY_LONGEST_MS);
    EXPECT_EQ(log->lines().size(), settled) << ::testing::PrintToString(log->lines());
}

// A Master System game and the Mega Drive, Game Gear and MSX games of the same title, each a game of its own under
// this build's key, the Master System game the user's favourite with a fetched picture. Its file removed, the game
// is gone and its marks stay its own: no game of its title takes them. The file added back, the game has them again.
TEST_F(KeptMarksUpgradeTest, AGameThatIsGoneKeepsItsMarksForWhenItComesBack) {
    namespace maker = orv::shared::music;
    const auto tuneOf = [](const char* system, maker::VgmFmChip chip = maker::VgmFmChip::NONE) {
        return maker::makeVgm({.fmChip = chip, .title = "Green Hill", .game = "Hedgehog Run", .system = system});
    };
    const Bytes masterSystem = tuneOf("Sega Master System");
    music->put("hedgehog gg.vgm", tuneOf("Sega Game Gear"));
    music->put("hedgehog md.vgm", tuneOf("Sega Mega Drive", maker::VgmFmChip::YM2612));
    music->put("hedgehog msx.vgm", tuneOf("MSX"));
    music->put("hedgehog sms.vgm", masterSystem);
    const std::string folded = core::catalog::SearchText::fold("Hedgehog Run");
    const std::string sms = idOfKey("VGM:" + folded);
    using Games = std::map<std::string, std::pair<std::string, std::string>>;
    const Games others{{idOfKey("VGM:" + folded + ":GG"), {"GG", ""}},
                       {idOfKey("VGM:" + folded + ":MD"), {"MD", ""}},
                       {idOfKey("VGM:" + folded + ":MSX"), {"MSX", ""}}};

    const auto database = core::database::createCatalogDatabase(dir / "catalog.db");
    const auto userData = core::userdata::createUserData(
        {.databasePath = dir / "user.db", .files = files, .now = [] { return std::int64_t{9000}; }});
    auto refresher =
        refresherOf(database, std::make_shared<services::library::UserGameMarks>(userData->favorites(), pictures));
    refresher.refresh();
    userData->favorites()->setGameFavorite(sms, true);
    pictures->write(sms + ".png", bytesOf("\x89PNG the hedgehog"));
    refresher.refresh();
    Games all = others;
    all[sms] = {"SMS", "fetched:" + sms + ".png"};
    ASSERT_EQ(gamesIn(*database), all) << ::testing::PrintToString(log->lines());

    const std::vector<Favorite> marked{{sms, 9000}};
    const std::size_t before = seededLines();
    ASSERT_TRUE(music->remove("hedgehog sms.vgm"));
    refresher.refresh();
    EXPECT_EQ(seededLines(), before + 1) << ::testing::PrintToString(log->lines());
    EXPECT_EQ(gamesIn(*database), others);
    EXPECT_EQ(userData->favorites()->allFavorites().games, marked);
    EXPECT_EQ(pictures->list(), std::vector<std::string>{sms + ".png"});

    music->put("hedgehog sms.vgm", masterSystem);
    refresher.refresh();
    EXPECT_EQ(seededLines(), before + 2) << ::testing::PrintToString(log->lines());
    EXPECT_EQ(gamesIn(*database), all);
    EXPECT_EQ(userData->favorites()->allFavorites().games, marked);
    EXPECT_EQ(pictures->read(sms + ".png"), bytesOf("\x89PNG the hedgehog"));
}

// One older game of a title, as an older build filed it, that this build splits in two: its Mega Drive and its
// Game Gear files. The Game Gear files' names come first, and so does their game in the catalog, where it also takes
// the id that the older one moves to when nothing else is known.
struct SplitCase {
    const char* what;
    int megaDriveFiles;
    int gameGearFiles;
    int megaDriveFilesRemovedBeforeTheLaunch;
    bool toMegaDrive;  // where the marks go; else to the Game Gear game
};

std::ostream& operator<<(std::ostream& out, const SplitCase& c) {
    return out << c.what;
}

class KeptMarksOfASplitGameTest : public KeptMarksUpgradeTest, public ::testing::WithParamInterface<SplitCase> {
  protected:
    const std::string folded = core::catalog::SearchText::fold("Hedgehog Run");
    const std::string older = idOfKey("VGM:" + folded);
    const std::string megaDrive = idOfKey("VGM:" + folded + ":MD");
    const std::string gameGear = idOfKey("VGM:" + folded + ":GG");

    static std::string megaDriveFile(int n) { return std::to_string(n + 1) + " md.vgm"; }

    // The files, catalogued as an older build did: one game under the key of format and title alone, showing its
    // fetched picture, the user's favourite in user.db.
    void olderBuildsSplitLibrary(int megaDriveFiles, int gameGearFiles) {
        namespace maker = orv::shared::music;
        for (int n = 0; n < gameGearFiles; ++n)
            music->put("0 gg " + std::to_string(n) + ".vgm",
                       maker::makeVgm(
                           {.title = "Zone " + std::to_string(n), .game = "Hedgehog Run", .system = "Sega Game Gear"}));
        for (int n = 0; n < megaDriveFiles; ++n)
            music->put(megaDriveFile(n), maker::makeVgm({.fmChip = maker::VgmFmChip::YM2612,
                                                         .title = "Act " + std::to_string(n),
                                                         .game = "Hedgehog Run",
                                                         .system = "Sega Mega Drive"}));
        {
            const auto database = core::database::createCatalogDatabase(dir / "catalog.db");
            refresherOf(database, nullptr).refresh();
            const auto games = gamesIn(*database);
            ASSERT_EQ(games.count(megaDrive), 1u) << ::testing::PrintToString(log->lines());
            ASSERT_EQ(games.count(gameGear), 1u);
        }
        asOlderBuildWroteIt(
            {"UPDATE soundtrack_source SET gameId = ?1 WHERE gameId IN (?2, ?3)",
             "UPDATE track SET gameId = ?1 WHERE gameId IN (?2, ?3)",
             "UPDATE game SET id = ?1, system = 'SMS', artwork = 'fetched:' || ?1 || '.png' WHERE id = ?2",
             "DELETE FROM game WHERE id = ?3", "UPDATE game_composer SET gameId = ?1 WHERE gameId = ?2",
             "DELETE FROM game_composer WHERE gameId = ?3", "DELETE FROM game_localization WHERE gameId = ?3",
             "DELETE FROM game_alias WHERE gameId = ?3", "DELETE FROM game_digest WHERE gameId IN (?2, ?3)"},
            {older, megaDrive, gameGear});
        pictures->write(older + ".png", bytesOf("\x89PNG the hedgehog"));
        const auto user = core::database::createUserDatabase(dir / "user.db");
        user->favoritesDao().addGames({{older, 1000}});
    }

    // The ids of the games the Favorites tab lists, from the catalog and the user's favourites as they are, each
    // with the picture its row shows.
    std::vector<std::pair<std::string, std::string>> favoritesListed(
        const std::shared_ptr<core::database::CatalogDatabase>& database, core::userdata::UserData& userData) {
        const platform::concurrent::MutableStateFlow<std::string> language{"en"};
        const auto repository =
            core::catalogdata::createCatalogRepository(database, language, platform::concurrent::Dispatchers::io());
        core::database::testing::Collected<core::catalogdata::Games> games(repository->observeGames());
        const auto listed = games.waitFor(1);
        if (listed.empty())
            return {};
        std::vector<std::string> ids;
        for (const Favorite& favorite : userData.favorites()->allFavorites().games)
            ids.push_back(favorite.id);
        const feature::favorites::Marks none;
        const feature::favorites::FavoritesState state =
            feature::favorites::assembleFavorites({.favoriteGameIds = ids,
                                                   .favoriteTrackIds = {},
                                                   .marks = none,
                                                   .games = *listed.front(),
                                                   .listings = {},
                                                   .currentTrackId = std::nullopt,
                                                   .playlistTrackIds = {}});
        std::vector<std::pair<std::string, std::string>> rows;
        for (const feature::favorites::FavoriteGameItem& item : state.games)
            rows.emplace_back(item.id, item.artwork.value_or(""));
        return rows;
    }
};

// This build's first launch gives the older game's favourite and picture to the game that holds the most of its
// files that are still here (the first in the catalog's order among equals), whichever the move's own new id is,
// and the Favorites tab lists it with the picture. Then the taker's files are removed one by one: while it has one,
// the marks stay with it though the other half is first in the catalog's order; once it has none it is gone, its
// marks stay on its id for when it comes back, and the other half never takes them.
TEST_P(KeptMarksOfASplitGameTest, TheMarksGoToTheHalfWithTheMostFilesAndStayWithIt) {
    const SplitCase& c = GetParam();
    olderBuildsSplitLibrary(c.megaDriveFiles, c.gameGearFiles);
    ASSERT_FALSE(HasFatalFailure());
    for (int n = 0; n < c.megaDriveFilesRemovedBeforeTheLaunch; ++n)
        ASSERT_TRUE(music->remove(megaDriveFile(n)));

    auto [database, userData, refresher] = launch();
    const std::size_t before = seededLines();
    refresher.refresh();
    ASSERT_EQ(seededLines(), before + 1) << ::testing::PrintToString(log->lines());

    const std::string taker = c.toMegaDrive ? megaDrive : gameGear;
    const std::string other = c.toMegaDrive ? gameGear : megaDrive;
    const std::string picture = "fetched:" + taker + ".png";
    using Games = std::map<std::string, std::pair<std::string, std::string>>;
    Games games{{megaDrive, {"MD", ""}}, {gameGear, {"GG", ""}}};
    games[taker].second = picture;
    EXPECT_EQ(gamesIn(*database), games);
    const std::vector<Favorite> marked{{taker, 1000}};
    EXPECT_EQ(userData->favorites()->allFavorites().games, marked);
    EXPECT_EQ(pictures->list(), std::vector<std::string>{taker + ".png"});
    EXPECT_EQ(pictures->read(taker + ".png"), bytesOf("\x89PNG the hedgehog"));
    using Rows = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(favoritesListed(database, *userData), (Rows{{taker, picture}}));

    std::vector<std::string> takersFiles;
    for (const core::userdata::ImportedFile& file : music->list()) {
        if ((file.name.find(" md") != std::string::npos) == c.toMegaDrive)
            takersFiles.push_back(file.name);
    }
    ASSERT_FALSE(takersFiles.empty());
    for (std::size_t left = takersFiles.size(); left-- > 0;) {
        SCOPED_TRACE(std::to_string(left) + " of the taker's files left");
        ASSERT_TRUE(music->remove(takersFiles[left]));
        refresher.refresh();
        const auto now = gamesIn(*database);
        EXPECT_EQ(now.count(taker), left > 0 ? 1u : 0u) << ::testing::PrintToString(log->lines());
        EXPECT_EQ(now.at(other).second, "");
        EXPECT_EQ(userData->favorites()->allFavorites().games, marked);
        EXPECT_EQ(pictures->list(), std::vector<std::string>{taker + ".png"});
        EXPECT_EQ(favoritesListed(database, *userData), (left > 0 ? Rows{{taker, picture}} : Rows{}));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Splits, KeptMarksOfASplitGameTest,
    ::testing::Values(
        SplitCase{"most files on the Mega Drive, the second in the catalog and not the move's own id", 2, 1, 0, true},
        SplitCase{"one file each: the first in the catalog's order", 1, 1, 0, false},
        SplitCase{"most on the Mega Drive until one was removed before the launch: one each", 2, 1, 1, false}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace orv::linux
