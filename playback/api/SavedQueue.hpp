#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::playback::api {

// The queue kept between launches: the track ids in queue order and the current queue index when saved.
struct SavedQueue {
    std::vector<std::string> itemIds;
    std::int32_t index = 0;

    bool operator==(const SavedQueue&) const = default;
};

}  // namespace orv::playback::api
