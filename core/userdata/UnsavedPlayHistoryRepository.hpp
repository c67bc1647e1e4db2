#pragma once

#include "core/userdata/PlayHistoryRepository.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::core::userdata {

// The play history of a run without user.db: track ids in memory, newest first by order of recording (it keeps
// no times, so the wall clock does not matter). No failure cases. Thread affinity: any thread; each record is
// one compare-and-set on the list.
class UnsavedPlayHistoryRepository final : public PlayHistoryRepository {
  public:
    platform::concurrent::Flow<std::vector<std::string>> recentTrackIds() override { return recent_; }
    void record(const std::string& trackId) override;

  private:
    platform::concurrent::MutableStateFlow<std::vector<std::string>> recent_;
};

}  // namespace orv::core::userdata
