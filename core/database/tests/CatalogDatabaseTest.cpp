#include "core/database/CatalogDatabase.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/Statement.h>

#include <fstream>
#include <map>

#include "core/database/SchemaDescription.hpp"
#include "core/database/tests/CatalogFixtures.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::database {
namespace {

int64_t scalar(Connection& connection, const std::string& sql) {
    return connection.execAndGet(sql).getInt64();
}

class CatalogDatabaseTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    std::filesystem::path path = dir / "catalog.db";
    std::vector<std::string> warnings;

    std::shared_ptr<CatalogDatabase> openCatalog() {
        auto catalog = std::make_shared<CatalogDatabase>(CatalogDatabaseOptions{
            .path = path, .io = nullptr, .onWarning = [this](const std::string& line) { warnings.push_back(line); }});
        catalog->database()->open();
        return catalog;
    }

    int64_t count(CatalogDatabase& catalog, const std::string& table) {
        return catalog.database()->read([&](Connection& c) { return scalar(c, "SELECT COUNT(*) FROM " + table); });
    }
};

TEST_F(CatalogDatabaseTest, aNewFileHoldsTheSchemaVersionAndIdentity) {
    auto catalog = openCatalog();
    auto& db = *catalog->database();
    db.read([](Connection& c) {
        EXPECT_EQ(scalar(c,
                         "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
                         "AND name != 'orv_identity'"),
                  12);
        EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name LIKE 'index_%'"), 10);
        EXPECT_EQ(userVersion(c), 4);
        EXPECT_EQ(readIdentity(c).value_or("").size(), 32u);
        EXPECT_EQ(scalar(c, "PRAGMA foreign_keys"), 1);
    });
    db.write([](Connection& c) { EXPECT_EQ(scalar(c, "PRAGMA foreign_keys"), 1); });
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CatalogDatabaseTest, anotherVersionReopensEmptyAtTheCurrentVersionWithoutStrayTables) {
    for (int version : {2, 5}) {
        SCOPED_TRACE(version);
        std::filesystem::remove(path);
        {
            Connection old(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            old.exec("CREATE TABLE game (id TEXT, title TEXT)");
            old.exec("INSERT INTO game VALUES ('old', 'Old')");
            old.exec("CREATE TABLE stray (x)");
            old.exec("CREATE VIEW stray_view AS SELECT * FROM stray");
            old.exec("PRAGMA user_version = " + std::to_string(version));
        }
        auto catalog = openCatalog();
        catalog->database()->read([](Connection& c) {
            EXPECT_EQ(userVersion(c), 4);
            EXPECT_FALSE(hasTable(c, "stray"));
            EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'stray_view'"), 0);
            EXPECT_EQ(scalar(c, "SELECT COUNT(*) FROM game"), 0);
            EXPECT_TRUE(hasTable(c, "track"));
        });
    }
}

// A version 3 file (the layout before the title keys: made here from a current file by taking them out) opens at
// version 4 once, with every row kept, the keys a new file would hold, and the tables of a new file.
TEST_F(CatalogDatabaseTest, aVersionThreeFileGainsTheTitleKeysAndKeepsItsRows) {
    auto contents = testing::smallCatalog(3);
    contents.tracks[1].title = "\u00c4pfel";
    contents.tracks[2].title = "!!!";
    auto readAll = [](Connection& c, const std::string& sql) {
        std::vector<std::string> rows;
        SQLite::Statement statement(c, sql);
        while (statement.executeStep()) {
            std::string row;
            for (int i = 0; i < statement.getColumnCount(); ++i)
                row +=
                    (statement.getColumn(i).isNull() ? std::string("NULL") : statement.getColumn(i).getString()) + "|";
            rows.push_back(row);
        }
        return rows;
    };
    const std::vector<std::string> tables = {"game", "track", "game_localization", "track_localization",
                                             "catalog_meta"};
    std::map<std::string, std::vector<std::string>> fresh;
    std::map<std::string, std::string> layouts;
    {
        auto catalog = openCatalog();
        catalog->catalogDao().replaceCatalog(contents);
        catalog->catalogDao().putMeta({"seed_fingerprint", "f"});
        catalog->database()->read([&](Connection& c) {
            for (const std::string& table : tables) {
                fresh[table] = readAll(c, "SELECT * FROM " + table + " ORDER BY rowid");
                layouts[table] = describeTable(c, table);
            }
        });
        catalog->database()->write([](Connection& c) {
            c.exec("DROP INDEX index_game_titleKey");
            c.exec("DROP INDEX index_track_titleKey");
            c.exec("ALTER TABLE game DROP COLUMN titleKey");
            c.exec("ALTER TABLE track DROP COLUMN titleKey");
            c.exec("PRAGMA user_version = 3");
        });
    }
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        auto catalog = openCatalog();
        catalog->database()->read([&](Connection& c) {
            EXPECT_EQ(userVersion(c), 4);
            for (const std::string& table : tables) {
                EXPECT_EQ(readAll(c, "SELECT * FROM " + table + " ORDER BY rowid"), fresh[table]) << table;
                EXPECT_EQ(describeTable(c, table), layouts[table]) << table;
            }
        });
    }
    EXPECT_TRUE(warnings.empty());
}

