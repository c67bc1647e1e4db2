#pragma once

#include <cstdint>
#include <vector>

#include "playback/native/KssPlayer.hpp"

// Read-only views into a KSS player, for tests and benchmarks.
namespace orv::playback::native {

// Most frames the machine makes per call.
inline constexpr std::int32_t KSS_CHUNK_FRAMES = 1024;

// The song started last; -1 before the first start.
std::int32_t kss_song(const KssPlayer* player);
// Frames produced since the song started.
std::int64_t kss_position_frames(const KssPlayer* player);
// Whether a fade is set.
bool kss_has_fade(const KssPlayer* player);
// Bytes of one machine state: 0 until the first start, or when the machine keeps none.
std::int32_t kss_state_size(const KssPlayer* player);
// Frames between snapshots: rate * 10 for a new song, doubled at each thinning.
std::int64_t kss_snapshot_interval(const KssPlayer* player);
// Frame positions of the kept snapshots, oldest first (at most 16), and the byte sizes of their states.
std::vector<std::int64_t> kss_snapshot_positions(const KssPlayer* player);
std::vector<std::size_t> kss_snapshot_state_sizes(const KssPlayer* player);

}  // namespace orv::playback::native
