#pragma once

#include <cstdint>
#include <optional>

#include "playback/api/SavedQueue.hpp"

namespace orv::playback::api {

// Keeps the queue between launches. Blocking: called on the IO pool; implementations serialize their file work.
// Any operation may throw on a file error.
class PlaybackQueueStore {
  public:
    virtual ~PlaybackQueueStore() = default;

    // None when no valid queue is stored.
    virtual std::optional<SavedQueue> load() = 0;
    // Writes the ids and the index.
    virtual void save(const SavedQueue& queue) = 0;
    // Rewrites only the kept current index.
    virtual void saveIndex(std::int32_t index) = 0;
};

}  // namespace orv::playback::api
