#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/model/TextForm.hpp"

namespace orv::core::userdata {

// A favorite game or track: its catalog id and when it was marked (wall-clock ms since 1970).
struct Favorite {
    std::string id;
    std::int64_t addedAtMs = 0;
    bool operator==(const Favorite&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Favorite& f) {
    core::model::RecordText(out, "Favorite").field("id", f.id).field("addedAtMs", f.addedAtMs);
    return out;
}

// All favorites, each list newest first (equal times by id). An id stands at most once in a list.
struct Favorites {
    std::vector<Favorite> games;
    std::vector<Favorite> tracks;
    bool operator==(const Favorites&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Favorites& f) {
    core::model::RecordText(out, "Favorites").field("games", f.games).field("tracks", f.tracks);
    return out;
}

}  // namespace orv::core::userdata
