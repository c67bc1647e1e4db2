#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/model/GameDetail.hpp"
#include "playback/api/PlaybackItem.hpp"

namespace orv::feature::library {

// The facts of one game as its page shows them; `artwork` is always filled (the game's emblem address when it
// has no picture).
struct GameHeader {
    std::string title;
    core::model::GameSystem system = core::model::GameSystem::NES;
    std::optional<std::int32_t> releaseYear;
    std::optional<std::string> publisher;
    std::optional<std::string> developer;
    // In credit order, not joined.
    std::vector<std::string> composers;
    std::vector<std::string> alternateTitles;
    std::optional<std::string> artwork;

    bool operator==(const GameHeader&) const = default;
};

// One row of the game's track list with its three marks.
struct TrackListItem {
    std::string id;
    std::int32_t position = 0;
    std::optional<std::string> title;
    std::optional<std::int64_t> lengthMs;
    // None: the default fade.
    std::optional<std::int64_t> fadeMs;
    bool isCurrent = false;
    bool isFavorite = false;
    bool inPlaylist = false;
    std::optional<core::model::Region> exclusiveRegion;

    bool operator==(const TrackListItem&) const = default;
};

// The whole page. `isLoading` is set only before the first combined state; after that, no `game` means the
// catalog holds no game with the page's id.
struct GameDetailState {
    bool isLoading = true;
    std::optional<GameHeader> game;
    std::vector<TrackListItem> tracks;
    bool isFavorite = false;

    bool operator==(const GameDetailState&) const = default;
};

// What the page asks of its view model: GameDetailIntent(GameDetailIntent::PlayTrack{id}).
struct GameDetailIntent {
    struct PlayAll {
        bool operator==(const PlayAll&) const = default;
    };
    struct PlayTrack {
        std::string trackId;
        bool operator==(const PlayTrack&) const = default;
    };
    struct ToggleGameFavorite {
        bool operator==(const ToggleGameFavorite&) const = default;
    };
    struct ToggleTrackFavorite {
        std::string trackId;
        bool operator==(const ToggleTrackFavorite&) const = default;
    };
    struct ToggleGameInPlaylist {
        bool operator==(const ToggleGameInPlaylist&) const = default;
    };
    struct ToggleTrackInPlaylist {
        std::string trackId;
        bool operator==(const ToggleTrackInPlaylist&) const = default;
    };
    struct Back {
        bool operator==(const Back&) const = default;
    };
    using Value = std::variant<PlayAll, PlayTrack, ToggleGameFavorite, ToggleTrackFavorite, ToggleGameInPlaylist,
                               ToggleTrackInPlaylist, Back>;

    template <typename T>
    requires std::is_constructible_v<Value, T> GameDetailIntent(T intent) : value(std::move(intent)) {}

    Value value;
    bool operator==(const GameDetailIntent&) const = default;
};

// The page's one effect.
struct GameDetailEffect {
    struct NavigateBack {
        bool operator==(const NavigateBack&) const = default;
    };
    using Value = std::variant<NavigateBack>;

    template <typename T>
    requires std::is_constructible_v<Value, T> GameDetailEffect(T effect) : value(std::move(effect)) {}

    Value value;
    bool operator==(const GameDetailEffect&) const = default;
};

// The artwork address of a game: its own, else its emblem ("emblem:" and the id).
std::string artworkOrEmblem(const core::model::Game& game);
// Whether two games (artwork and id each) have the same artworkOrEmblem, told without making the addresses.
bool sameArtworkOrEmblem(const std::optional<std::string>& artwork, const std::string& gameId,
                         const std::optional<std::string>& otherArtwork, const std::string& otherGameId);

// The page for a detail (none: the catalog has no such game) and the marks: the player's current track id, the
// game's favourite flag, the favourite tracks and the playlist's tracks. Pure.
GameDetailState reduceGameDetail(const std::optional<core::model::GameDetail>& detail,
                                 const std::optional<std::string>& currentTrackId, bool gameIsFavorite,
                                 const std::set<std::string>& favoriteTrackIds,
                                 const std::set<std::string>& playlistTrackIds);

// Every track of the game as a queue entry, in the detail's order: title "" when untitled, album the game's
// title, artist the composers joined by ", " (none without composers), the game's artwork or emblem, no year.
std::vector<playback::api::PlaybackItem> toPlaybackQueue(const core::model::GameDetail& detail);

}  // namespace orv::feature::library
