#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::core::database {

using Connection = SQLite::Database;
using TableSet = std::set<std::string>;

// Opens the file's writer connection and brings the file to its schema (creation, migration, checks). It runs
// once, at the first operation, on the IO pool, and returns the connection it opened; foreign keys and change
// tracking are switched on after it. It throws when the file cannot be used.
using OpenProcedure = std::function<std::unique_ptr<Connection>(const std::filesystem::path& path)>;

// Opens a read-write connection (creating the file) with a busy timeout (the database's own replaces it once open);
// foreign keys stay as the caller sets them. enableWal then switches the file to the write-ahead log (which writes to
// the file's header).
std::unique_ptr<Connection> openConnection(const std::filesystem::path& path, int busyTimeoutMs = 5000);
void enableWal(Connection& connection);

// Rolls back the connection's open transaction, if one is open (a failed statement may have ended it already).
void rollbackIfOpen(Connection& connection);

// Whether `error` is SQLite's "the file is damaged or no database" (SQLITE_CORRUPT, SQLITE_NOTADB).
bool isDamagedFileError(const SQLite::Exception& error);
// Whether `error` is SQLite's "another connection holds the file" (SQLITE_BUSY, SQLITE_LOCKED): the file is sound,
// and the operation may succeed once that connection lets go.
bool isLockedFileError(const SQLite::Exception& error);
// Whether the open file fails SQLite's quick check (or reading it fails as damaged).
bool failsQuickCheck(Connection& connection);
// Whether `error` is a primary-key or uniqueness violation, by SQLite's extended result code.
bool isKeyCollision(const SQLite::Exception& error);

// A write to a file that this process may only read (its permissions, or a read-only mount). Nothing was written.
class ReadOnlyDatabaseError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct DatabaseOptions {
    std::filesystem::path path{};
    OpenProcedure open{};
    platform::concurrent::DispatcherPtr io{};
    // Reader connections kept open at most; more readers at once open further ones for the read.
    size_t maxIdleReaders = 4;
    // How long a statement waits for another connection (or another process) to let go of the file before it
    // fails as busy.
    int busyTimeoutMs = 5000;
    // An observed query that fails runs again after the first delay, then after twice as long each time, up to the
    // longest (and at once after a commit to its tables), until it succeeds.
    int64_t retryFirstMs = 500;
    int64_t retryLongestMs = 8000;
    // What becomes of the file when an operation finds it damaged (SQLITE_CORRUPT, SQLITE_NOTADB) after it opened:
    // given the path and the error, it moves the file and its -wal and -shm out of the way, or puts a mended file in
    // their place. Meanwhile no operation runs on the file; then the open procedure opens what stands at the path,
    // every observer is told, and the operation runs once more there. Empty: the damage only fails the operation.
    std::function<void(const std::filesystem::path& path, const SQLite::Exception& damage)> setAside{};
};

// One SQLite file behind one writer connection and a pool of readers. Calls are blocking; run them on the IO
// pool (callers in coroutines use withContext(database.io(), ...)).
//
// - read(fn): fn(Connection&) on a reader, outside any transaction, so it sees committed data only. Called on
//   the thread that holds the write transaction, it runs on the writer and sees that transaction's changes.
// - write(fn): fn(Connection&) in one write transaction (BEGIN IMMEDIATE ... COMMIT). A write inside a write on
//   the same thread becomes a savepoint of the outer one: its failure rolls back to the savepoint and propagates.
// - Damage: with `setAside`, an operation (outside any write of its thread) that finds the file damaged sets it
//   aside, reopens the path and runs once more; the second failure passes on.
// - Change tracking: every INSERT, UPDATE and DELETE prepared on the writer names its table (SQLite's
//   authorizer, at prepare time, so `DELETE FROM t` without WHERE counts too), widened by the tables whose
//   foreign keys reference a touched table (cascades, SET NULL). Observers of any of those tables are told after
//   COMMIT only; rolled-back savepoints and transactions tell nobody.
// Thread affinity: any thread.
class Database {
  public:
    explicit Database(DatabaseOptions options);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    template <typename F>
    auto read(F&& fn) -> std::invoke_result_t<F&, Connection&> {
        return run<std::invoke_result_t<F&, Connection&>>(fn, Mode::READ);
    }
    template <typename F>
    auto write(F&& fn) -> std::invoke_result_t<F&, Connection&> {
        return run<std::invoke_result_t<F&, Connection&>>(fn, Mode::WRITE);
    }

    // Calls `onChange` (on the committing thread; keep it short) after every commit that touched any of
    // `tables`. The registration lasts until the returned handle is destroyed.
    class Observer {
      public:
        virtual ~Observer() = default;
    };
    [[nodiscard]] std::unique_ptr<Observer> observe(TableSet tables, std::function<void()> onChange);
    // How often `tables` changed so far: grows by at least one with every commit that touched any of them (counted
    // before its observers are told) and whenever a damaged file is set aside; equal counts, nothing changed between.
    std::uint64_t changesOf(const TableSet& tables) const;

    const platform::concurrent::DispatcherPtr& io() const { return options_.io; }
    const std::filesystem::path& path() const { return options_.path; }

    // Opens the file now when it is not open yet (the first operation does it otherwise).
    void open();
    // Whether the open file can only be read: every write then fails with ReadOnlyDatabaseError at once.
    bool isReadOnly() const;

    // How many observed queries of this database failed at their last run (the file is locked by another program,
    // cannot be opened or read) and wait to run again; 0 once each of them read again. The current count at once,
    // then every change.
    platform::concurrent::StateFlow<int> failingQueries() const;
    // Kept by the observed queries: one of them failed, or read again after failing.
    void countFailingQuery(int change);
    const DatabaseOptions& options() const { return options_; }

  private:
    enum class Mode { READ, WRITE };
    struct State;

    template <typename R, typename F>
    R run(F& fn, Mode mode) {
        if constexpr (std::is_void_v<R>) {
            runErased([&](Connection& connection) { fn(connection); }, mode);
        } else {
            std::optional<R> result;
            runErased([&](Connection& connection) { result.emplace(fn(connection)); }, mode);
            return std::move(*result);
        }
    }
    void runErased(const std::function<void(Connection&)>& fn, Mode mode);
    void runOnce(const std::function<void(Connection&)>& fn, Mode mode);
    // Sets the damaged file of `generation` aside and opens the one that takes its place, unless another operation
    // set it aside already; false when the file cannot be set aside or the new one cannot be opened.
    bool setAsideDamaged(std::uint64_t generation, const SQLite::Exception& damage);
    // Opens the writer by the open procedure and replaces the one open before, if any; called under openMutex.
    void openWriter();
    // Ends the pause of reads that a set-aside began.
    void letReadersIn();
    void runRead(const std::function<void(Connection&)>& fn);
    void runWrite(const std::function<void(Connection&)>& fn);
    void notify(const TableSet& touched, const TableSet& cascading);
    // Debug builds: stops the program when the transaction state contradicts itself; called at the end of every
    // write, inside (`insideWrite`) a nested one or after the outermost one, while the writer lock is held.
    void checkInvariants(bool insideWrite) const;

    DatabaseOptions options_;
    std::unique_ptr<State> state_;
};

}  // namespace orv::core::database
