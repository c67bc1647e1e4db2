// Design note. UserDataOpening holds the decision: OPENING (initial) -> OPEN or UNAVAILABLE, both final.
// isOpen() reads the decision without a lock; while it is OPENING the caller takes the opening mutex, reads again
// and, still OPENING, runs open(): beforeOpen (ordinary failures ignored), then the first query. Success gives
// OPEN; an ordinary failure gives UNAVAILABLE(cause) and one call of onOpenFailure. A cancellation (not a
// std::exception) or a fatal error passes through with the state still OPENING, and the mutex is released, so
// the next caller opens again. The decision is mirrored in an atomic so routing after it takes no lock.
// The routers hold the opening object (not UserData), so a repository handed out stays valid on its own.
// A routed flow collected before the decision posts the decision to the database's IO pool, then subscribes
// the collector to the chosen flow unless it was cancelled meanwhile. A change the opened file refuses is counted
// (failedSaves) and its failure passes on; a play recorded in the history is not counted (the user made no change),
// nor a restore or a playlist file's import (each reports its own failure).
#include "core/userdata/UserData.hpp"

#include <atomic>
#include <cassert>
#include <mutex>
#include <stdexcept>
#include <string>

#include "core/database/UserDatabaseSafetyCopy.hpp"
#include "core/userdata/RoomFavoritesRepository.hpp"
#include "core/userdata/RoomPlayHistoryRepository.hpp"
#include "core/userdata/RoomPlaylistRepository.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlayHistoryRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "platform/concurrent/UncaughtErrors.hpp"

namespace orv::core::userdata {

namespace concurrent = platform::concurrent;
using concurrent::Collector;
using concurrent::DispatcherPtr;
using concurrent::Flow;
using concurrent::Subscription;

namespace detail {

class UserDataOpening {
  public:
    UserDataOpening(std::shared_ptr<database::UserDatabase> database, std::function<void()> beforeOpen,
                    std::function<void(std::exception_ptr)> onOpenFailure)
        : database_(std::move(database)),
          beforeOpen_(std::move(beforeOpen)),
          onOpenFailure_(std::move(onOpenFailure)) {}

    // Some when decided: whether user.db is open. Takes no lock.
    std::optional<bool> decision() const {
        switch (decision_.load(std::memory_order_acquire)) {
            case OPEN:
                return true;
            case UNAVAILABLE:
                return false;
            default:
                return std::nullopt;
        }
    }

    // Whether user data is saved in user.db; opens it first when nothing was decided yet. Blocking.
    bool isOpen() {
        if (auto decided = decision())
            return *decided;
        std::lock_guard lock(mutex_);
        if (auto decided = decision())
            return *decided;
        return open();
    }

    template <typename T>
    const std::shared_ptr<T>& either(const std::shared_ptr<T>& saved, const std::shared_ptr<T>& unsaved) {
        return isOpen() ? saved : unsaved;
    }

    // `change` on the implementation `either` gives; a failure of the saved one is counted before it passes on.
    template <typename T, typename Change>
    void save(const std::shared_ptr<T>& saved, const std::shared_ptr<T>& unsaved, Change&& change) {
        const std::shared_ptr<T>& chosen = either(saved, unsaved);
        if (chosen != saved) {
            change(*chosen);
            return;
        }
        try {
            change(*chosen);
        } catch (const std::exception&) {
            failedSaves_.update([](int count) { return count + 1; });
            throw;
        }
    }

    const concurrent::MutableStateFlow<UserDataState>& state() const { return state_; }
    const concurrent::MutableStateFlow<int>& failedSaves() const { return failedSaves_; }
    const DispatcherPtr& io() const { return database_->database()->io(); }
    database::UserDatabase& database() const { return *database_; }

  private:
    enum Decision { UNDECIDED, OPEN, UNAVAILABLE };

