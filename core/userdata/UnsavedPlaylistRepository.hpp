#pragma once

#include <atomic>

#include "core/userdata/PlaylistRepository.hpp"
#include "platform/concurrent/SharedFlow.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::core::userdata {

// The playlist of a run without user.db: in memory, lost at exit; entry ids count from 1. Same order and the
// same change events as the saved playlist for the same calls; entries never emits an equal list twice in a row.
// No failure cases. Thread affinity: any thread; see the design note.
class UnsavedPlaylistRepository final : public PlaylistRepository {
  public:
    UnsavedPlaylistRepository();

    platform::concurrent::Flow<PlaylistChange> changes() override { return changes_; }
    platform::concurrent::Flow<std::vector<PlaylistEntry>> entries() override { return entries_; }
    void add(const std::vector<std::string>& trackIds) override;
    void clear() override;
    void move(std::int64_t entryId, std::optional<std::int64_t> before) override;
    void remove(std::int64_t entryId) override;
    void removeTracks(const std::vector<std::string>& trackIds) override;
    void replace(const std::vector<std::string>& trackIds) override;
    std::vector<std::string> trackIds() override;

  private:
    std::atomic<std::int64_t> nextEntryId_{1};
    platform::concurrent::MutableStateFlow<std::vector<PlaylistEntry>> entries_;
    platform::concurrent::MutableSharedFlow<PlaylistChange> changes_;
};

}  // namespace orv::core::userdata
