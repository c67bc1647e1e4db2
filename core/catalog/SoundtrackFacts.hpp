#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/TextForm.hpp"

namespace orv::core::catalog {

// One song as a music file describes it.
struct InspectedTrack {
    std::optional<std::string> title;
    std::optional<std::int64_t> lengthMs;  // milliseconds
    std::optional<std::int64_t> fadeMs;    // milliseconds
    bool operator==(const InspectedTrack&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const InspectedTrack& t) {
    model::RecordText(out, "InspectedTrack")
        .field("title", t.title)
        .field("lengthMs", t.lengthMs)
        .field("fadeMs", t.fadeMs);
    return out;
}

// What a music file tells about itself.
struct InspectedSoundtrack {
    std::optional<std::string> title;   // the game title the file carries
    std::optional<std::string> author;  // its author or composer text
    // The file's own system text (for VGM, the tag that names the console).
    std::optional<std::string> system;
    // One entry per song, in song order; the inspector never answers with an empty list.
    std::vector<InspectedTrack> tracks;
    bool operator==(const InspectedSoundtrack&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const InspectedSoundtrack& s) {
    model::RecordText(out, "InspectedSoundtrack")
        .field("title", s.title)
        .field("author", s.author)
        .field("system", s.system)
        .field("tracks", s.tracks);
    return out;
}

}  // namespace orv::core::catalog