    bool open() {
        // Both decisions are final: only an undecided opening opens, under the opening lock.
        assert(decision_.load(std::memory_order_relaxed) == UNDECIDED);
        try {
            if (beforeOpen_)
                beforeOpen_();
        } catch (const std::exception&) {
            // The safety copy reports its own failures; the opening goes on without it.
        }
        try {
            (void)database_->favoritesDao().gameCount();
        } catch (const std::exception&) {
            auto cause = std::current_exception();
            state_.setValue(user_data_state::Unavailable{cause});
            decision_.store(UNAVAILABLE, std::memory_order_release);
            if (onOpenFailure_)
                onOpenFailure_(cause);
            return false;
        }
        state_.setValue(user_data_state::Open{});
        decision_.store(OPEN, std::memory_order_release);
        return true;
    }

    std::shared_ptr<database::UserDatabase> database_;
    std::function<void()> beforeOpen_;
    std::function<void(std::exception_ptr)> onOpenFailure_;
    concurrent::MutableStateFlow<UserDataState> state_{user_data_state::Opening{}};
    concurrent::MutableStateFlow<int> failedSaves_{0};
    std::atomic<int> decision_{UNDECIDED};  // written after state_, under mutex_
    std::mutex mutex_;                      // the opening lock: one open() at a time
};

}  // namespace detail

namespace {

using detail::UserDataOpening;

// A cold flow that follows the saved or the unsaved flow, chosen once per collection.
template <typename T>
class RoutedFlowSource final : public concurrent::detail::FlowSource<T> {
  public:
    RoutedFlowSource(std::shared_ptr<UserDataOpening> opening, Flow<T> saved, Flow<T> unsaved)
        : opening_(std::move(opening)), saved_(std::move(saved)), unsaved_(std::move(unsaved)) {}

    Subscription subscribe(DispatcherPtr dispatcher, Collector<T> collector) override {
        if (auto decided = opening_->decision())
            return (*decided ? saved_ : unsaved_).collect(std::move(dispatcher), std::move(collector));
        auto pending = std::make_shared<Pending>();
        opening_->io()->post([opening = opening_, saved = saved_, unsaved = unsaved_, pending,
                              dispatcher = std::move(dispatcher), collector = std::move(collector)]() mutable {
            bool open = opening->isOpen();
            std::lock_guard lock(pending->mutex);
            if (pending->cancelled)
                return;
            pending->inner = (open ? saved : unsaved).collect(std::move(dispatcher), std::move(collector));
        });
        return Subscription([pending] {
            Subscription inner;
            {
                std::lock_guard lock(pending->mutex);
                pending->cancelled = true;
                inner = std::move(pending->inner);
            }
            inner.unsubscribe();
        });
    }

  private:
    struct Pending {
        std::mutex mutex;  // guards cancelled and inner
        bool cancelled = false;
        Subscription inner;
    };

    std::shared_ptr<UserDataOpening> opening_;
    Flow<T> saved_;
    Flow<T> unsaved_;
};

template <typename T>
Flow<T> routed(const std::shared_ptr<UserDataOpening>& opening, Flow<T> saved, Flow<T> unsaved) {
    return Flow<T>(std::make_shared<RoutedFlowSource<T>>(opening, std::move(saved), std::move(unsaved)));
}

class FavoritesRouter final : public FavoritesRepository {
  public:
    FavoritesRouter(std::shared_ptr<FavoritesRepository> saved, std::shared_ptr<FavoritesRepository> unsaved,
                    std::shared_ptr<UserDataOpening> opening)
        : saved_(std::move(saved)),
          unsaved_(std::move(unsaved)),
          favoriteGameIds_(routed(opening, saved_->favoriteGameIds(), unsaved_->favoriteGameIds())),
          favoriteTrackIds_(routed(opening, saved_->favoriteTrackIds(), unsaved_->favoriteTrackIds())),
          opening_(std::move(opening)) {}

