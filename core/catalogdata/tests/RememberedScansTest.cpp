// A seeding run over remembered scans reads only the files that changed, and writes a catalog equal to the one a
// full rebuild over the same inputs writes.
#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/catalog/tests/FakeSoundtrackStore.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/catalogdata/RememberedScans.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "platform/hash/Sha256.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::catalogdata {
namespace {

using catalog::InspectedSoundtrack;
using catalog::InspectedTrack;
using catalog::testing::bytesOf;
using catalog::testing::FakeInspector;
using catalog::testing::FakeSoundtrackStore;

using Dump = std::map<std::string, std::vector<std::string>>;

// Every row of every catalog table (and the games' digests), each table's rows sorted.
Dump dumpOf(database::CatalogDatabase& catalog) {
    Dump dump;
    catalog.database()->read([&dump](database::Connection& c) {
        for (const char* table :
             {"publisher", "developer", "composer", "game", "game_composer", "soundtrack_source", "track",
              "game_localization", "game_alias", "track_localization", "composer_name", "game_digest"}) {
            std::vector<std::string>& rows = dump[table];
            SQLite::Statement statement(c, std::string("SELECT * FROM ") + table);
            while (statement.executeStep()) {
                std::string row;
                for (int i = 0; i < statement.getColumnCount(); ++i) {
                    const auto column = statement.getColumn(i);
                    row += column.isNull() ? std::string("NULL") : column.getString();
                    row += '|';
                }
                rows.push_back(row);
            }
            std::sort(rows.begin(), rows.end());
        }
    });
    return dump;
}

// A manifest that lists one game whose file holds the bytes "listed", with a publisher, composers, localized titles,
// an alias and one localized track; `japanese` names its composer in Japanese.
std::string manifestNaming(const std::string& japanese) {
    return R"({"version": 1, "games": [{"id": "ff", "title": "Final Fantasy", "titles": {"ja": "FF"},
      "aliases": ["FF1"], "system": "NES", "releaseYear": 1987, "publisher": "Square",
      "composers": ["Nobuo Uematsu", "Ann"],
      "sources": [{"fileName": "ff.nsf", "sha256": ")" +
           platform::hash::Sha256::hex(std::string_view("listed")) + R"(",
        "tracks": [{"subsong": 0, "title": "Prelude", "titles": {"ja": "P"}}, {"subsong": 1}]}]}],
      "composerNames": {"Nobuo Uematsu": {"ja": ")" +
           japanese + R"("}}})";
}

// Commits the killed child may still make (see seedKilledAtCommit).
int commitsLeft = 0;

int killAtLastCommit(void*) {
    if (--commitsLeft == 0)
        kill(getpid(), SIGKILL);
    return 0;
}

// Copies the catalog at `from` (closed) with its log, if any, to `to`.
void copyCatalog(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path file = from.string() + suffix;
        if (std::filesystem::exists(file))
            std::filesystem::copy_file(file, to.string() + suffix, std::filesystem::copy_options::overwrite_existing);
    }
}

InspectedSoundtrack soundtrack(const std::string& title, const std::string& author, int songs = 2) {
    InspectedSoundtrack inspected{title, author, std::nullopt, {}};
    for (int i = 0; i < songs; ++i)
        inspected.tracks.push_back(InspectedTrack{title + " " + std::to_string(i), 1000 * (i + 1), 0});
    return inspected;
}

class RememberedScansTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    std::shared_ptr<FakeSoundtrackStore> store = std::make_shared<FakeSoundtrackStore>();
    std::shared_ptr<FakeInspector> inspector = std::make_shared<FakeInspector>();
    std::shared_ptr<database::CatalogDatabase> database = database::createCatalogDatabase(dir / "catalog.db");
    std::unique_ptr<CatalogSeeder> seeder = std::make_unique<CatalogSeeder>(database, store, inspector);
    std::int64_t clock = 1'000;
    int versions = 0;
    int fullRebuilds = 0;

    RememberedScansTest() {
        inspector->byContent["listed"] = soundtrack("Final", "Someone", 3);
        inspector->byContent["alpha 1"] = soundtrack("Alpha", "Ann");
        inspector->byContent["alpha 2"] = soundtrack("ALPHA", "Ann", 1);
        inspector->byContent["alpha 3"] = soundtrack("Alpha", "Bob");
        inspector->byContent["beta"] = soundtrack("Beta", "Bob");
        inspector->byContent["solo"] = soundtrack("Solo", "Cy");
        inspector->byContent["tune"] = soundtrack("Tune", "Ann", 4);
        inspector->byContent["ann again"] = soundtrack("Tune Two", "ANN");
        store->manifests = {manifestNaming("植松")};
        put("ff.nsf", "listed");
        put("a1.spc", "alpha 1");
        put("a2.spc", "alpha 2");
        put("solo.nsf", "solo");
        put("tune.nsf", "tune");
        put("noise.nsf", "not music");
    }

    // Stores the file with a stamp of its own, as a file written now.
    void put(const std::string& name, const std::string& bytes) {
        store->put(name, bytesOf(bytes));
        store->stamps[name] = {bytes.size(), clock++};
    }
    void remove(const std::string& name) {
        store->files.erase(name);
        store->stamps.erase(name);
        store->playlists.erase(name);
    }
    // A refresh after the sources changed.
    catalog::SeedResult seed() {
        store->version = "v" + std::to_string(++versions);
        return seeder->seedIfNeeded();
    }
    // A seeding run over the sources as they are, in a process of its own that starts on the catalog at `path`
    // and is killed (SIGKILL) as it is about to make its `commit`th commit there, as a crash or a power cut would end
    // it; false when the run ended before that commit.
    bool seedKilledAtCommit(const std::filesystem::path& path, int commit) {
        const pid_t child = fork();
        if (child == 0) {
            try {
                auto catalog = database::createCatalogDatabase(path);
                commitsLeft = commit;
                catalog->database()->write([](database::Connection& connection) {
                    sqlite3_commit_hook(connection.getHandle(), killAtLastCommit, nullptr);
                });
                CatalogSeeder(catalog, store, inspector).seedIfNeeded();
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            return true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return false;
    }
    // The catalog a first run over the same sources writes into a new file.
    Dump fullRebuild() {
        auto fresh = database::createCatalogDatabase(dir / ("full-" + std::to_string(fullRebuilds++) + ".db"));
        auto inspectorOfItsOwn = std::make_shared<FakeInspector>();
        inspectorOfItsOwn->byContent = inspector->byContent;
        CatalogSeeder(fresh, store, inspectorOfItsOwn).seedIfNeeded();
        return dumpOf(*fresh);
    }
};

TEST_F(RememberedScansTest, aRefreshReadsAndProbesOnlyTheFilesThatChanged) {
    seed();
    const auto readsOf = [this](const std::string& name) {
        const auto reads = store->reads();
        const auto it = reads.find(name);
        return it == reads.end() ? 0 : it->second;
    };
    const std::map<std::string, int> before = store->reads();
    // Each step's change, whether the catalog is built again, the files probed and how often each is read: a file
    // whose stamp is new is read and probed once; one whose playlist alone changed is read for the fingerprint, and
    // read and probed once more for the rebuild after it.
    const struct {
        const char* what;
        std::function<void()> change;
        bool seeded;
        std::vector<std::string> probed;
        int reads;
    } steps[] = {
        {"a file added", [this] { put("a3.spc", "alpha 3"); }, true, {"a3.spc"}, 1},
        {"a file changed in place", [this] { put("a1.spc", "beta"); }, true, {"a1.spc"}, 1},
        {"a playlist kept beside a file",
         [this] { store->playlists["tune.nsf"] = "#EXTM3U\ntune.nsf::NSF,1\n"; },
         true,
         {"tune.nsf"},
         2},
        {"a file removed", [this] { remove("solo.nsf"); }, true, {}, 0},
        // Read for its checksum, which is as it was: not probed.
        {"a file the store gives no stamp", [this] { store->stamps.erase("a2.spc"); }, false, {}, 0},
    };
    // What the partial build is measured against: the manifests, pictures and files without a stamp. A change of
    // a stamped file leaves it as it was, so the build may stay with the games that file touches.
    const auto inputs = [this] {
        std::string value;
        database->database()->read([&value](database::Connection& c) {
            SQLite::Statement statement(c, "SELECT value FROM catalog_meta WHERE key = ?");
            statement.bind(1, std::string(CatalogSeeder::INPUTS_KEY));
            if (statement.executeStep())
                value = statement.getColumn(0).getString();
        });
        return value;
    };
    ASSERT_FALSE(inputs().empty());
    std::map<std::string, int> expected = before;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const int inspections = inspector->inspections;
        const std::string inputsBefore = inputs();
        EXPECT_EQ(seed().seeded, step.seeded);
        if (step.seeded)
            EXPECT_EQ(inputs(), inputsBefore);
        for (const std::string& name : step.probed)
            expected[name] += step.reads;
        if (!step.seeded)
            ++expected["a2.spc"];
        expected.erase("solo.nsf");
        for (const auto& [name, count] : expected)
            EXPECT_EQ(readsOf(name), count) << name;
        EXPECT_EQ(inspector->inspections, inspections + static_cast<int>(step.probed.size()));
    }
}

