#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "playback/api/TrackRow.hpp"

namespace orv::feature::favorites {

// The vocabulary of the favorites tab: what the view model publishes, what the screen sends back, and the two
// orders of its lists. Immutable values and pure functions only.

// One row of the games list.
struct FavoriteGameItem {
    std::string id;
    std::string title;
    std::optional<std::string> publisher;
    // The game's track count as the catalog gives it, not the number of favourite tracks.
    std::int32_t trackCount = 0;
    // False for a game unmarked while the view model lives and still listed.
    bool isFavorite = true;
    // The game's artwork, else "emblem:" and the game id.
    std::optional<std::string> artwork;
    // The game has catalog tracks and every one of them is in the playlist.
    bool inPlaylist = false;

    bool operator==(const FavoriteGameItem&) const = default;
};

// One row of the tracks list; isFavorite is false for a track unmarked while the view model lives and still listed.
using FavoriteTrackItem = playback::api::TrackRow;

// The whole tab. Loading and "nothing to show" differ only in `isLoading`.
struct FavoritesState {
    bool isLoading = true;
    std::vector<FavoriteGameItem> games;
    std::vector<FavoriteTrackItem> tracks;

    bool operator==(const FavoritesState&) const = default;
};

// What the screen asks for.
struct OpenGame {
    std::string gameId;
    bool operator==(const OpenGame&) const = default;
};
// Plays the listed favourite tracks together with this one, starting at it.
struct PlayTrack {
    std::string trackId;
    bool operator==(const PlayTrack&) const = default;
};
// Plays the listed favourite tracks from the first.
struct PlayAllTracks {
    bool operator==(const PlayAllTracks&) const = default;
};
struct ToggleGame {
    std::string gameId;
    bool operator==(const ToggleGame&) const = default;
};
struct ToggleTrack {
    std::string trackId;
    bool operator==(const ToggleTrack&) const = default;
};
// Puts all of a game's tracks into the playlist, or takes them out.
struct ToggleGameInPlaylist {
    std::string gameId;
    bool operator==(const ToggleGameInPlaylist&) const = default;
};
struct ToggleTrackInPlaylist {
    std::string trackId;
    bool operator==(const ToggleTrackInPlaylist&) const = default;
};
using FavoritesIntent = std::variant<OpenGame, PlayTrack, PlayAllTracks, ToggleGame, ToggleTrack, ToggleGameInPlaylist,
                                     ToggleTrackInPlaylist>;

// The one message back to the route: open this game.
struct NavigateToGame {
    std::string gameId;
    bool operator==(const NavigateToGame&) const = default;
};
using FavoritesEffect = std::variant<NavigateToGame>;

// A game row with its sort key, the row's title folded by SearchText::fold.
using GameSortPair = std::pair<std::string, FavoriteGameItem>;

// The games order: folded title, then id, both by UTF-16 code units.
struct GameOrder {
    bool operator()(const GameSortPair& left, const GameSortPair& right) const;
};
inline constexpr GameOrder gameOrder{};

// The tracks in their order: the titled ones by folded title, folded game title, position and id, then the
// untitled ones by folded game title, position and id. Texts compare by UTF-16 code units; the result does not
// depend on the input's order.
std::vector<FavoriteTrackItem> tracksAlphabetically(std::vector<FavoriteTrackItem> tracks);

std::ostream& operator<<(std::ostream& out, const FavoriteGameItem& item);
std::ostream& operator<<(std::ostream& out, const FavoritesState& state);
std::ostream& operator<<(std::ostream& out, const FavoritesIntent& intent);
std::ostream& operator<<(std::ostream& out, const FavoritesEffect& effect);

}  // namespace orv::feature::favorites