    Flow<std::vector<std::string>> favoriteGameIds() override { return favoriteGameIds_; }
    Flow<std::vector<std::string>> favoriteTrackIds() override { return favoriteTrackIds_; }
    // A restore reports its own failure.
    void addAll(const Favorites& favorites) override { opening_->either(saved_, unsaved_)->addAll(favorites); }
    Favorites allFavorites() override { return opening_->either(saved_, unsaved_)->allFavorites(); }
    void setGameFavorite(const std::string& gameId, bool favorite) override {
        save([&](FavoritesRepository& to) { to.setGameFavorite(gameId, favorite); });
    }
    void setTrackFavorite(const std::string& trackId, bool favorite) override {
        save([&](FavoritesRepository& to) { to.setTrackFavorite(trackId, favorite); });
    }

  private:
    template <typename Change>
    void save(Change&& change) {
        opening_->save(saved_, unsaved_, std::forward<Change>(change));
    }

    std::shared_ptr<FavoritesRepository> saved_;
    std::shared_ptr<FavoritesRepository> unsaved_;
    Flow<std::vector<std::string>> favoriteGameIds_;
    Flow<std::vector<std::string>> favoriteTrackIds_;
    std::shared_ptr<UserDataOpening> opening_;
};

class PlayHistoryRouter final : public PlayHistoryRepository {
  public:
    PlayHistoryRouter(std::shared_ptr<PlayHistoryRepository> saved, std::shared_ptr<PlayHistoryRepository> unsaved,
                      std::shared_ptr<UserDataOpening> opening)
        : saved_(std::move(saved)),
          unsaved_(std::move(unsaved)),
          recentTrackIds_(routed(opening, saved_->recentTrackIds(), unsaved_->recentTrackIds())),
          opening_(std::move(opening)) {}

    Flow<std::vector<std::string>> recentTrackIds() override { return recentTrackIds_; }
    void record(const std::string& trackId) override { opening_->either(saved_, unsaved_)->record(trackId); }

  private:
    std::shared_ptr<PlayHistoryRepository> saved_;
    std::shared_ptr<PlayHistoryRepository> unsaved_;
    Flow<std::vector<std::string>> recentTrackIds_;
    std::shared_ptr<UserDataOpening> opening_;
};

class PlaylistRouter final : public PlaylistRepository {
  public:
    PlaylistRouter(std::shared_ptr<PlaylistRepository> saved, std::shared_ptr<PlaylistRepository> unsaved,
                   std::shared_ptr<UserDataOpening> opening)
        : saved_(std::move(saved)),
          unsaved_(std::move(unsaved)),
          entries_(routed(opening, saved_->entries(), unsaved_->entries())),
          changes_(routed(opening, saved_->changes(), unsaved_->changes())),
          opening_(std::move(opening)) {}

    Flow<PlaylistChange> changes() override { return changes_; }
    Flow<std::vector<PlaylistEntry>> entries() override { return entries_; }
    void add(const std::vector<std::string>& trackIds) override {
        save([&](PlaylistRepository& to) { to.add(trackIds); });
    }
    void clear() override {
        save([](PlaylistRepository& to) { to.clear(); });
    }
    void move(std::int64_t entryId, std::optional<std::int64_t> before) override {
        save([&](PlaylistRepository& to) { to.move(entryId, before); });
    }
    void remove(std::int64_t entryId) override {
        save([&](PlaylistRepository& to) { to.remove(entryId); });
    }
    void removeTracks(const std::vector<std::string>& trackIds) override {
        save([&](PlaylistRepository& to) { to.removeTracks(trackIds); });
    }
    // A playlist file's import reports its own failure.
    void replace(const std::vector<std::string>& trackIds) override {
        opening_->either(saved_, unsaved_)->replace(trackIds);
    }
    std::vector<std::string> trackIds() override { return opening_->either(saved_, unsaved_)->trackIds(); }

