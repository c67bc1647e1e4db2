#pragma once

#include <string>

namespace orv::core::userdata {

// The part of the play-history repository that playback writes: one started track, stored as the most recently
// played one. Blocking: call it on the IO pool.
class PlayHistory {
  public:
    virtual ~PlayHistory() = default;

    virtual void record(const std::string& trackId) = 0;
};

}  // namespace orv::core::userdata
