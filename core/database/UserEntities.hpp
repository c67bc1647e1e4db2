#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/model/TextForm.hpp"

namespace orv::core::database {

// Rows of user.db (frozen: the columns are the file's schema). Ids are catalog ids, not checked against the
// catalog; times are milliseconds since 1970.

struct FavoriteGameEntity {
    std::string gameId;
    int64_t addedAtMs = 0;
    bool operator==(const FavoriteGameEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const FavoriteGameEntity& r) {
    core::model::RecordText(out, "FavoriteGameEntity").field("gameId", r.gameId).field("addedAtMs", r.addedAtMs);
    return out;
}

struct FavoriteTrackEntity {
    std::string trackId;
    int64_t addedAtMs = 0;
    bool operator==(const FavoriteTrackEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const FavoriteTrackEntity& r) {
    core::model::RecordText(out, "FavoriteTrackEntity").field("trackId", r.trackId).field("addedAtMs", r.addedAtMs);
    return out;
}

struct PlayedTrackEntity {
    std::string trackId;
    int64_t playedAtMs = 0;
    bool operator==(const PlayedTrackEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlayedTrackEntity& r) {
    core::model::RecordText(out, "PlayedTrackEntity").field("trackId", r.trackId).field("playedAtMs", r.playedAtMs);
    return out;
}

struct PlaylistTrackEntity {
    int64_t entryId = 0;  // 0 for an entry not stored yet: the database chooses its id
    std::string trackId;
    int64_t position = 0;  // the playlist is ordered by position, then entryId; gaps are normal
    bool operator==(const PlaylistTrackEntity&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlaylistTrackEntity& r) {
    core::model::RecordText(out, "PlaylistTrackEntity")
        .field("entryId", r.entryId)
        .field("trackId", r.trackId)
        .field("position", r.position);
    return out;
}

}  // namespace orv::core::database
