#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "core/catalog/CatalogLog.hpp"
#include "core/catalogdata/CatalogRepository.hpp"
#include "core/userdata/BackupFile.hpp"
#include "core/userdata/PlaylistRepository.hpp"
#include "platform/concurrent/AsyncMutex.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "platform/concurrent/Task.hpp"
#include "services/playlistfiles/PlaylistTransfer.hpp"

namespace orv::services::playlistfiles {

// Writes the playlist to an M3U file, reads such a file back as the new playlist, and makes the same text for
// sharing. One job at a time, in the order the jobs reach the lock; `working` shows the job that holds it, and
// each outcome becomes a new numbered notice before `working` turns absent. A refused import leaves the playlist
// as it was: it is replaced, in one step, only at the end. A cancellation (a dismissed save dialog, a stopped
// job) publishes nothing. The jobs are coroutines for the app scope; repository, catalog and file calls run on
// `io`. Thread affinity: any thread.
class PlaylistFileJobs final : public PlaylistTransfer {
  public:
    PlaylistFileJobs(std::shared_ptr<core::userdata::PlaylistRepository> playlist,
                     std::shared_ptr<core::catalogdata::CatalogRepository> catalog, std::function<std::int64_t()> now,
                     std::shared_ptr<core::catalog::CatalogLog> log, platform::concurrent::DispatcherPtr io);

    platform::concurrent::StateFlow<std::optional<core::userdata::PlaylistNotice>> notice() override { return notice_; }
    platform::concurrent::StateFlow<std::optional<core::userdata::PlaylistWork>> working() override { return working_; }
    void acknowledge(std::int32_t number) override;

    // Writes every playlist entry, in the catalog or not, to `file`: Exported(count).
    platform::concurrent::Task<void> exportTo(std::shared_ptr<core::userdata::BackupFile> file);
    // Replaces the playlist by the file's tracks that the catalog has, after a catalog build has ended:
    // Imported(count, missing).
    platform::concurrent::Task<void> importFrom(std::shared_ptr<core::userdata::BackupFile> file);
    // Hands the playlist's text (its UTF-8 bytes) to the desktop, blocking, on `io`: returns where the file lies
    // when nothing could show it, none when it was shown; throws when it could not be written.
    using ShareDelivery =
        std::function<std::optional<std::string>(const std::vector<std::uint8_t>& bytes, std::stop_token stop)>;
    // Makes the playlist text and delivers it. A share that was shown publishes no notice; one that nothing could
    // show publishes SharedAt(path), a failure Failed.
    platform::concurrent::Task<void> share(ShareDelivery deliver);
    // The clock the desktop side dates the export file's name by.
    const std::function<std::int64_t()>& now() const { return now_; }

  private:
    using Outcome = std::optional<core::userdata::PlaylistOutcome>;
    using Bytes = std::vector<std::uint8_t>;

    platform::concurrent::Task<void> run(core::userdata::PlaylistWork work, platform::concurrent::Task<Outcome> block);
    void publish(core::userdata::PlaylistWork work, core::userdata::PlaylistOutcome outcome);
    // The number of entries and the file's text.
    platform::concurrent::Task<std::pair<std::int32_t, std::string>> text();
    platform::concurrent::Task<Outcome> exportJob(std::shared_ptr<core::userdata::BackupFile> file);
    platform::concurrent::Task<Outcome> importJob(std::shared_ptr<core::userdata::BackupFile> file);
    platform::concurrent::Task<Outcome> shareJob(ShareDelivery deliver);

    const std::shared_ptr<core::userdata::PlaylistRepository> playlist_;
    const std::shared_ptr<core::catalogdata::CatalogRepository> catalog_;
    const std::function<std::int64_t()> now_;
    const std::shared_ptr<core::catalog::CatalogLog> log_;
    const platform::concurrent::DispatcherPtr io_;
    platform::concurrent::MutableStateFlow<std::optional<core::userdata::PlaylistNotice>> notice_{std::nullopt};
    platform::concurrent::MutableStateFlow<std::optional<core::userdata::PlaylistWork>> working_{std::nullopt};
    platform::concurrent::AsyncMutex mutex_;
    std::int32_t noticeCount_ = 0;  // guarded by mutex_
};

}  // namespace orv::services::playlistfiles
