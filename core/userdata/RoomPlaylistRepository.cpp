#include "core/userdata/RoomPlaylistRepository.hpp"

#include <algorithm>
#include <stdexcept>

#include "platform/concurrent/FlowOperators.hpp"
#include "platform/lang/DistinctInOrder.hpp"

namespace orv::core::userdata {

using database::PlaylistTrackEntity;

RoomPlaylistRepository::RoomPlaylistRepository(std::shared_ptr<database::PlaylistDao> dao)
    : dao_(std::move(dao)),
      changes_(0, CHANGES_BUFFER, platform::concurrent::BufferOverflow::DROP_OLDEST),
      entries_(platform::concurrent::map(
          dao_ ? dao_->observeEntries() : throw std::invalid_argument("The playlist needs a DAO"),
          [](const std::vector<PlaylistTrackEntity>& rows) {
              std::vector<PlaylistEntry> entries;
              entries.reserve(rows.size());
              for (const PlaylistTrackEntity& row : rows)
                  entries.push_back({row.entryId, row.trackId});
              return entries;
          })) {}

void RoomPlaylistRepository::add(const std::vector<std::string>& trackIds) {
    if (trackIds.empty())
        return;
    auto ids = dao_->append(trackIds);
    auto added = std::count_if(ids.begin(), ids.end(), [](std::int64_t id) { return id != -1; });
    changes_.tryEmit(playlist_change::Added{static_cast<std::int32_t>(added)});
}

void RoomPlaylistRepository::clear() {
    dao_->clear();
}

void RoomPlaylistRepository::move(std::int64_t entryId, std::optional<std::int64_t> before) {
    dao_->move(entryId, before);
}

void RoomPlaylistRepository::remove(std::int64_t entryId) {
    dao_->remove(entryId);
}

void RoomPlaylistRepository::removeTracks(const std::vector<std::string>& trackIds) {
    if (trackIds.empty())
        return;
    std::int32_t removed = dao_->removeTracks(platform::lang::distinctInOrder(trackIds));
    if (removed > 0)
        changes_.tryEmit(playlist_change::Removed{removed});
}

void RoomPlaylistRepository::replace(const std::vector<std::string>& trackIds) {
    dao_->replace(trackIds);
}

std::vector<std::string> RoomPlaylistRepository::trackIds() {
    std::vector<std::string> ids;
    for (auto& row : dao_->entries())
        ids.push_back(std::move(row.trackId));
    return ids;
}

}  // namespace orv::core::userdata
