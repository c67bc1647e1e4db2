// Design note. CatalogDatabase holds an unopened Database; the first operation runs openCatalogFile, which opens
// the writer and, in one exclusive transaction, brings the file to version 5:
//   no tables, version 0     -> create step, identity row, version 5
//   tables, version 0        -> create step (keeps tables), schema check (fails the open), identity, version 5
//   version 3, 4 or 5        -> identity row current or legacy: as is; other identity: empty and create anew
//                               (warning); no identity table: schema check (fails the open), identity row. A
//                               version 3 file first gains the title keys of version 4 (a column on game and on
//                               track, filled from the titles, and their indices), and a version 3 or 4 file the
//                               two tables of version 5 (the remembered scans and the games' digests), empty: its
//                               rows are kept.
//   any other version        -> drop every table and view, create step, identity, version 5
// A damaged file fails the first step with SQLITE_CORRUPT or SQLITE_NOTADB: it and its WAL files are deleted and
// the procedure runs once more on a new file (warning). Damage found by a later read or write has the database set
// the file aside the same way (it and its WAL files deleted, a warning) and open the path anew. A file made anew for
// damage carries the made-anew marker from its creation on, and onMadeAnew is told.
#include "core/database/CatalogDatabase.hpp"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <atomic>
#include <system_error>

#include "core/database/SchemaDescription.hpp"
#include "core/database/SqliteCatalogDao.hpp"
#include "core/database/TitleKey.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/log/ProcessLog.hpp"

