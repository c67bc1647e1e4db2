#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/userdata/PlayHistory.hpp"
#include "platform/concurrent/Flow.hpp"

namespace orv::core::userdata {

// The most recently played tracks: each at most once, newest first, at most HISTORY_SIZE of them. It is the play
// history that playback writes (record, inherited from PlayHistory), so the repository handed out by
// UserData can be given to the player as it is. record blocks (call it on the IO pool); a storage failure reaches
// the caller. Thread affinity: any thread.
class PlayHistoryRepository : public PlayHistory {
  public:
    static constexpr std::int32_t HISTORY_SIZE = 50;

    // The kept history, newest first; a new list after every change.
    virtual platform::concurrent::Flow<std::vector<std::string>> recentTrackIds() = 0;
    // Puts the track at the front, stamped with the current time, and keeps the HISTORY_SIZE newest.
    void record(const std::string& trackId) override = 0;
};

}  // namespace orv::core::userdata
