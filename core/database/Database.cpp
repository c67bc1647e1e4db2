// Design note. A Database is CLOSED until its first operation, which runs the open procedure under State::openMutex
// and becomes OPEN (a failed open stays CLOSED, so the next operation tries again and fails the same way).
//
// Writes: the outermost write takes State::writerMutex, records the thread as the writer, runs BEGIN IMMEDIATE and
// pushes a fresh set of touched tables; a nested write on the same thread runs SAVEPOINT and pushes its own set.
// While a set is on the stack, the authorizer adds the table of every INSERT, UPDATE and DELETE that the writer
// prepares. A savepoint that succeeds is released and its set merged into the outer one; one that fails is rolled
// back to and its set dropped. The outermost write commits (then widens the set by the foreign-key children of
// the schema and tells the observers) or rolls back (and tells nobody).
//
// Reads take an idle reader connection (or open one) and give it back afterwards; on the writer thread they use
// the writer connection so a transaction's body reads its own changes.
//
// The first Database made switches SQLite's memory statistics off, before any connection is opened.
//
// Damage (with options.setAside): an operation that fails with SQLITE_CORRUPT or SQLITE_NOTADB, outside any write or
// read of its own thread, takes openMutex and writerMutex (no write runs then), waits until no reader is in use and
// lets no read begin until the path is open anew (a reader opened meanwhile would hold the old file and make its WAL
// files again at the path, where the new file then shares them), and unless another operation did so already for
// the same file (State::generation), has the file set aside while the writer is still open (so nothing is
// checkpointed into the file before it is copied or moved), closes every connection of the old file, opens the path
// anew, tells every observer and runs the operation once more. A reader given back after that belongs to the old
// file and is closed.
#include "core/database/Database.hpp"

#include <sqlite3.h>

#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

namespace orv::core::database {

namespace {
// SQLite's memory statistics (which nothing here reads) take one process-wide mutex on every allocation and release
// of every connection, so reads on two threads at once (a list's first rows beside the whole list) queue on it.
// The setting takes effect only before SQLite starts: a later call changes nothing and fails harmlessly.
void leaveOutMemoryStatistics() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}
}  // namespace

std::unique_ptr<Connection> openConnection(const std::filesystem::path& path, int busyTimeoutMs) {
    auto connection =
        std::make_unique<Connection>(path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, busyTimeoutMs);
    return connection;
}

void enableWal(Connection& connection) {
    connection.exec("PRAGMA journal_mode=WAL");
}

void rollbackIfOpen(Connection& connection) {
    if (sqlite3_get_autocommit(connection.getHandle()) == 0)
        connection.exec("ROLLBACK");
}