TEST_F(RememberedScansTest, eachRefreshWritesTheCatalogOfAFullRebuild) {
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"the first refresh", [] {}},
        {"a file added to a group", [this] { put("a3.spc", "alpha 3"); }},
        {"a file changed in place into another group", [this] { put("a1.spc", "beta"); }},
        {"a file removed whose composer stays", [this] { remove("tune.nsf"); }},
        {"a file removed with its composer", [this] { remove("solo.nsf"); }},
        {"a playlist kept beside a file", [this] { store->playlists["a2.spc"] = "#EXTM3U\na2.spc::SPC,0,Intro\n"; }},
        {"a composer named anew in the manifest", [this] { store->manifests = {manifestNaming("植松伸夫")}; }},
        {"a picture fetched", [this] { store->artwork["local-x"] = "fetched:x.png"; }},
        {"the listed game's file removed", [this] { remove("ff.nsf"); }},
        {"the listed game's file back", [this] { put("ff.nsf", "listed"); }},
        {"a file renamed", [this] { remove("a2.spc"), put("a2 renamed.spc", "alpha 2"); }},
        {"a copy of a file added", [this] { put("a copy.spc", "alpha 2"); }},
        {"the earlier named copy removed", [this] { remove("a copy.spc"); }},
        {"a composer written another way", [this] { put("tune 2.nsf", "ann again"); }},
        {"the other way gone", [this] { remove("tune 2.nsf"); }},
        {"a file that cannot be read", [this] { put("broken.nsf", "THROW"); }},
        {"a file of a group changed", [this] { put("a3.spc", "alpha 1"); }},
        {"a file of the listed game's added under another name", [this] { put("ff copy.nsf", "listed"); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_TRUE(seed().seeded);
        EXPECT_EQ(dumpOf(*database), fullRebuild());
    }
}

// When the games built hold every file (a library of one group, and a file added to it), the unchanged files'
// outlines are made whole where the scan holds them.
TEST_F(RememberedScansTest, aChangeToTheOnlyGameBuildsItFromWholeScans) {
    for (const char* name : {"ff.nsf", "solo.nsf", "tune.nsf"})
        remove(name);
    EXPECT_TRUE(seed().seeded);
    put("a3.spc", "alpha 3");
    EXPECT_TRUE(seed().seeded);
    EXPECT_EQ(dumpOf(*database), fullRebuild());
}

// A catalog.db written before the scans were remembered (version 4: no remembered scans, no digests) is brought up
// to date by its first refresh, every file read once, and later refreshes read only what changed.
TEST_F(RememberedScansTest, aCatalogFromBeforeTheRememberedScansIsRefreshedWhole) {
    seed();
    database->database()->write([](database::Connection& c) {
        c.exec("DROP TABLE scanned_file");
        c.exec("DROP TABLE game_digest");
        c.exec("PRAGMA user_version = 4");
    });
    seeder.reset();
    database.reset();
    database = database::createCatalogDatabase(dir / "catalog.db");
    seeder = std::make_unique<CatalogSeeder>(database, store, inspector);

    put("a3.spc", "alpha 3");
    const int inspections = inspector->inspections;
    EXPECT_TRUE(seed().seeded);
    EXPECT_EQ(inspector->inspections, inspections + static_cast<int>(store->files.size()));
    EXPECT_EQ(dumpOf(*database), fullRebuild());

    put("b.spc", "beta");
    EXPECT_TRUE(seed().seeded);
    EXPECT_EQ(inspector->inspections, inspections + static_cast<int>(store->files.size()));
    EXPECT_EQ(dumpOf(*database), fullRebuild());
}

