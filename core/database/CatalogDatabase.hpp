#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/database/CatalogDao.hpp"
#include "core/database/Database.hpp"

namespace orv::core::database {

struct CatalogDatabaseOptions {
    std::filesystem::path path{};
    platform::concurrent::DispatcherPtr io{};
    // Told when the file was found damaged or of another identity and made anew (empty; the next catalog refresh
    // fills it). Defaults to a line on stderr.
    std::function<void(const std::string&)> onWarning{};
    // A catalog_meta key written (value "1") into a file made anew because the one before was damaged, in the
    // transaction that creates it, so no reader sees that file without it; empty: none.
    std::string madeAnewMarker{};
    // Told when a damaged file was made anew, found at open or by any later read or write (on the thread that found
    // it; keep it short): its contents are to be rebuilt from the music.
    std::function<void()> onMadeAnew{};
};

// catalog.db: derived data, schema version 5. Building touches nothing; the first operation opens the file. A file of
// version 3 gains the title keys in place, and one of version 3 or 4 the tables of the remembered scans and the games'
// digests, empty (its rows kept); a file of another version is emptied (every table and view dropped) and created
// anew; a damaged file
// (SQLITE_CORRUPT, SQLITE_NOTADB, at open or at any later read or write) or one of another identity is deleted or
// emptied and created anew with a warning.
// A schema that fails its check (a file without identity row) fails the open with InvalidSchemaError.
// Thread affinity: any thread; one per process.
class CatalogDatabase {
  public:
    static constexpr int SCHEMA_VERSION = 5;

    explicit CatalogDatabase(CatalogDatabaseOptions options);

    CatalogDao& catalogDao() { return *dao_; }
    // Runs SQLite's quick check over the whole file, so that damage where no read has gone yet is found now:
    // a file that fails it is made anew as when a read meets damage (the warning, the made-anew marker,
    // onMadeAnew). True when the file passed. Blocking (run it on the IO pool); a check that cannot run (the file
    // locked by another program, unreadable) throws.
    bool check();
    const std::shared_ptr<Database>& database() const { return database_; }

  private:
    std::shared_ptr<Database> database_;
    std::unique_ptr<CatalogDao> dao_;
};

// The catalog database at `path`, running its work on `io` (the process's IO pool by default).
std::shared_ptr<CatalogDatabase> createCatalogDatabase(const std::filesystem::path& path,
                                                       platform::concurrent::DispatcherPtr io = nullptr);

}  // namespace orv::core::database
