#include "core/userdata/RoomPlayHistoryRepository.hpp"

#include <stdexcept>

namespace orv::core::userdata {

RoomPlayHistoryRepository::RoomPlayHistoryRepository(std::function<std::int64_t()> now,
                                                     std::shared_ptr<database::PlayHistoryDao> dao)
    : now_(std::move(now)),
      dao_(std::move(dao)),
      recentTrackIds_(dao_ ? dao_->observeRecent(HISTORY_SIZE)
                           : throw std::invalid_argument("The play history needs a DAO")) {
    if (!now_)
        throw std::invalid_argument("The play history needs a clock");
}

void RoomPlayHistoryRepository::record(const std::string& trackId) {
    dao_->put({trackId, now_()});
    dao_->trim(HISTORY_SIZE);
}

}  // namespace orv::core::userdata