// A kept row that does not read back (damaged, or written by another build) is no scan: the file is scanned again.
TEST_F(RememberedScansTest, aRowThatDoesNotReadBackIsScannedAgain) {
    catalog::ScannedFile file{.fileName = "a.spc", .sha256 = std::string(64, 'a')};
    file.inspected = soundtrack("Alpha", "Ann");
    file.songs = std::vector<catalog::PlaylistSong>{{.subsong = 2, .title = "Intro", .lengthMs = 5, .fadeMs = 0}};
    file.system = model::GameSystem::SNES;
    const database::ScannedFileEntity row = RememberedScans::rowOf(file, {3, 4});
    EXPECT_EQ(RememberedScans::scanOf(row, ""), file);

    for (auto damage : std::vector<std::function<void(database::ScannedFileEntity&)>>{
             [](auto& r) { r.inspected->pop_back(); },
             [](auto& r) { *r.inspected += "x"; },
             [](auto& r) { r.songs = "\2"; },
             [](auto& r) { r.system = "NOT A SYSTEM"; },
             [](auto& r) { r.sha256 = "abc"; },
         }) {
        database::ScannedFileEntity damaged = row;
        damage(damaged);
        EXPECT_EQ(RememberedScans::scanOf(damaged, ""), std::nullopt) << damaged;
    }
}

// The catalog is built from the outlines of the remembered scans made whole from their rows: a row whose songs no
// longer read back then is forgotten and its file read and probed again, whether the build keeps to the games that
// changed or takes the whole catalog.
TEST_F(RememberedScansTest, aRowDamagedBeforeItIsMadeWholeIsScannedAgain) {
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"a file added to the damaged file's group", [this] { put("a3.spc", "alpha 3"); }},
        {"the manifest changed, so the whole catalog is built",
         [this] { store->manifests = {manifestNaming("植松伸夫")}; }},
    };
    seed();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        // The title and author read back, the songs after them do not.
        database->database()->write([](database::Connection& c) {
            c.exec(
                "UPDATE scanned_file SET inspected = substr(inspected, 1, length(inspected) - 1) "
                "WHERE fileName = 'a2.spc'");
        });
        step.change();
        const auto readsOfA2 = [this] { return store->reads()["a2.spc"]; };
        int reads = readsOfA2();
        EXPECT_TRUE(seed().seeded);
        EXPECT_EQ(readsOfA2(), reads + 1);
        EXPECT_EQ(dumpOf(*database), fullRebuild());
        // Kept anew: the next refresh takes it from its row.
        put(std::string("b ") + step.what + ".spc", "beta");
        reads = readsOfA2();
        EXPECT_TRUE(seed().seeded);
        EXPECT_EQ(readsOfA2(), reads);
        EXPECT_EQ(dumpOf(*database), fullRebuild());
    }
}

// A run that ends at any of its writes (a crash, the OOM killer, a power cut), after an import or a refresh, leaves a
// catalog that the next start brings to the one a full rebuild writes: no scan is kept before the games it stands
// for.
TEST_F(RememberedScansTest, aRunEndedAtAnyOfItsWritesIsCompletedByTheNextStart) {
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"an import of new files",
         [this] {
             put("b.spc", "beta");
             put("a3.spc", "alpha 3");
             put("tune 2.nsf", "ann again");
         }},
        {"a refresh of changed, added and removed files",
         [this] {
             put("a1.spc", "beta");
             remove("solo.nsf");
             put("a3.spc", "alpha 3");
         }},
        {"a refresh that builds the whole catalog", [this] { store->manifests = {manifestNaming("植松伸夫")}; }},
    };
    seed();
    seeder.reset();
    database.reset();
    const std::filesystem::path before = dir / "before.db";
    copyCatalog(dir / "catalog.db", before);
    for (const auto& change : cases) {
        SCOPED_TRACE(change.what);
        change.change();
        store->version = "v" + std::to_string(++versions);
        const Dump full = fullRebuild();
        int commit = 1;
        for (;; ++commit) {
            SCOPED_TRACE("killed before commit " + std::to_string(commit));
            const std::filesystem::path path =
                dir / ("killed-" + std::to_string(fullRebuilds) + "-" + std::to_string(commit) + ".db");
            copyCatalog(before, path);
            const bool killed = seedKilledAtCommit(path, commit);
            auto catalog = database::createCatalogDatabase(path);
            CatalogSeeder(catalog, store, inspector).seedIfNeeded();
            EXPECT_EQ(dumpOf(*catalog), full);
            if (!killed || commit == 50)
                break;
        }
        // The run writes more than once, so it was ended between its writes too.
        EXPECT_GT(commit, 2);
        EXPECT_LT(commit, 50);
        // The next change starts from this one's catalog.
        auto catalog = database::createCatalogDatabase(before);
        CatalogSeeder(catalog, store, inspector).seedIfNeeded();
    }
}