  private:
    template <typename Change>
    void save(Change&& change) {
        opening_->save(saved_, unsaved_, std::forward<Change>(change));
    }

    std::shared_ptr<PlaylistRepository> saved_;
    std::shared_ptr<PlaylistRepository> unsaved_;
    Flow<std::vector<PlaylistEntry>> entries_;
    Flow<PlaylistChange> changes_;
    std::shared_ptr<UserDataOpening> opening_;
};

// A DAO handle that keeps its database alive.
template <typename Dao>
std::shared_ptr<Dao> daoOf(const std::shared_ptr<database::UserDatabase>& database, Dao& dao) {
    return std::shared_ptr<Dao>(database, &dao);
}

}  // namespace

UserData::UserData(std::shared_ptr<database::UserDatabase> database, std::function<void()> beforeOpen,
                   std::function<void(std::exception_ptr)> onOpenFailure, std::function<std::int64_t()> now) {
    if (!database)
        throw std::invalid_argument("User data needs its database");
    if (!now)
        throw std::invalid_argument("User data needs a clock");
    opening_ = std::make_shared<detail::UserDataOpening>(database, std::move(beforeOpen), std::move(onOpenFailure));
    favorites_ = std::make_shared<FavoritesRouter>(
        std::make_shared<RoomFavoritesRepository>(now, daoOf(database, database->favoritesDao())),
        std::make_shared<UnsavedFavoritesRepository>(now), opening_);
    playHistory_ = std::make_shared<PlayHistoryRouter>(
        std::make_shared<RoomPlayHistoryRepository>(now, daoOf(database, database->playHistoryDao())),
        std::make_shared<UnsavedPlayHistoryRepository>(), opening_);
    playlist_ = std::make_shared<PlaylistRouter>(
        std::make_shared<RoomPlaylistRepository>(daoOf(database, database->playlistDao())),
        std::make_shared<UnsavedPlaylistRepository>(), opening_);
}

UserData::~UserData() = default;

concurrent::StateFlow<UserDataState> UserData::state() const {
    return opening_->state().asStateFlow();
}

concurrent::StateFlow<int> UserData::failedSaves() const {
    return opening_->failedSaves().asStateFlow();
}

concurrent::StateFlow<database::UserDatabaseMends> UserData::mends() const {
    return opening_->database().mends();
}

namespace {

constexpr std::string_view NO_SAFETY_COPY = "No copy could be kept of the user's database before its migration";
constexpr std::string_view NOT_OPENED =
    "The user's database could not be opened: it is left as it is, and the app goes on without it";

}  // namespace

std::shared_ptr<UserData> createUserData(UserDataServices services) {
    if (!services.files)
        throw std::invalid_argument("User data needs a file system");
    std::function<void(const std::string&)> onMended;
    if (services.logWarning)
        onMended = [logWarning = services.logWarning](const std::string& line) { logWarning(line); };
    auto database =
        database::createUserDatabase(services.databasePath, services.io, services.files, std::move(onMended));
    auto logError = services.logError;
    auto copy = std::make_shared<database::UserDatabaseSafetyCopy>(services.files, services.databasePath,
                                                                   database::UserDatabase::SCHEMA_VERSION,
                                                                   [logError](std::exception_ptr error) {
                                                                       if (logError)
                                                                           logError(NO_SAFETY_COPY, error);
                                                                   });
    auto beforeOpen = [copy] { (void)copy->keep(); };
    auto onOpenFailure = [logError, recordCrash = services.recordCrash](std::exception_ptr cause) {
        if (logError)
            logError(NOT_OPENED, cause);
        if (recordCrash)
            recordCrash(std::string(NOT_OPENED) + ": " + concurrent::describeError(cause));
    };
    return std::make_shared<UserData>(std::move(database), std::move(beforeOpen), std::move(onOpenFailure),
                                      std::move(services.now));
}

}  // namespace orv::core::userdata