namespace orv::core::database {

namespace {

constexpr const char* IDENTITY_HASH = "7c1e9a4b3f2d8e6a5b0c4d9e8f7a6b5c";         // frozen
constexpr const char* LEGACY_IDENTITY_HASH = "2a6f8d0b4c9e1f3a7d5b8c0e2f4a6d9b";  // frozen
// The version before the title keys, whose files are brought to the current one keeping their rows.
constexpr int TITLE_KEYS_ABSENT_VERSION = 3;

// The versions before the remembered scans and the games' digests (version 5), whose files gain those two tables
// keeping their rows.
constexpr int REMEMBERED_SCANS_ABSENT_VERSION = 4;

// The tables of version 5, made after the others.
constexpr const char* REMEMBERED_SCANS_TABLES[] = {
    "CREATE TABLE IF NOT EXISTS `scanned_file` (`fileName` TEXT NOT NULL, `sizeBytes` INTEGER NOT NULL, `modifiedMs` "
    "INTEGER NOT NULL, `playlistSha256` TEXT NOT NULL, `sha256` TEXT NOT NULL, `inspected` BLOB, `system` TEXT, "
    "`songs` BLOB, PRIMARY KEY(`fileName`))",
    "CREATE TABLE IF NOT EXISTS `game_digest` (`gameId` TEXT NOT NULL, `digest` BLOB NOT NULL, PRIMARY KEY(`gameId`))",
};

// The indices of the title keys (version 4), made after the tables.
constexpr const char* TITLE_KEY_INDICES[] = {
    "CREATE INDEX IF NOT EXISTS `index_game_titleKey` ON `game` (`titleKey`)",
    "CREATE INDEX IF NOT EXISTS `index_track_titleKey` ON `track` (`titleKey`)",
};

const std::vector<std::string>& creationStatements() {
    static const std::vector<std::string> statements = {
        "CREATE TABLE IF NOT EXISTS `publisher` (`id` TEXT NOT NULL, `name` TEXT NOT NULL, PRIMARY KEY(`id`))",
        "CREATE TABLE IF NOT EXISTS `developer` (`id` TEXT NOT NULL, `name` TEXT NOT NULL, PRIMARY KEY(`id`))",
        "CREATE TABLE IF NOT EXISTS `composer` (`id` TEXT NOT NULL, `name` TEXT NOT NULL, PRIMARY KEY(`id`))",
        "CREATE TABLE IF NOT EXISTS `game` (`id` TEXT NOT NULL, `title` TEXT NOT NULL, `system` TEXT NOT NULL, "
        "`releaseYear` INTEGER, `publisherId` TEXT, `developerId` TEXT, `artwork` TEXT, `titleKey` BLOB, PRIMARY "
        "KEY(`id`), FOREIGN KEY(`publisherId`) REFERENCES `publisher`(`id`) ON UPDATE NO ACTION ON DELETE SET NULL , "
        "FOREIGN KEY(`developerId`) REFERENCES `developer`(`id`) ON UPDATE NO ACTION ON DELETE SET NULL )",
        "CREATE INDEX IF NOT EXISTS `index_game_title` ON `game` (`title`)",
        "CREATE INDEX IF NOT EXISTS `index_game_publisherId` ON `game` (`publisherId`)",
        "CREATE INDEX IF NOT EXISTS `index_game_developerId` ON `game` (`developerId`)",
        "CREATE TABLE IF NOT EXISTS `game_composer` (`gameId` TEXT NOT NULL, `composerId` TEXT NOT NULL, `position` "
        "INTEGER NOT NULL, PRIMARY KEY(`gameId`, `composerId`), FOREIGN KEY(`gameId`) REFERENCES `game`(`id`) ON "
        "UPDATE NO ACTION ON DELETE CASCADE , FOREIGN KEY(`composerId`) REFERENCES `composer`(`id`) ON UPDATE NO "
        "ACTION ON DELETE CASCADE )",
        "CREATE INDEX IF NOT EXISTS `index_game_composer_composerId` ON `game_composer` (`composerId`)",
        "CREATE TABLE IF NOT EXISTS `soundtrack_source` (`id` TEXT NOT NULL, `gameId` TEXT NOT NULL, `fileName` TEXT "
        "NOT NULL, `sha256` TEXT NOT NULL, `format` TEXT NOT NULL, `location` TEXT NOT NULL, `sourceUrl` TEXT, "
        "`region` TEXT, `verified` INTEGER NOT NULL, PRIMARY KEY(`id`), FOREIGN KEY(`gameId`) REFERENCES `game`(`id`) "
        "ON UPDATE NO ACTION ON DELETE CASCADE )",
        "CREATE INDEX IF NOT EXISTS `index_soundtrack_source_gameId` ON `soundtrack_source` (`gameId`)",
        "CREATE INDEX IF NOT EXISTS `index_soundtrack_source_sha256` ON `soundtrack_source` (`sha256`)",
        "CREATE TABLE IF NOT EXISTS `track` (`id` TEXT NOT NULL, `gameId` TEXT NOT NULL, `sourceId` TEXT NOT NULL, "
        "`subsongIndex` INTEGER NOT NULL, `position` INTEGER NOT NULL, `title` TEXT, `lengthMs` INTEGER, `fadeMs` "
        "INTEGER, `exclusiveRegion` TEXT, `titleKey` BLOB, PRIMARY KEY(`id`), FOREIGN KEY(`gameId`) REFERENCES "
        "`game`(`id`) ON UPDATE NO ACTION ON DELETE CASCADE , FOREIGN KEY(`sourceId`) REFERENCES "
        "`soundtrack_source`(`id`) ON UPDATE NO ACTION ON DELETE CASCADE )",
        "CREATE INDEX IF NOT EXISTS `index_track_gameId_position` ON `track` (`gameId`, `position`)",
        "CREATE INDEX IF NOT EXISTS `index_track_sourceId` ON `track` (`sourceId`)",
        TITLE_KEY_INDICES[0],
        TITLE_KEY_INDICES[1],
        "CREATE TABLE IF NOT EXISTS `game_localization` (`gameId` TEXT NOT NULL, `language` TEXT NOT NULL, `title` "
        "TEXT NOT NULL, PRIMARY KEY(`gameId`, `language`), FOREIGN KEY(`gameId`) REFERENCES `game`(`id`) ON UPDATE NO "
        "ACTION ON DELETE CASCADE )",
        "CREATE TABLE IF NOT EXISTS `game_alias` (`gameId` TEXT NOT NULL, `alias` TEXT NOT NULL, PRIMARY KEY(`gameId`, "
        "`alias`), FOREIGN KEY(`gameId`) REFERENCES `game`(`id`) ON UPDATE NO ACTION ON DELETE CASCADE )",
        "CREATE TABLE IF NOT EXISTS `track_localization` (`trackId` TEXT NOT NULL, `language` TEXT NOT NULL, `title` "
        "TEXT NOT NULL, PRIMARY KEY(`trackId`, `language`), FOREIGN KEY(`trackId`) REFERENCES `track`(`id`) ON UPDATE "
        "NO ACTION ON DELETE CASCADE )",
        "CREATE TABLE IF NOT EXISTS `composer_name` (`composerId` TEXT NOT NULL, `language` TEXT NOT NULL, `name` TEXT "
        "NOT NULL, PRIMARY KEY(`composerId`, `language`), FOREIGN KEY(`composerId`) REFERENCES `composer`(`id`) ON "
        "UPDATE NO ACTION ON DELETE CASCADE )",
        "CREATE TABLE IF NOT EXISTS `catalog_meta` (`key` TEXT NOT NULL, `value` TEXT NOT NULL, PRIMARY KEY(`key`))",
        REMEMBERED_SCANS_TABLES[0],
        REMEMBERED_SCANS_TABLES[1],
    };
    return statements;
}

const std::vector<TableExpectation>& expectedTables() {
    static const std::vector<TableExpectation> tables = [] {
        std::vector<std::pair<const char*, const char*>> names = {
            {"publisher", "PublisherEntity"},
            {"developer", "DeveloperEntity"},
            {"composer", "ComposerEntity"},
            {"game", "GameEntity"},
            {"game_composer", "GameComposerEntity"},
            {"soundtrack_source", "SoundtrackSourceEntity"},
            {"track", "TrackEntity"},
            {"game_localization", "GameLocalizationEntity"},
            {"game_alias", "GameAliasEntity"},
            {"track_localization", "TrackLocalizationEntity"},
            {"composer_name", "ComposerNameEntity"},
            {"catalog_meta", "CatalogMetaEntity"},
            {"scanned_file", "ScannedFileEntity"},
            {"game_digest", "GameDigestEntity"},
        };
        std::vector<TableExpectation> result;
        for (auto& [table, entity] : names) {
            result.push_back({table, std::string("com.morvane.orveltide.core.database.") + entity});
        }
        return result;
    }();
    return tables;
}

void createAll(Connection& connection) {
    for (auto& statement : creationStatements())
        connection.exec(statement);
    writeIdentity(connection, IDENTITY_HASH);
}

void dropEverything(Connection& connection) {
    for (auto& [type, name] : userTablesAndViews(connection)) {
        std::string quoted = "\"";
        for (char c : name)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        quoted += '"';
        connection.exec((type == "view" ? "DROP VIEW IF EXISTS " : "DROP TABLE IF EXISTS ") + quoted);
    }
}

// Version 3 to 4: the title keys added to game and track, filled from the stored titles, and indexed.
void addTitleKeys(Connection& connection) {
    for (const char* table : {"game", "track"}) {
        connection.exec(std::string("ALTER TABLE `") + table + "` ADD COLUMN `titleKey` BLOB");
        SQLite::Statement titles(connection, std::string("SELECT rowid, title FROM `") + table + "`");
        SQLite::Statement update(connection, std::string("UPDATE `") + table + "` SET `titleKey` = ? WHERE rowid = ?");
        while (titles.executeStep()) {
            const auto title = titles.getColumn(1);
            if (title.isNull())
                continue;
            const std::string key = titleKeyOf(std::string_view(title.getString()));
            update.bind(1, key.data(), static_cast<int>(key.size()));
            update.bind(2, titles.getColumn(0).getInt64());
            update.exec();
            update.reset();
        }
    }
    for (const char* index : TITLE_KEY_INDICES)
        connection.exec(index);
}

void checkOrFail(Connection& connection) {
    if (auto message = checkSchema(connection, creationStatements(), expectedTables()))
        throw InvalidSchemaError(*message);
}

// How a damaged file is made anew: the warning, the marker of a file made anew and who is told.
struct DamagePolicy {
    std::function<void(const std::string&)> warn;
    std::string marker;
    std::function<void()> onMadeAnew;
};

void prepareCatalog(Connection& connection, const std::function<void(const std::string&)>& warn,
                    const std::string* madeAnewMarker = nullptr) {
    connection.exec("BEGIN EXCLUSIVE");
    try {
        int version = userVersion(connection);
        if (version == 0) {
            bool hadTables = !userTablesAndViews(connection).empty();
            for (auto& statement : creationStatements())
                connection.exec(statement);
            if (hadTables)
                checkOrFail(connection);
            writeIdentity(connection, IDENTITY_HASH);
            if (madeAnewMarker && !madeAnewMarker->empty()) {
                SQLite::Statement mark(connection,
                                       "INSERT OR REPLACE INTO `catalog_meta` (`key`, `value`) VALUES (?, '1')");
                mark.bind(1, *madeAnewMarker);
                mark.exec();
            }
        } else if (version == TITLE_KEYS_ABSENT_VERSION || version == REMEMBERED_SCANS_ABSENT_VERSION ||
                   version == CatalogDatabase::SCHEMA_VERSION) {
            auto identity = readIdentity(connection);
            if (identity && *identity != IDENTITY_HASH && *identity != LEGACY_IDENTITY_HASH) {
                warn("catalog.db carries another schema identity (expected " + std::string(IDENTITY_HASH) + ", found " +
                     *identity + "); it is emptied and the next catalog refresh rebuilds it");
                dropEverything(connection);
                createAll(connection);
            } else {
                // A file without the two tables fails the schema check below.
                if (version == TITLE_KEYS_ABSENT_VERSION && hasTable(connection, "game") &&
                    hasTable(connection, "track"))
                    addTitleKeys(connection);
                // Version 3 and 4 files gain the two tables, empty: every file is scanned once more, and the first
                // catalog written after writes all games.
                for (const char* table : REMEMBERED_SCANS_TABLES)
                    connection.exec(table);
                if (!identity) {
                    checkOrFail(connection);
                    writeIdentity(connection, IDENTITY_HASH);
                }
            }
        } else {
            dropEverything(connection);
            createAll(connection);
        }
        connection.exec("PRAGMA user_version = " + std::to_string(CatalogDatabase::SCHEMA_VERSION));
        connection.exec("COMMIT");
    } catch (...) {
        rollbackIfOpen(connection);
        throw;
    }
}

void removeDatabaseFiles(const std::filesystem::path& path) {
    std::error_code ignored;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::remove(std::filesystem::path(path.string() + suffix), ignored);
    }
}

void setAsideDamaged(const std::filesystem::path& path, const SQLite::Exception& error, const DamagePolicy& policy) {
    policy.warn("catalog.db is damaged (" + std::string(error.what()) +
                "); it is deleted and the next catalog refresh rebuilds it");
    removeDatabaseFiles(path);
}

// Opens the file at `path`; `madeAnew` says that a damaged file was set aside there just before.
std::unique_ptr<Connection> openCatalogFile(const std::filesystem::path& path, const DamagePolicy& policy,
                                            std::atomic<bool>& madeAnew) {
    if (!madeAnew.load()) {
        try {
            auto connection = openConnection(path);
            // Reading the journal mode fails at once on a file that is no database.
            enableWal(*connection);
            prepareCatalog(*connection, policy.warn);
            return connection;
        } catch (const SQLite::Exception& error) {
            if (!isDamagedFileError(error))
                throw;
            setAsideDamaged(path, error, policy);
        }
    }
    auto connection = openConnection(path);
    enableWal(*connection);
    prepareCatalog(*connection, policy.warn, &policy.marker);
    madeAnew.store(false);
    if (policy.onMadeAnew)
        policy.onMadeAnew();
    return connection;
}

}  // namespace

