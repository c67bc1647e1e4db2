#pragma once

#include <cstdint>
#include <optional>

#include "core/userdata/PlaylistOutcome.hpp"
#include "platform/concurrent/StateFlow.hpp"

namespace orv::services::playlistfiles {

// What the playlist screen shows of the playlist files: the job in progress and the outcome of the last one.
// Thread affinity: any thread.
class PlaylistTransfer {
  public:
    virtual ~PlaylistTransfer() = default;

    // The outcome of the last finished job until it is acknowledged.
    virtual platform::concurrent::StateFlow<std::optional<core::userdata::PlaylistNotice>> notice() = 0;
    // The job running now, absent when none.
    virtual platform::concurrent::StateFlow<std::optional<core::userdata::PlaylistWork>> working() = 0;
    // Clears the notice when it is the one with this number; a newer notice stays.
    virtual void acknowledge(std::int32_t number) = 0;
};

}  // namespace orv::services::playlistfiles
