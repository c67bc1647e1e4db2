#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "playback/native/GsfPlayer.hpp"

// Read-only views into a player and its text rules, for tests and benchmarks.
namespace orv::playback::native {

// Frame positions of the saved states, oldest first.
std::vector<std::int64_t> gsf_snapshot_positions(const GsfPlayer* player);
// The bytes the saved states take together, packed (at most 16 MiB).
std::size_t gsf_snapshot_bytes(const GsfPlayer* player);
// Frames between saved states: rate * 1 at open, doubled at each thinning.
std::int64_t gsf_snapshot_interval(const GsfPlayer* player);
// The frame the last seek emulated forward from: a saved state's position, 0 after a replay from the start, or
// the position the seek began at.
std::int64_t gsf_seek_origin(const GsfPlayer* player);
// Volume in 1/256 steps (256 is unity).
std::int32_t gsf_gain(const GsfPlayer* player);

// The value of `key` in a "[TAG]" area, or none (also when its value is empty).
std::optional<std::string_view> gsf_tag_value(std::string_view area, std::string_view key);
// The gain of a "volume" tag value, clamped into 16..4096; 256 for an invalid value.
std::int32_t gsf_volume_gain(std::string_view value);

}  // namespace orv::playback::native
