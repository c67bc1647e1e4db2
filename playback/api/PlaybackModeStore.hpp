#pragma once

#include "playback/api/PlaybackModes.hpp"

namespace orv::playback::api {

// Keeps the repeat and shuffle modes. Blocking: called on the IO pool; safe to call concurrently.
class PlaybackModeStore {
  public:
    virtual ~PlaybackModeStore() = default;

    virtual PlaybackModes load() = 0;
    virtual void save(const PlaybackModes& modes) = 0;
};

}  // namespace orv::playback::api
