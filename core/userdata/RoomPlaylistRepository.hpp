#pragma once

#include <memory>

#include "core/database/PlaylistDao.hpp"
#include "core/userdata/PlaylistRepository.hpp"
#include "platform/concurrent/SharedFlow.hpp"

namespace orv::core::userdata {

// The playlist kept in user.db's playlist_track table. The DAO runs append, move, removeTracks and replace each
// in one transaction; entries re-reads the table after every change of it. Catches nothing: a failing call emits
// no change. Thread affinity: any thread; the change stream is the only state.
class RoomPlaylistRepository final : public PlaylistRepository {
  public:
    explicit RoomPlaylistRepository(std::shared_ptr<database::PlaylistDao> dao);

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
    std::shared_ptr<database::PlaylistDao> dao_;
    platform::concurrent::MutableSharedFlow<PlaylistChange> changes_;
    platform::concurrent::Flow<std::vector<PlaylistEntry>> entries_;
};

}  // namespace orv::core::userdata
