#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "core/catalog/CatalogLog.hpp"
#include "core/catalogdata/CatalogRepository.hpp"
#include "core/userdata/BackupFile.hpp"
#include "core/userdata/FavoritesRepository.hpp"
#include "platform/concurrent/AsyncMutex.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "platform/concurrent/Task.hpp"
#include "services/favoritesbackup/FavoritesBackupRepository.hpp"

namespace orv::services::favoritesbackup {

// Saves all favorites into a backup file and restores them from one. One job at a time, in the order the jobs
// reach the lock; `working` shows the job that holds it, and its outcome is in `lastOutcome` before `working`
// turns absent. A refused file or any failure leaves the favorites as they were: the restore adds them as its
// last step. A cancellation (a dismissed save dialog, a stopped job) publishes nothing. The jobs are coroutines
// for the app scope; repository, catalog and file calls run on `io`. Thread affinity: any thread.
class FavoritesBackup final : public FavoritesBackupRepository {
  public:
    FavoritesBackup(std::shared_ptr<core::userdata::FavoritesRepository> favorites,
                    std::shared_ptr<core::catalogdata::CatalogRepository> catalog, std::function<std::int64_t()> now,
                    std::shared_ptr<core::catalog::CatalogLog> log, platform::concurrent::DispatcherPtr io);

    platform::concurrent::Flow<std::int32_t> favoriteCount() override { return favoriteCount_; }
    platform::concurrent::StateFlow<std::optional<BackupOutcome>> lastOutcome() override { return lastOutcome_; }
    platform::concurrent::StateFlow<std::optional<BackupWork>> working() override { return working_; }
    platform::concurrent::StateFlow<std::int64_t> endedJobs() override { return endedJobs_; }

    // Writes every favorite, known to the catalog or not, with the titles the catalog has now: Saved(count).
    platform::concurrent::Task<void> backUp(std::shared_ptr<core::userdata::BackupFile> file);
    // Reads the file, waits for a catalog build to end, and adds the favorites the catalog knows, each with
    // its time from the file: Restored(count). The ids it does not know are dropped with one log line.
    platform::concurrent::Task<void> restore(std::shared_ptr<core::userdata::BackupFile> file);
    // The clock the desktop side dates the backup file's name by.
    const std::function<std::int64_t()>& now() const { return now_; }

  private:
    platform::concurrent::Task<void> run(BackupWork work, platform::concurrent::Task<BackupOutcome> job);
    void end(BackupOutcome outcome);
    platform::concurrent::Task<BackupOutcome> backUpJob(std::shared_ptr<core::userdata::BackupFile> file);
    platform::concurrent::Task<BackupOutcome> restoreJob(std::shared_ptr<core::userdata::BackupFile> file);

    const std::shared_ptr<core::userdata::FavoritesRepository> favorites_;
    const std::shared_ptr<core::catalogdata::CatalogRepository> catalog_;
    const std::function<std::int64_t()> now_;
    const std::shared_ptr<core::catalog::CatalogLog> log_;
    const platform::concurrent::DispatcherPtr io_;
    platform::concurrent::Flow<std::int32_t> favoriteCount_;
    platform::concurrent::MutableStateFlow<std::optional<BackupOutcome>> lastOutcome_{std::nullopt};
    platform::concurrent::MutableStateFlow<std::optional<BackupWork>> working_{std::nullopt};
    platform::concurrent::MutableStateFlow<std::int64_t> endedJobs_{0};
    platform::concurrent::AsyncMutex mutex_;
};

}  // namespace orv::services::favoritesbackup
