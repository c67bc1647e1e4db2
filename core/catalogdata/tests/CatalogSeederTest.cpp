/*
 * Runs the seeder over a fake store, a fake inspector and a real catalog database in a temporary
 * directory, then checks the rows it leaves. A run passes two gates: the recorded version, which
 * can end it before a file is read, and the content fingerprint, which can end it before the
 * catalog is rebuilt. The meta rows seed_content_version, seed_fingerprint and seed_in_progress
 * carry that state from run to run. A test that needs a later run to pass the first gate therefore
 * changes store->version before calling seedIfNeeded again.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <SQLiteCpp/Statement.h>

#include "core/catalog/tests/FakeSoundtrackStore.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/hash/Sha256.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::catalogdata {
namespace {

using catalog::InspectedSoundtrack;
using catalog::testing::bytesOf;
using catalog::testing::FakeInspector;
using catalog::testing::FakeSoundtrackStore;

class CatalogSeederTest : public ::testing::Test {
  protected:
    // Declaration order matters: the database opens inside dir, and the seeder is built from the
    // three members above it. Destruction runs in reverse, so the seeder and this handle on the
    // database go before the directory does.
    orv::testing::TempDir dir;
    std::shared_ptr<database::CatalogDatabase> database = database::createCatalogDatabase(dir / "catalog.db");
    std::shared_ptr<FakeSoundtrackStore> store = std::make_shared<FakeSoundtrackStore>();
    std::shared_ptr<FakeInspector> inspector = std::make_shared<FakeInspector>();
    std::unique_ptr<CatalogSeeder> seeder = std::make_unique<CatalogSeeder>(database, store, inspector);

    // The fallback has two tracks, so a file without an entry in byContent adds two to trackCount:
    // a.nsf and b.nsf give 4.
    CatalogSeederTest() { inspector->fallback = InspectedSoundtrack{"T", "A", std::nullopt, {{}, {}}}; }

    std::optional<std::string> meta(const std::string& key) { return database->catalogDao().getMeta(key); }
    // Computes the fingerprint from the store as it is now, apart from the stored row, so the two
    // can be compared. It scans the store itself, so read counts have to be sampled after calling
    // it.
    std::string fingerprint() {
        std::vector<catalog::ScannedFile> files = catalog::MusicFileScan::scanFiles(*store, *inspector);
        return CatalogSeeder::fingerprintOf(store->readManifests(), files, store->listArtwork());
    }
};

TEST_F(CatalogSeederTest, firstRunSeedsSecondRunReturnsAtTheVersionTest) {
    store->put("a.nsf", bytesOf("a"));
    store->put("b.nsf", bytesOf("b"));
    const catalog::SeedResult first = seeder->seedIfNeeded();
    EXPECT_TRUE(first.seeded);
    EXPECT_EQ(first.gameCount, 2);
    EXPECT_EQ(first.trackCount, 4);
    // The recorded version joins the seeder's own prefix and the store's version, so a change in
    // either one gets past the first gate.
    EXPECT_EQ(meta("seed_content_version"), "orveltide-seed-11:v1");
    EXPECT_EQ(meta("seed_fingerprint"), fingerprint());
    EXPECT_EQ(meta("seed_in_progress"), std::nullopt);

    const int readsBefore = store->reads().at("a.nsf");
    const catalog::SeedResult second = seeder->seedIfNeeded();
    std::ostringstream text;
    text << second;
    // rfind with position 0 can match at the start of the text alone, which makes this a prefix
    // test that ignores the fields after it.
    EXPECT_EQ(text.str().rfind("SeedResult(seeded=false", 0), 0u);
    EXPECT_EQ(second, catalog::SeedResult{});
    EXPECT_EQ(store->reads().at("a.nsf"), readsBefore);  // nothing was read again
    EXPECT_EQ(meta("seed_content_version"), "orveltide-seed-11:v1");
}

TEST_F(CatalogSeederTest, aChangedVersionWithUnchangedFilesOnlyRecordsTheVersion) {
    store->put("a.nsf", bytesOf("a"));
    seeder->seedIfNeeded();
    const auto storedFingerprint = meta("seed_fingerprint");
    store->version = "v2";
    // The delay gives elapsedMs a known lower bound: a result of at least 5 shows that the time
    // spent reading is counted even when nothing is seeded.
    store->readDelay["a.nsf"] = std::chrono::milliseconds(5);
    const int readsBefore = store->reads().at("a.nsf");
    const int inspectionsBefore = inspector->inspections;
    const catalog::SeedResult result = seeder->seedIfNeeded();
    EXPECT_FALSE(result.seeded);
    // The fingerprint is taken from the bytes alone: each file read once, no decoder asked.
    EXPECT_EQ(store->reads().at("a.nsf"), readsBefore + 1);
    EXPECT_EQ(inspector->inspections, inspectionsBefore);
    EXPECT_EQ(result.gameCount, 0);
    EXPECT_GE(result.elapsedMs, 5);
    EXPECT_EQ(meta("seed_content_version"), "orveltide-seed-11:v2");
    EXPECT_EQ(meta("seed_fingerprint"), storedFingerprint);
    EXPECT_EQ(meta("seed_in_progress"), std::nullopt);
}

TEST_F(CatalogSeederTest, theEmptyStoreHasTheFingerprintOfThePrefixLine) {
    // The literal pins the digest itself, while the next check shows which text produces it. A
    // change to the prefix line breaks both.
    EXPECT_EQ(fingerprint(), "a13370c1714cf9336c446108c8047efd63cab7b269bdd230ff3b46bb58561880");
    EXPECT_EQ(fingerprint(), platform::hash::Sha256::hex(std::string_view("orveltide-seed-11\n")));
    const catalog::SeedResult result = seeder->seedIfNeeded();
    // A store without files still counts as seeded on the first run, because no version or
    // fingerprint has been recorded yet.
    EXPECT_TRUE(result.seeded);
    EXPECT_EQ(result.gameCount, 0);
}

TEST_F(CatalogSeederTest, fingerprintFollowsContentNotOrder) {
    store->put("a.nsf", bytesOf("a"));
    store->put("b.nsf", bytesOf("b"));
    store->artwork = {{"g.jp", "x"}, {"g", "y"}, {"h", "z"}};
    const std::string base = fingerprint();
    store->listingOrder = {"b.nsf", "a.nsf"};
    EXPECT_EQ(fingerprint(), base);
    store->playlists["a.nsf"] = "";
    EXPECT_EQ(fingerprint(), base);  // an empty playlist is no playlist
    store->playlists["a.nsf"] = "a.nsf::NSF,1,One,,,\n";
    const std::string withPlaylist = fingerprint();
    EXPECT_NE(withPlaylist, base);
    // One title differs, with the same file and the same song number, so the playlist's text is
    // part of the fingerprint and not just its presence.
    store->playlists["a.nsf"] = "a.nsf::NSF,1,Uno,,,\n";
    EXPECT_NE(fingerprint(), withPlaylist);

    // The artwork keys are fed in key order whatever order the map was built in.
    std::vector<catalog::ScannedFile> none;
    std::map<std::string, std::string> art1, art2;
    art1.emplace("b", "2");
    art1.emplace("a", "1");
    art2.emplace("a", "1");
    art2.emplace("b", "2");
    EXPECT_EQ(CatalogSeeder::fingerprintOf({}, none, art1), CatalogSeeder::fingerprintOf({}, none, art2));
    EXPECT_EQ(CatalogSeeder::fingerprintOf({}, none, {}),
              platform::hash::Sha256::hex(std::string_view("orveltide-seed-11\n")));
    // Spells out the hashed text: the prefix line, the manifest followed by a newline of its own
    // (hence the blank line after "m"), then one artwork:key=value line for each picture.
    EXPECT_EQ(CatalogSeeder::fingerprintOf({"m\n"}, none, {{"k", "v"}}),
              platform::hash::Sha256::hex(std::string_view("orveltide-seed-11\nm\n\nartwork:k=v\n")));
}

TEST_F(CatalogSeederTest, artworkGroupsRegionsByGame) {
    const auto byGame = CatalogSeeder::artworkByGame({{"g.jp", "x"}, {"g", "y"}, {"h", "z"}});
    // The part of the key after the dot is the region. With several pictures each line is region,
    // tab, value, and the plain key "g" has an empty region, which gives "\ty" before "jp\tx". A
    // game with just a plain key, such as "h", keeps the bare value.
    EXPECT_EQ(byGame.at("g"), "\ty\njp\tx");
    EXPECT_EQ(byGame.at("h"), "z");
}

TEST_F(CatalogSeederTest, aFileThatCannotBeReadIsSkippedWithAWarningAndTakenOnceItReads) {
    store->put("a.nsf", bytesOf("a"));
    seeder->seedIfNeeded();
    // The expected id is "local-" and the first 16 hex digits of the hash of the file's bytes.
    const std::string gameOfB = "local-" + platform::hash::Sha256::hex(std::string_view("b")).substr(0, 16);
    store->version = "v2";
    store->put("b.nsf", bytesOf("b"));
    store->failRead.insert("b.nsf");
    const catalog::SeedResult skipped = seeder->seedIfNeeded();
    EXPECT_TRUE(skipped.seeded);
    EXPECT_EQ(skipped.warnings, (std::vector<std::string>{"b.nsf could not be read (Cannot read b.nsf); skipped"}));
    EXPECT_EQ(meta("seed_in_progress"), std::nullopt);
    EXPECT_EQ(meta("seed_content_version"), "orveltide-seed-11:v2");
    EXPECT_TRUE(
        database->catalogDao().getGameRow("local-" + platform::hash::Sha256::hex(std::string_view("a")).substr(0, 16)));
    EXPECT_FALSE(database->catalogDao().getGameRow(gameOfB));

    store->failRead.clear();
    // The run that skipped b.nsf still recorded v2, so without another version this run would end
    // at the first gate and the file would stay out of the catalog.
    store->version = "v3";
    EXPECT_TRUE(seeder->seedIfNeeded().seeded);
    EXPECT_TRUE(database->catalogDao().getGameRow(gameOfB).has_value());
}

// The user's marks as the seeder moves them, the favourites failing while `failFavorites` holds.
class RecordingMarks final : public KeptGameMarks {
  public:
    std::vector<std::string> calls;
    bool failFavorites = false;

    void movePictures(const std::vector<GameIdMove>& moves) override { calls.push_back("pictures" + textOf(moves)); }
    void moveFavorites(const std::vector<GameIdMove>& moves) override {
        // Recorded before the throw, so a failed attempt also shows in calls.
        calls.push_back("favorites" + textOf(moves));
        if (failFavorites)
            throw std::runtime_error("user.db is locked");
    }

  private:
    // Each move is written with a leading space, as in "pictures old>new", so a call without moves
    // leaves the bare word.
    static std::string textOf(const std::vector<GameIdMove>& moves) {
        std::string text;
        for (const GameIdMove& move : moves)
            text += " " + move.from + ">" + move.to;
        return text;
    }
};

// The favourites move in the transaction that replaces the catalog: when they cannot, the catalog is not replaced
// and its fingerprint not recorded, so the next run builds it again and moves them then.
TEST_F(CatalogSeederTest, theFavouritesOfMovedGamesMoveWithTheCatalogOrNotAtAll) {
    // The text is 64 bytes long, the "Vgm " signature and 60 zeros. The zeros come from the count
    // constructor because a string built from a plain literal would end at the first one.
    const std::string vgm = "Vgm " + std::string(60, '\0');
    store->put("salamander.vgm", bytesOf(vgm));
    inspector->byContent[vgm] = InspectedSoundtrack{"Salamander", "K", "MSX", {{}}};
    const auto idOf = [](const std::string& key) { return "local-" + platform::hash::Sha256::hex(key).substr(0, 16); };
    // This game's id is hashed from a key of format, title and system instead of the file's bytes.
    // Adding MSX to the key changes the id, and that change is the move under test.
    const std::string older = idOf("VGM:salamander");
    const std::string now = idOf("VGM:salamander:MSX");
    const std::string move = " " + older + ">" + now;
    // The catalog of a build whose key held no system: the game under the older id, no fingerprint of this build.
    seeder->seedIfNeeded();
    database->database()->write([&](database::Connection& connection) {
        // The game row and the rows pointing at it change in separate statements, so the
        // references are broken in between. Deferring moves the foreign key check to the commit,
        // when all four tables agree again; the setting ends with the transaction.
        connection.exec("PRAGMA defer_foreign_keys = ON");
        for (const char* sql :
             {"UPDATE game SET id = ?2 WHERE id = ?1", "UPDATE game_composer SET gameId = ?2 WHERE gameId = ?1",
              "UPDATE soundtrack_source SET gameId = ?2 WHERE gameId = ?1",
              "UPDATE track SET gameId = ?2 WHERE gameId = ?1"}) {
            SQLite::Statement update(connection, sql);
            update.bind(1, now);
            update.bind(2, older);
            update.exec();
        }
    });
    // With the fingerprint left in place the next run would find the files unchanged and record
    // the version without rebuilding, so no move would be attempted.
    database->catalogDao().deleteMeta("seed_fingerprint");
    store->version = "v2";
    const auto marks = std::make_shared<RecordingMarks>();
    marks->failFavorites = true;
    seeder = std::make_unique<CatalogSeeder>(database, store, inspector, marks);

    EXPECT_THROW(seeder->seedIfNeeded(), std::runtime_error);
    // Pictures are moved before favourites, and the failed favourites do not stop the pictures
    // call from having happened.
    EXPECT_EQ(marks->calls, (std::vector<std::string>{"pictures" + move, "favorites" + move}));
    EXPECT_FALSE(database->catalogDao().getGameRow(now).has_value());
    EXPECT_EQ(meta("seed_fingerprint"), std::nullopt);
    EXPECT_EQ(meta("seed_in_progress"), std::nullopt);

    marks->failFavorites = false;
    marks->calls.clear();
    EXPECT_TRUE(seeder->seedIfNeeded().seeded);
    // The retry asks for the picture move a second time, so an implementation of movePictures has
    // to cope with a move it has already made.
    EXPECT_EQ(marks->calls, (std::vector<std::string>{"pictures" + move, "favorites" + move}));
    ASSERT_TRUE(database->catalogDao().getGameRow(now).has_value());
    EXPECT_EQ(database->catalogDao().getGameRow(now)->game.system, "MSX");
    EXPECT_EQ(meta("seed_fingerprint"), fingerprint());
}

TEST_F(CatalogSeederTest, aCancelledRunRemovesTheMarker) {
    store->put("a.nsf", bytesOf("a"));
    std::stop_source stop;
    // The stop is requested before the run starts, so the outcome does not depend on timing.
    stop.request_stop();
    EXPECT_THROW(seeder->seedIfNeeded(stop.get_token()), platform::concurrent::CancelledError);
    EXPECT_EQ(meta("seed_in_progress"), std::nullopt);
    EXPECT_EQ(meta("seed_content_version"), std::nullopt);
}

TEST_F(CatalogSeederTest, aStaleMarkerGoesAtTheProcesssFirstRunOnly) {
    seeder->seedIfNeeded();
    database->catalogDao().putMeta({"seed_in_progress", "1"});  // what a killed run leaves
    // A new process: a new seeder over the same file, with the version unchanged.
    seeder = std::make_unique<CatalogSeeder>(database, store, inspector);
    // The version is unchanged, so this run ends at the first gate, and the stale marker has to be
    // cleared on that path too.
    EXPECT_FALSE(seeder->seedIfNeeded().seeded);
    EXPECT_EQ(meta("seed_in_progress"), std::nullopt);

    database->catalogDao().putMeta({"seed_in_progress", "1"});
    seeder->seedIfNeeded();  // the same process: another run may be the one that set it
    EXPECT_EQ(meta("seed_in_progress"), "1");
}

}  // namespace
}  // namespace orv::core::catalogdata