bool isDamagedFileError(const SQLite::Exception& error) {
    int code = error.getErrorCode() & 0xff;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

bool isLockedFileError(const SQLite::Exception& error) {
    const int code = error.getErrorCode() & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

bool failsQuickCheck(Connection& connection) {
    try {
        SQLite::Statement check(connection, "PRAGMA quick_check(1)");
        return !check.executeStep() || check.getColumn(0).getString() != "ok";
    } catch (const SQLite::Exception& error) {
        if (isDamagedFileError(error))
            return true;
        throw;
    }
}

bool isKeyCollision(const SQLite::Exception& error) {
    int code = error.getExtendedErrorCode();
    return code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE;
}

namespace {

struct Registration {
    TableSet tables;
    std::function<void()> onChange;
};

// The observers of one database; shared with their handles so a handle may outlive the database.
class Registry {
  public:
    uint64_t add(Registration registration) {
        std::lock_guard lock(mutex_);
        uint64_t id = nextId_++;
        registrations_.emplace(id, std::make_shared<Registration>(std::move(registration)));
        return id;
    }
    void remove(uint64_t id) {
        std::lock_guard lock(mutex_);
        registrations_.erase(id);
    }
    std::vector<std::shared_ptr<Registration>> all() const {
        std::vector<std::shared_ptr<Registration>> result;
        std::lock_guard lock(mutex_);
        for (auto& [id, registration] : registrations_)
            result.push_back(registration);
        return result;
    }
    std::vector<std::shared_ptr<Registration>> matching(const TableSet& touched) const {
        std::vector<std::shared_ptr<Registration>> result;
        std::lock_guard lock(mutex_);
        for (auto& [id, registration] : registrations_) {
            for (auto& table : registration->tables) {
                if (touched.contains(table)) {
                    result.push_back(registration);
                    break;
                }
            }
        }
        return result;
    }

  private:
    mutable std::mutex mutex_;  // guards registrations_, nextId_
    std::map<uint64_t, std::shared_ptr<Registration>> registrations_;
    uint64_t nextId_ = 1;
};

class RegistryObserver final : public Database::Observer {
  public:
    RegistryObserver(std::weak_ptr<Registry> registry, uint64_t id) : registry_(std::move(registry)), id_(id) {}
    ~RegistryObserver() override {
        if (auto registry = registry_.lock())
            registry->remove(id_);
    }

  private:
    std::weak_ptr<Registry> registry_;
    uint64_t id_;
};

// What one transaction level changed: every written table, and those of them whose rows were deleted or updated
// (only these can cascade to the tables that reference them).
struct Touched {
    TableSet tables;
    TableSet cascading;

    void merge(Touched& inner) {
        tables.merge(inner.tables);
        cascading.merge(inner.cascading);
    }
};

}  // namespace

struct Database::State {
    std::mutex openMutex;  // guards opening: writer, children; taken before writerMutex
    std::atomic<bool> open{false};
    std::atomic<bool> readOnly{false};  // written before open is set
    // Which file at the path is open: grows each time a damaged one is set aside.
    std::atomic<std::uint64_t> generation{0};
    std::unique_ptr<Connection> writer;  // replaced under openMutex and writerMutex
    // Parent table -> the tables whose foreign keys reference it.
    std::map<std::string, TableSet> children;

    std::mutex writerMutex;  // held by the outermost write for its whole run
    std::atomic<std::thread::id> writerThread{};
    // Touched tables, one set per open transaction level; only the writer thread uses it.
    std::vector<Touched> touched;
    int savepointCounter = 0;

    std::mutex readersMutex;  // guards idleReaders, readersInUse, settingAside
    std::vector<std::unique_ptr<Connection>> idleReaders;
    int readersInUse = 0;
    // From the moment no reader is in use until the path is open anew: no read begins, so none opens the file
    // being set aside (or creates its WAL files again beside the new one).
    bool settingAside = false;
    std::condition_variable readersIdle;  // readersInUse fell to 0, or settingAside turned false

    std::shared_ptr<Registry> registry = std::make_shared<Registry>();
    platform::concurrent::MutableStateFlow<int> failingQueries{0};

    mutable std::mutex commitsMutex;  // guards commits
    // Table -> the commits that touched it.
    std::map<std::string, std::uint64_t, std::less<>> commits;
};

namespace {

int authorize(void* user, int action, const char* first, const char*, const char*, const char*) {
    auto& touched = *static_cast<std::vector<Touched>*>(user);
    if (touched.empty() || first == nullptr)
        return SQLITE_OK;
    if (action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) {
        std::string_view table(first);
        if (table.starts_with("sqlite_"))
            return SQLITE_OK;
        touched.back().tables.emplace(table);
        if (action != SQLITE_INSERT)
            touched.back().cascading.emplace(table);
    }
    return SQLITE_OK;
}

std::map<std::string, TableSet> readForeignKeyChildren(Connection& connection) {
    std::map<std::string, TableSet> children;
    SQLite::Statement tables(connection,
                             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
    while (tables.executeStep()) {
        std::string table = tables.getColumn(0).getString();
        SQLite::Statement keys(connection, "SELECT \"table\" FROM pragma_foreign_key_list(?)");
        keys.bind(1, table);
        while (keys.executeStep())
            children[keys.getColumn(0).getString()].insert(table);
    }
    return children;
}

void configure(Connection& connection) {
    connection.exec("PRAGMA foreign_keys = ON");
}

// Reads under way on this thread (of any database): a damage found inside one is left to the outermost.
thread_local int readsOfThisThread = 0;

}  // namespace

Database::Database(DatabaseOptions options) : options_(std::move(options)), state_(std::make_unique<State>()) {
    leaveOutMemoryStatistics();
    if (!options_.open)
        throw std::invalid_argument("A database needs an open procedure");
}

Database::~Database() = default;

void Database::open() {
    if (state_->open.load(std::memory_order_acquire))
        return;
    std::lock_guard lock(state_->openMutex);
    if (state_->open.load(std::memory_order_relaxed))
        return;
    openWriter();
}

void Database::openWriter() {
    auto writer = options_.open(options_.path);
    writer->setBusyTimeout(options_.busyTimeoutMs);
    configure(*writer);
    // SQLite opens a file it may not write read-only without a word; its writes would each fail on their own.
    const bool readOnly = sqlite3_db_readonly(writer->getHandle(), "main") == 1;
    auto children = readForeignKeyChildren(*writer);
    sqlite3_set_authorizer(writer->getHandle(), authorize, &state_->touched);
    {
        // A writer left by a set-aside whose new file did not open may still serve a write that began before.
        std::unique_lock writing(state_->writerMutex, std::defer_lock);
        if (state_->writer)
            writing.lock();
        state_->readOnly.store(readOnly, std::memory_order_relaxed);
        state_->children = std::move(children);
        state_->writer = std::move(writer);
    }
    state_->open.store(true, std::memory_order_release);
}

bool Database::isReadOnly() const {
    return state_->open.load(std::memory_order_acquire) && state_->readOnly.load(std::memory_order_relaxed);
}

platform::concurrent::StateFlow<int> Database::failingQueries() const {
    return state_->failingQueries.asStateFlow();
}

void Database::countFailingQuery(int change) {
    state_->failingQueries.update([change](int count) { return count + change; });
}

std::unique_ptr<Database::Observer> Database::observe(TableSet tables, std::function<void()> onChange) {
    uint64_t id = state_->registry->add(Registration{std::move(tables), std::move(onChange)});
    return std::make_unique<RegistryObserver>(state_->registry, id);
}

std::uint64_t Database::changesOf(const TableSet& tables) const {
    std::uint64_t changes = state_->generation.load(std::memory_order_acquire);
    std::lock_guard lock(state_->commitsMutex);
    for (const std::string& table : tables) {
        if (const auto found = state_->commits.find(table); found != state_->commits.end())
            changes += found->second;
    }
    return changes;
}

void Database::runErased(const std::function<void(Connection&)>& fn, Mode mode) {
    open();
    const std::uint64_t generation = state_->generation.load(std::memory_order_acquire);
    try {
        runOnce(fn, mode);
        return;
    } catch (const SQLite::Exception& error) {
        const bool inside =
            readsOfThisThread > 0 || state_->writerThread.load(std::memory_order_acquire) == std::this_thread::get_id();
        if (!options_.setAside || inside || !isDamagedFileError(error) || !setAsideDamaged(generation, error))
            throw;
    }
    open();
    runOnce(fn, mode);
}

void Database::runOnce(const std::function<void(Connection&)>& fn, Mode mode) {
    if (mode == Mode::READ) {
        runRead(fn);
    } else {
        runWrite(fn);
    }
}

bool Database::setAsideDamaged(std::uint64_t generation, const SQLite::Exception& damage) {
    State& state = *state_;
    {
        std::lock_guard opening(state.openMutex);
        std::lock_guard writing(state.writerMutex);
        // Another operation set the file aside; it may not have opened the new one yet (it does so after letting
        // go of these locks), and the caller's open() waits for that or opens it itself.
        if (state.generation.load(std::memory_order_relaxed) != generation)
            return true;
        std::vector<std::unique_ptr<Connection>> readers;
        {
            std::unique_lock lock(state.readersMutex);
            state.readersIdle.wait(lock, [&] { return state.readersInUse == 0; });
            state.settingAside = true;
            readers.swap(state.idleReaders);
        }
        readers.clear();
        try {
            options_.setAside(options_.path, damage);
        } catch (const std::exception&) {
            // The file stays where it is, and the operation fails with its damage.
            letReadersIn();
            return false;
        }
        state.generation.fetch_add(1, std::memory_order_release);
        state.open.store(false, std::memory_order_release);
        state.writer.reset();
    }
    try {
        open();
    } catch (const std::exception&) {
        letReadersIn();
        return false;
    }
    letReadersIn();
    for (auto& registration : state.registry->all())
        registration->onChange();
    return true;
}

void Database::letReadersIn() {
    {
        const std::lock_guard lock(state_->readersMutex);
        state_->settingAside = false;
    }
    state_->readersIdle.notify_all();
}

void Database::runRead(const std::function<void(Connection&)>& fn) {
    State& state = *state_;
    if (state.writerThread.load(std::memory_order_acquire) == std::this_thread::get_id()) {
        fn(*state.writer);
        return;
    }
    std::unique_ptr<Connection> reader;
    std::uint64_t generation = 0;
    struct GiveBack {
        State& state;
        std::unique_ptr<Connection>& reader;
        size_t max;
        std::uint64_t generation;
        ~GiveBack() {
            --readsOfThisThread;
            // A read that failed half-way must not leave a statement's read transaction open, and a reader of a
            // file set aside meanwhile is of no further use.
            const bool keep = reader && reader->getHandle() && sqlite3_get_autocommit(reader->getHandle()) != 0 &&
                              state.generation.load(std::memory_order_acquire) == generation;
            std::unique_ptr<Connection> closing;
            {
                std::lock_guard lock(state.readersMutex);
                if (keep && state.idleReaders.size() < max)
                    state.idleReaders.push_back(std::move(reader));
                else
                    closing = std::move(reader);
            }
            closing.reset();
            std::lock_guard lock(state.readersMutex);
            if (--state.readersInUse == 0)
                state.readersIdle.notify_all();
        }
    };
    {
        std::unique_lock lock(state.readersMutex);
        state.readersIdle.wait(lock, [&] { return !state.settingAside; });
        ++state.readersInUse;
        // Read with the reader: no set-aside can begin before it is given back.
        generation = state.generation.load(std::memory_order_acquire);
        if (!state.idleReaders.empty()) {
            reader = std::move(state.idleReaders.back());
            state.idleReaders.pop_back();
        }
    }
    ++readsOfThisThread;
    GiveBack giveBack{state, reader, options_.maxIdleReaders, generation};
    if (!reader) {
        // A reader serves one read at a time, on one thread, so SQLite's own locking per call (taken on every
        // column read, the most of a long list's reading) is left out.
        reader = std::make_unique<Connection>(options_.path.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_NOMUTEX,
                                              options_.busyTimeoutMs);
        configure(*reader);
    }
    fn(*reader);
}

void Database::runWrite(const std::function<void(Connection&)>& fn) {
    State& state = *state_;
    if (state.readOnly.load(std::memory_order_relaxed))
        throw ReadOnlyDatabaseError(options_.path.filename().string() +
                                    " can only be read, so nothing can be saved in it");
    if (state.writerThread.load(std::memory_order_acquire) == std::this_thread::get_id()) {
        Connection& writer = *state.writer;
        std::string name = "orv_savepoint_" + std::to_string(++state.savepointCounter);
        writer.exec("SAVEPOINT " + name);
        state.touched.emplace_back();
        try {
            fn(writer);
        } catch (...) {
            state.touched.pop_back();
            writer.exec("ROLLBACK TO " + name);
            writer.exec("RELEASE " + name);
            throw;
        }
        writer.exec("RELEASE " + name);
        Touched inner = std::move(state.touched.back());
        state.touched.pop_back();
        state.touched.back().merge(inner);
        checkInvariants(true);
        return;
    }

    std::unique_lock lock(state.writerMutex);
    if (!state.writer) {
        // A damaged file was set aside after this write found the database open: it waits for the path to be
        // opened anew (or opens it) and writes there.
        lock.unlock();
        open();
        lock.lock();
    }
    if (!state.writer)
        throw SQLite::Exception(options_.path.filename().string() + " could not be opened again", SQLITE_CANTOPEN);
    Connection& writer = *state.writer;
    writer.exec("BEGIN IMMEDIATE");
    state.writerThread.store(std::this_thread::get_id(), std::memory_order_release);
    state.touched.assign(1, Touched{});
    state.savepointCounter = 0;
    auto leave = [&] {
        state.touched.clear();
        state.writerThread.store(std::thread::id{}, std::memory_order_release);
    };
    try {
        fn(writer);
        writer.exec("COMMIT");
    } catch (...) {
        leave();
        // A failed COMMIT (or a statement error) may have ended the transaction already.
        rollbackIfOpen(writer);
        checkInvariants(false);
        throw;
    }
    Touched touched = std::move(state.touched.front());
    leave();
    checkInvariants(false);
    notify(touched.tables, touched.cascading);
}

void Database::checkInvariants(bool insideWrite) const {
#ifndef NDEBUG
    // Called by the thread that holds the writer: inside a write it is recorded as the writer with one set of
    // touched tables per open level (BEGIN plus each SAVEPOINT); after the outermost write neither is left.
    const State& state = *state_;
    const bool writer = state.writerThread.load(std::memory_order_acquire) == std::this_thread::get_id();
    if (insideWrite) {
        assert(writer && !state.touched.empty() &&
               state.touched.size() <= static_cast<std::size_t>(state.savepointCounter) + 1);
    } else {
        assert(!writer && state.touched.empty() && sqlite3_get_autocommit(state.writer->getHandle()) != 0);
    }
#else
    (void)insideWrite;
#endif
}

void Database::notify(const TableSet& touched, const TableSet& cascading) {
    if (touched.empty())
        return;
    // Widen by the tables that cascades or SET NULL may have changed, transitively (a cascade deletes or
    // updates the child rows, so children cascade further).
    TableSet all = touched;
    std::vector<std::string> pending(cascading.begin(), cascading.end());
    while (!pending.empty()) {
        std::string table = std::move(pending.back());
        pending.pop_back();
        auto found = state_->children.find(table);
        if (found == state_->children.end())
            continue;
        for (auto& child : found->second) {
            if (all.insert(child).second)
                pending.push_back(child);
        }
    }
    {
        std::lock_guard lock(state_->commitsMutex);
        for (const std::string& table : all)
            ++state_->commits[table];
    }
    for (auto& registration : state_->registry->matching(all))
        registration->onChange();
}

}  // namespace orv::core::database
