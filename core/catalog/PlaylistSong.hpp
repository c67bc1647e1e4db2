#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "core/model/TextForm.hpp"

namespace orv::core::catalog {

// One song of a music file, from playlist lines, a file header or the file's own song list.
struct PlaylistSong {
    // Index inside the file, from 0; 0 to 255 when it comes from a playlist.
    std::int32_t subsong = 0;
    // Never empty when present.
    std::optional<std::string> title;
    // Milliseconds; at least 1 when present.
    std::optional<std::int64_t> lengthMs;
    // Milliseconds; at least 1, or exactly 0, when present.
    std::optional<std::int64_t> fadeMs;

    bool operator==(const PlaylistSong&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlaylistSong& s) {
    model::RecordText(out, "PlaylistSong")
        .field("subsong", s.subsong)
        .field("title", s.title)
        .field("lengthMs", s.lengthMs)
        .field("fadeMs", s.fadeMs);
    return out;
}

}  // namespace orv::core::catalog