// A library left with scans kept and their games gone (sources, tracks and games), by a build that kept the scans
// before it wrote the catalog and ended between the two, shows every file's game after one start, whether a later run
// recorded the catalog without them or none did.
TEST_F(RememberedScansTest, scansKeptWithoutTheirGamesAreBuiltAtTheNextStart) {
    const struct {
        const char* what;
        bool recorded;
    } cases[] = {{"the run ended after the scans were kept", false},
                 {"a later run recorded the catalog without their games", true}};
    for (const auto& lost : cases) {
        SCOPED_TRACE(lost.what);
        put(std::string("b ") + lost.what + ".spc", lost.recorded ? "alpha 3" : "beta");
        seed();
        database->database()->write([&lost](database::Connection& c) {
            // The games of the files with a stamp go, and what only they named.
            c.exec("DELETE FROM game WHERE id NOT IN (SELECT gameId FROM soundtrack_source WHERE fileName = 'ff.nsf')");
            c.exec("DELETE FROM game_digest WHERE gameId NOT IN (SELECT id FROM game)");
            c.exec("DELETE FROM composer WHERE id NOT IN (SELECT composerId FROM game_composer)");
            if (!lost.recorded)
                c.exec("UPDATE catalog_meta SET value = 'an older version' WHERE key = 'seed_content_version'");
        });
        ASSERT_EQ(database->catalogDao().getScannedFilesWithoutSource().size(), store->files.size() - 2);
        seeder = std::make_unique<CatalogSeeder>(database, store, inspector);
        const int inspections = inspector->inspections;
        EXPECT_TRUE(seeder->seedIfNeeded().seeded);
        EXPECT_EQ(dumpOf(*database), fullRebuild());
        EXPECT_EQ(inspector->inspections, inspections + static_cast<int>(store->files.size()) - 2);
        // Built once: the start after it reads nothing.
        seeder = std::make_unique<CatalogSeeder>(database, store, inspector);
        EXPECT_FALSE(seeder->seedIfNeeded().seeded);
        EXPECT_EQ(inspector->inspections, inspections + static_cast<int>(store->files.size()) - 2);
    }
}

// Scans kept without their games whose files were removed since stand for nothing: the next start forgets them and
// writes nothing else, and the start after it finds nothing to look at.
TEST_F(RememberedScansTest, scansKeptWithoutTheirGamesForFilesRemovedSinceAreForgottenAtTheNextStart) {
    inspector->byContent["gamma"] = soundtrack("Gamma", "Dee");
    seed();
    const std::string version = store->version;
    // As a run that kept its scans and ended before it wrote the catalog left it: the rows of the added files, the
    // catalog and its meta as before.
    std::map<std::string, std::string> meta;
    for (const std::string_view key :
         {CatalogSeeder::CONTENT_VERSION_KEY, CatalogSeeder::FINGERPRINT_KEY, CatalogSeeder::INPUTS_KEY}) {
        meta[std::string(key)] = database->catalogDao().getMeta(std::string(key)).value();
    }
    put("b1.spc", "beta");
    put("b2.spc", "gamma");
    seed();
    database->database()->write([&](database::Connection& c) {
        c.exec(
            "DELETE FROM game WHERE id IN (SELECT gameId FROM soundtrack_source WHERE fileName IN "
            "('b1.spc', 'b2.spc'))");
        c.exec("DELETE FROM game_digest WHERE gameId NOT IN (SELECT id FROM game)");
        c.exec("DELETE FROM composer WHERE id NOT IN (SELECT composerId FROM game_composer)");
        for (const auto& [key, value] : meta)
            database->catalogDao().putMeta({key, value});
    });
    ASSERT_EQ(database->catalogDao().getScannedFilesWithoutSource().size(), 2u);
    const Dump before = dumpOf(*database);
    remove("b1.spc");
    remove("b2.spc");
    store->version = version;

    for (const char* start : {"the next start", "the start after it"}) {
        SCOPED_TRACE(start);
        seeder = std::make_unique<CatalogSeeder>(database, store, inspector);
        const int inspections = inspector->inspections;
        EXPECT_FALSE(seeder->seedIfNeeded().seeded);
        EXPECT_EQ(inspector->inspections, inspections);
        EXPECT_TRUE(database->catalogDao().getScannedFilesWithoutSource().empty());
        EXPECT_EQ(dumpOf(*database), before);
    }
}

}  // namespace
}  // namespace orv::core::catalogdata