CatalogDatabase::CatalogDatabase(CatalogDatabaseOptions options) {
    auto policy = std::make_shared<DamagePolicy>(DamagePolicy{
        .warn = options.onWarning ? options.onWarning
                                  : [](const std::string& line) { platform::log::processLog().warn(line); },
        .marker = std::move(options.madeAnewMarker),
        .onMadeAnew = std::move(options.onMadeAnew),
    });
    // Set by the set-aside of a damaged file, read by the open that follows it (both under the database's locks).
    auto madeAnew = std::make_shared<std::atomic<bool>>(false);
    database_ = std::make_shared<Database>(DatabaseOptions{
        .path = options.path,
        .open = [policy,
                 madeAnew](const std::filesystem::path& path) { return openCatalogFile(path, *policy, *madeAnew); },
        .io = options.io ? options.io : platform::concurrent::Dispatchers::io(),
        .setAside =
            [policy, madeAnew](const std::filesystem::path& path, const SQLite::Exception& damage) {
                setAsideDamaged(path, damage, *policy);
                madeAnew->store(true);
            },
    });
    dao_ = std::make_unique<SqliteCatalogDao>(database_);
}

bool CatalogDatabase::check() {
    bool passed = true;
    // Thrown as damage, the failure has the database set the file aside and run the check once more on the new one.
    database_->read([&passed](Connection& connection) {
        if (!failsQuickCheck(connection))
            return;
        passed = false;
        throw SQLite::Exception("it fails SQLite's quick check", SQLITE_CORRUPT);
    });
    return passed;
}

std::shared_ptr<CatalogDatabase> createCatalogDatabase(const std::filesystem::path& path,
                                                       platform::concurrent::DispatcherPtr io) {
    return std::make_shared<CatalogDatabase>(CatalogDatabaseOptions{.path = path, .io = std::move(io)});
}

}  // namespace orv::core::database
