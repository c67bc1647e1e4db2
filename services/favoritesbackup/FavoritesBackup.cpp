/*
 * Builds each job as a coroutine and hands it to one wrapper, which takes the lock, marks the work
 * as running, awaits the job and turns its result or failure into a published outcome. Both jobs
 * first collect what they need as plain values and change their target, the file or the favorites,
 * in the last step. A save keeps favorites the catalog does not know and leaves their titles out,
 * while a restore drops them. The lock also guards the outcome and the counter of ended jobs,
 * which are updated as a pair.
 */
#include "services/favoritesbackup/FavoritesBackup.hpp"

#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "core/userdata/FavoritesBackupException.hpp"
#include "core/userdata/FavoritesBackupFile.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/concurrent/First.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/ScopedState.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "platform/text/LowerCase.hpp"

namespace orv::services::favoritesbackup {
namespace {

namespace concurrent = platform::concurrent;
using concurrent::Task;
using concurrent::withContext;
using core::catalog::PlayableTrack;
using core::userdata::BackupProblem;
using core::userdata::Favorite;
using core::userdata::Favorites;
using core::userdata::FavoritesBackupException;
using core::userdata::FavoritesBackupFile;
using TrackAnswers = std::vector<std::optional<PlayableTrack>>;

// The catalog's answer for each track, asked one after the other.
TrackAnswers playableTracks(core::catalogdata::CatalogRepository& catalog, const std::vector<Favorite>& tracks,
                            const std::stop_token& stop) {
    // answers[i] belongs to tracks[i]: an unknown id still takes its place as an empty optional.
    // Both jobs rely on this when they walk the two lists by one index.
    TrackAnswers answers;
    answers.reserve(tracks.size());
    for (const Favorite& track : tracks) {
        // Checked before each query, so a stop during a long list takes effect at the next track.
        if (stop.stop_requested())
            throw concurrent::CancelledError{};
        answers.push_back(catalog.getPlayableTrack(track.id));
    }
    return answers;
}

std::int32_t countOf(const Favorites& favorites) {
    return static_cast<std::int32_t>(favorites.games.size() + favorites.tracks.size());
}

}  // namespace

// The count flow reads the member favorites_, because the parameter of the same purpose is moved
// from by then. This works only while favorites_ is declared before favoriteCount_ in the class.
FavoritesBackup::FavoritesBackup(std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                                 std::shared_ptr<core::catalogdata::CatalogRepository> catalog,
                                 std::function<std::int64_t()> now, std::shared_ptr<core::catalog::CatalogLog> log,
                                 concurrent::DispatcherPtr io)
    : favorites_(std::move(favorites)),
      catalog_(std::move(catalog)),
      now_(std::move(now)),
      log_(std::move(log)),
      io_(std::move(io)),
      favoriteCount_(
          concurrent::combine(favorites_->favoriteGameIds(), favorites_->favoriteTrackIds(),
                              [](const std::vector<std::string>& games, const std::vector<std::string>& tracks) {
                                  return static_cast<std::int32_t>(games.size() + tracks.size());
                              })) {}

Task<void> FavoritesBackup::backUp(std::shared_ptr<core::userdata::BackupFile> file) {
    co_await run(BackupWork::SAVING, backUpJob(std::move(file)));
}

Task<void> FavoritesBackup::restore(std::shared_ptr<core::userdata::BackupFile> file) {
    co_await run(BackupWork::RESTORING, restoreJob(std::move(file)));
}

// The job is awaited only once the lock is held, so one job at a time depends on a Task not
// starting before it is awaited. The locals are destroyed in reverse order: working_ turns absent
// first, then the lock is released, so the next job's mark is not wiped by this one.
Task<void> FavoritesBackup::run(BackupWork work, Task<BackupOutcome> job) {
    const concurrent::AsyncMutex::Guard turn = co_await mutex_.lock();
    const concurrent::ScopedState<std::optional<BackupWork>> showing(working_, work, std::nullopt);
    const std::string what = "Favorites " + platform::text::lowercase(nameOf(work)) + " failed";
    try {
        end(co_await std::move(job));
    } catch (const FavoritesBackupException& e) {
        log_->warn(what + " (" + std::string(nameOf(e.problem())) + "): " + e.what());
        end(backup_outcome::Failed{e.problem()});
    } catch (const std::bad_alloc&) {
        // Has to stand before the std::exception handler, which would match it too. No outcome is
        // published, but unwinding still clears working_ and frees the lock.
        throw;
    } catch (const std::exception& e) {
        // A cancellation is no std::exception: it leaves the outcome as it was and reaches the caller.
        log_->error(what, e);
        end(backup_outcome::Failed{BackupProblem::OTHER});
    }
}

void FavoritesBackup::end(BackupOutcome outcome) {
    // The outcome is set before the counter, so whoever reacts to a new count finds its outcome in
    // place. Reading and raising the counter are two steps, kept together by the lock that run
    // holds.
    lastOutcome_.setValue(std::move(outcome));
    endedJobs_.setValue(endedJobs_.value() + 1);
}

Task<BackupOutcome> FavoritesBackup::backUpJob(std::shared_ptr<core::userdata::BackupFile> file) {
    // The lambdas capture these local copies instead of this, so work on io_ keeps the
    // repositories alive by itself.
    const auto favorites = favorites_;
    const auto catalog = catalog_;
    // One snapshot feeds the entries and the final count, so a favorite changed during the job
    // cannot make them disagree.
    const Favorites all = co_await withContext(io_, [favorites] { return favorites->allFavorites(); });
    std::map<std::string, std::string> titles;
    const core::catalogdata::Games games = co_await concurrent::first(catalog_->observeGames());
    for (const core::model::Game& game : *games)
        titles[game.id] = game.title;
    const TrackAnswers tracks = co_await withContext(
        io_, [catalog, all](std::stop_token stop) { return playableTracks(*catalog, all.tracks, stop); });

    std::vector<FavoritesBackupFile::Entry> gameEntries;
    for (const Favorite& game : all.games) {
        const auto title = titles.find(game.id);
        gameEntries.push_back({game, title == titles.end() ? std::nullopt : std::optional(title->second), {}});
    }
    std::vector<FavoritesBackupFile::Entry> trackEntries;
    for (std::size_t i = 0; i < all.tracks.size(); ++i) {
        const std::optional<PlayableTrack>& known = tracks[i];
        // A known track may itself have no title, so its entry can carry a game title alone.
        trackEntries.push_back({all.tracks[i], known ? known->track.title : std::nullopt,
                                known ? std::optional(known->game.title) : std::nullopt});
    }
    const std::string text = FavoritesBackupFile::write(now_(), gameEntries, trackEntries);
    // The bytes are a view into the lambda's own copy of the text, not a second buffer.
    co_await withContext(io_, [file, text](std::stop_token stop) {
        file->write({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, stop);
    });
    co_return backup_outcome::Saved{countOf(all)};
}

Task<BackupOutcome> FavoritesBackup::restoreJob(std::shared_ptr<core::userdata::BackupFile> file) {
    const auto favorites = favorites_;
    const auto catalog = catalog_;
    const std::vector<std::uint8_t> bytes = co_await withContext(
        io_, [file](std::stop_token stop) { return file->read(FavoritesBackupFile::MAX_BYTES, stop); });
    // Parsed before the wait for the catalog, so a refused file fails at once even during a build.
    const Favorites found = FavoritesBackupFile::read(bytes);

    // The games must be read after this wait: a list taken during a build could lack games and
    // drop their favorites.
    co_await concurrent::first(catalog_->observeIsBuilding(), [](bool building) { return !building; });
    std::set<std::string> gameIds;
    const core::catalogdata::Games games = co_await concurrent::first(catalog_->observeGames());
    for (const core::model::Game& game : *games)
        gameIds.insert(game.id);
    Favorites kept;
    for (const Favorite& game : found.games) {
        if (gameIds.contains(game.id))
            kept.games.push_back(game);
    }
    const TrackAnswers tracks = co_await withContext(
        io_, [catalog, found](std::stop_token stop) { return playableTracks(*catalog, found.tracks, stop); });
    for (std::size_t i = 0; i < found.tracks.size(); ++i) {
        if (tracks[i])
            kept.tracks.push_back(found.tracks[i]);
    }

    co_await withContext(io_, [favorites, kept] { favorites->addAll(kept); });
    // Logs only when something was dropped: 2 kept of 4 found gives "2 of 4".
    if (countOf(kept) < countOf(found)) {
        log_->info("Favorites restored: " + std::to_string(countOf(kept)) + " of " + std::to_string(countOf(found)) +
                   "; the rest are not in the library");
    }
    co_return backup_outcome::Restored{countOf(kept)};
}

}  // namespace orv::services::favoritesbackup