TEST_F(CatalogDatabaseTest, aDamagedFileIsRecreatedWithAWarning) {
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(8192, 'x');
    }
    auto catalog = openCatalog();
    EXPECT_EQ(count(*catalog, "game"), 0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("damaged"), std::string::npos);
    catalog->catalogDao().replaceCatalog(testing::smallCatalog());
    EXPECT_EQ(count(*catalog, "game"), 2);
}

TEST_F(CatalogDatabaseTest, identityRowsDecideBetweenKeepingAndRecreating) {
    struct Case {
        const char* identity;
        bool kept;
    };
    for (const Case& item :
         {Case{"2a6f8d0b4c9e1f3a7d5b8c0e2f4a6d9b", true}, Case{"00000000000000000000000000000000", false}}) {
        const std::string identity = item.identity;
        const bool kept = item.kept;
        SCOPED_TRACE(identity);
        std::filesystem::remove(path);
        {
            auto catalog = openCatalog();
            catalog->catalogDao().putMeta({"k", "v"});
            catalog->database()->write([&](Connection& c) { writeIdentity(c, identity); });
        }
        warnings.clear();
        auto catalog = openCatalog();
        EXPECT_EQ(catalog->catalogDao().getMeta("k").has_value(), kept);
        EXPECT_EQ(warnings.size(), kept ? 0u : 1u);
    }
}

TEST_F(CatalogDatabaseTest, aFileWithoutIdentityIsCheckedAgainstTheSchema) {
    {
        auto catalog = openCatalog();
        catalog->database()->write([](Connection& c) {
            c.exec("DROP TABLE orv_identity");
            c.exec("DROP INDEX index_game_title");
        });
    }
    try {
        openCatalog();
        FAIL() << "the open should fail";
    } catch (const InvalidSchemaError& error) {
        std::string message = error.what();
        EXPECT_TRUE(message.starts_with("game(com.morvane.orveltide.core.database.GameEntity).\n Expected:\n"))
            << message;
        EXPECT_NE(message.find("\n Found:\n"), std::string::npos);
    }
}

TEST_F(CatalogDatabaseTest, foreignKeysCascadeAndSetNull) {
    auto catalog = openCatalog();
    auto& dao = catalog->catalogDao();
    auto& db = *catalog->database();
    dao.replaceCatalog(testing::smallCatalog());

    db.write([](Connection& c) { c.exec("DELETE FROM publisher"); });
    auto row = dao.getGameRow("g1");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->game.publisherId, std::nullopt);
    EXPECT_EQ(row->game.developerId, "dev");

    db.write([](Connection& c) { c.exec("DELETE FROM soundtrack_source WHERE id = 's1'"); });
    EXPECT_EQ(count(*catalog, "track"), 0);
    EXPECT_EQ(count(*catalog, "track_localization"), 0);

    db.write([](Connection& c) { c.exec("DELETE FROM composer"); });
    EXPECT_EQ(count(*catalog, "game_composer"), 0);
    EXPECT_EQ(count(*catalog, "composer_name"), 0);

    dao.replaceCatalog(testing::smallCatalog());
    EXPECT_THROW(db.write([](Connection& c) { c.exec("UPDATE game SET id = 'renamed' WHERE id = 'g1'"); }),
                 SQLite::Exception);
    db.write([](Connection& c) { c.exec("DELETE FROM game WHERE id = 'g1'"); });
    for (const char* table : {"game_composer", "game_localization", "game_alias", "track", "track_localization"}) {
        EXPECT_EQ(count(*catalog, table), 0) << table;
    }
    EXPECT_EQ(count(*catalog, "soundtrack_source"), 1);
}

}  // namespace
}  // namespace orv::core::database
