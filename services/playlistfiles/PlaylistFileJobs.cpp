#include "services/playlistfiles/PlaylistFileJobs.hpp"

#include <new>
#include <unordered_map>
#include <unordered_set>

#include "core/userdata/FavoritesBackupException.hpp"
#include "core/userdata/PlaylistFileException.hpp"
#include "core/userdata/TrackLinkM3u.hpp"
#include "platform/concurrent/First.hpp"
#include "platform/concurrent/ScopedState.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "platform/text/LowerCase.hpp"

namespace orv::services::playlistfiles {
namespace {

namespace concurrent = platform::concurrent;
using concurrent::Task;
using concurrent::withContext;
using core::userdata::FavoritesBackupException;
using core::userdata::PlaylistFileException;
using core::userdata::PlaylistNotice;
using core::userdata::PlaylistOutcome;
using core::userdata::PlaylistProblem;
using core::userdata::PlaylistWork;
using core::userdata::TrackLinkM3u;
namespace outcome = core::userdata::playlist_outcome;

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// The picked file's bytes: a failure that names no problem of its own is a file that could not be read.
std::vector<std::uint8_t> readPicked(core::userdata::BackupFile& file, std::stop_token stop) {
    try {
        return file.read(TrackLinkM3u::MAX_BYTES, stop);
    } catch (const FavoritesBackupException&) {
        throw;
    } catch (const PlaylistFileException&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw PlaylistFileException(PlaylistProblem::NOT_READABLE, e.what());
    }
}

}  // namespace

PlaylistFileJobs::PlaylistFileJobs(std::shared_ptr<core::userdata::PlaylistRepository> playlist,
                                   std::shared_ptr<core::catalogdata::CatalogRepository> catalog,
                                   std::function<std::int64_t()> now, std::shared_ptr<core::catalog::CatalogLog> log,
                                   concurrent::DispatcherPtr io)
    : playlist_(std::move(playlist)),
      catalog_(std::move(catalog)),
      now_(std::move(now)),
      log_(std::move(log)),
      io_(std::move(io)) {}

void PlaylistFileJobs::acknowledge(std::int32_t number) {
    notice_.update([number](const std::optional<PlaylistNotice>& current) {
        return current && current->number == number ? std::nullopt : current;
    });
}

Task<void> PlaylistFileJobs::exportTo(std::shared_ptr<core::userdata::BackupFile> file) {
    co_await run(PlaylistWork::EXPORTING, exportJob(std::move(file)));
}

Task<void> PlaylistFileJobs::importFrom(std::shared_ptr<core::userdata::BackupFile> file) {
    co_await run(PlaylistWork::IMPORTING, importJob(std::move(file)));
}

Task<void> PlaylistFileJobs::share(ShareDelivery deliver) {
    co_await run(PlaylistWork::SHARING, shareJob(std::move(deliver)));
}

Task<void> PlaylistFileJobs::run(PlaylistWork work, Task<Outcome> block) {
    const concurrent::AsyncMutex::Guard turn = co_await mutex_.lock();
    const concurrent::ScopedState<std::optional<PlaylistWork>> showing(working_, work, std::nullopt);
    const std::string what = "Playlist " + platform::text::lowercase(nameOf(work)) + " failed";
    try {
        if (Outcome outcome = co_await std::move(block))
            publish(work, std::move(*outcome));
    } catch (const PlaylistFileException& e) {
        log_->warn(what + " (" + std::string(nameOf(e.problem())) + "): " + e.what());
        publish(work, outcome::Failed{e.problem()});
    } catch (const FavoritesBackupException& e) {
        log_->warn(what + " (" + std::string(nameOf(e.problem())) + "): " + e.what());
        publish(work, outcome::Failed{toPlaylistProblem(e.problem())});
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // A cancellation is no std::exception: it publishes nothing and reaches the caller.
        log_->error(what, e);
        publish(work, outcome::Failed{PlaylistProblem::OTHER});
    }
}

void PlaylistFileJobs::publish(PlaylistWork work, PlaylistOutcome outcome) {
    notice_.setValue(PlaylistNotice{++noticeCount_, std::move(outcome), work});
}

Task<std::pair<std::int32_t, std::string>> PlaylistFileJobs::text() {
    const auto playlist = playlist_;
    const std::vector<std::string> ids = co_await withContext(io_, [playlist] { return playlist->trackIds(); });
    const core::catalogdata::TrackListings listings = co_await concurrent::first(catalog_->observeAllTracks());
    std::unordered_map<std::string_view, const core::model::TrackListing*> byId;
    for (const core::model::TrackListing& listing : *listings)
        byId.emplace(listing.track.id, &listing);
    std::vector<TrackLinkM3u::Entry> entries;
    entries.reserve(ids.size());
    for (const std::string& id : ids) {
        const auto known = byId.find(id);
        if (known == byId.end()) {
            entries.push_back({id, std::nullopt, std::nullopt, std::nullopt});
        } else {
            const core::model::Track& track = known->second->track;
            entries.push_back({id, track.title, known->second->gameTitle, track.lengthMs});
        }
    }
    co_return std::pair{static_cast<std::int32_t>(entries.size()), TrackLinkM3u::write(entries)};
}

Task<PlaylistFileJobs::Outcome> PlaylistFileJobs::exportJob(std::shared_ptr<core::userdata::BackupFile> file) {
    auto [count, text] = co_await this->text();
    const Bytes bytes = bytesOf(text);
    co_await withContext(io_, [file, bytes](std::stop_token stop) { file->write(bytes, stop); });
    co_return outcome::Exported{count};
}

Task<PlaylistFileJobs::Outcome> PlaylistFileJobs::shareJob(ShareDelivery deliver) {
    auto [count, text] = co_await this->text();
    const Bytes bytes = bytesOf(text);
    std::optional<std::string> unshown =
        co_await withContext(io_, [&deliver, &bytes](std::stop_token stop) { return deliver(bytes, stop); });
    if (!unshown)
        co_return std::nullopt;
    log_->info("The shared playlist is at " + *unshown);
    co_return outcome::SharedAt{std::move(*unshown)};
}

Task<PlaylistFileJobs::Outcome> PlaylistFileJobs::importJob(std::shared_ptr<core::userdata::BackupFile> file) {
    const auto playlist = playlist_;
    const Bytes bytes = co_await withContext(io_, [file](std::stop_token stop) { return readPicked(*file, stop); });
    const std::vector<std::string> ids = TrackLinkM3u::read(bytes);

    co_await concurrent::first(catalog_->observeIsBuilding(), [](bool building) { return !building; });
    std::unordered_set<std::string> known;
    const core::catalogdata::TrackListings listings = co_await concurrent::first(catalog_->observeAllTracks());
    for (const core::model::TrackListing& listing : *listings)
        known.insert(listing.track.id);
    std::vector<std::string> kept;
    for (const std::string& id : ids) {
        if (known.contains(id))
            kept.push_back(id);
    }
    if (kept.empty()) {
        throw PlaylistFileException(PlaylistProblem::NOTHING_IN_LIBRARY,
                                    "None of the file's " + std::to_string(ids.size()) + " tracks is in the library");
    }
    co_await withContext(io_, [playlist, kept] { playlist->replace(kept); });
    if (kept.size() < ids.size()) {
        log_->info("Playlist imported: " + std::to_string(kept.size()) + " of " + std::to_string(ids.size()) +
                   "; the rest are not in the library");
    }
    co_return outcome::Imported{static_cast<std::int32_t>(kept.size()),
                                static_cast<std::int32_t>(ids.size() - kept.size())};
}

}  // namespace orv::services::playlistfiles
