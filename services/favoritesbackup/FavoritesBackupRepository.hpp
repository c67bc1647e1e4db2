#pragma once

#include <cstdint>
#include <optional>

#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "services/favoritesbackup/BackupOutcome.hpp"

namespace orv::services::favoritesbackup {

// What the settings screen shows of the favorites backup. Thread affinity: any thread.
class FavoritesBackupRepository {
  public:
    virtual ~FavoritesBackupRepository() = default;

    // Favorite games plus favorite tracks, again after every change of either.
    virtual platform::concurrent::Flow<std::int32_t> favoriteCount() = 0;
    // How the last finished job ended; absent until one has, never cleared.
    virtual platform::concurrent::StateFlow<std::optional<BackupOutcome>> lastOutcome() = 0;
    // The job running now, absent when none.
    virtual platform::concurrent::StateFlow<std::optional<BackupWork>> working() = 0;
    // How many jobs have ended with an outcome, one more just after each new `lastOutcome`: it tells a new outcome
    // from an old one that reads the same.
    virtual platform::concurrent::StateFlow<std::int64_t> endedJobs() = 0;
};

}  // namespace orv::services::favoritesbackup
