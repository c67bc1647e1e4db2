#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/database/UserDaos.hpp"
#include "core/userdata/PlayHistoryRepository.hpp"

namespace orv::core::userdata {

// The play history kept in user.db, ordered by play time (equal times by track id), so a clock set back sorts a
// new record below the stored ones. Catches nothing: a failure between storing and trimming leaves one row more
// until the next record, which recentTrackIds' limit hides. No own state; thread affinity: any thread.
class RoomPlayHistoryRepository final : public PlayHistoryRepository {
  public:
    RoomPlayHistoryRepository(std::function<std::int64_t()> now, std::shared_ptr<database::PlayHistoryDao> dao);

    platform::concurrent::Flow<std::vector<std::string>> recentTrackIds() override { return recentTrackIds_; }
    void record(const std::string& trackId) override;

  private:
    std::function<std::int64_t()> now_;
    std::shared_ptr<database::PlayHistoryDao> dao_;
    platform::concurrent::Flow<std::vector<std::string>> recentTrackIds_;
};

}  // namespace orv::core::userdata
