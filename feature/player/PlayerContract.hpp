#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <variant>

#include "playback/api/PlayerState.hpp"
#include "playback/api/RepeatMode.hpp"

namespace orv::feature::player {

// What both player screens draw: the current track, where it stands, what the buttons may do and its neighbours
// in play order (for the artwork pager). Derived from the controller's state by toUiState.
struct PlayerUiState {
    bool hasTrack = false;
    // The current item's title as it is, also when blank; "" without a current item.
    std::string title;
    // Each none when absent or blank.
    std::optional<std::string> album;
    std::optional<std::string> artist;
    std::optional<std::string> artwork;
    // Never negative.
    std::int64_t positionMs = 0;
    // Length plus fade of the loaded track; none when unknown or not positive.
    std::optional<std::int64_t> durationMs;
    // Sound is wanted and the track is loaded.
    bool isPlaying = false;
    // Sound is wanted and the track is loading.
    bool isBuffering = false;
    playback::api::RepeatMode repeatMode = playback::api::RepeatMode::OFF;
    bool shuffleEnabled = false;
    bool canSkipNext = false;
    bool canSeek = false;
    bool isFavorite = false;
    bool inPlaylist = false;
    std::optional<std::int32_t> year;
    // The player's last failure: the screens tell it in the user's words (FailureText).
    std::optional<playback::api::PlaybackError> error;
    // "<current index>:<item id>": names the queue entry shown; none without a current item.
    std::optional<std::string> trackKey;
    bool hasPreviousTrack = false;
    std::optional<std::string> previousArtwork;
    bool hasNextTrack = false;
    std::optional<std::string> nextArtwork;

    bool operator==(const PlayerUiState&) const = default;
};

// "PlayerUiState(hasTrack=..., ..., nextArtwork=...)": every field as name=value, none as null, texts unquoted.
std::ostream& operator<<(std::ostream& out, const PlayerUiState& state);

// What a player screen asks of its view model, one value per press.
namespace intent {
struct PlayPause {
    bool operator==(const PlayPause&) const = default;
};
struct Stop {
    bool operator==(const Stop&) const = default;
};
struct Next {
    bool operator==(const Next&) const = default;
};
// The transport row's previous button: the controller restarts the track or goes back.
struct Previous {
    bool operator==(const Previous&) const = default;
};
// The artwork pager's swipe back: always the previous item in play order.
struct PreviousTrack {
    bool operator==(const PreviousTrack&) const = default;
};
// A fraction (0..1) of the duration. Equal by bit pattern: a NaN equals the same NaN, 0.0 differs from -0.0.
struct SeekTo {
    float fraction = 0.f;
    bool operator==(const SeekTo& other) const;
};
struct CycleRepeatMode {
    bool operator==(const CycleRepeatMode&) const = default;
};
struct ToggleShuffle {
    bool operator==(const ToggleShuffle&) const = default;
};
struct ToggleFavorite {
    bool operator==(const ToggleFavorite&) const = default;
};
struct TogglePlaylist {
    bool operator==(const TogglePlaylist&) const = default;
};
struct OpenNowPlaying {
    bool operator==(const OpenNowPlaying&) const = default;
};
struct Close {
    bool operator==(const Close&) const = default;
};
}  // namespace intent

using PlayerIntent =
    std::variant<intent::PlayPause, intent::Stop, intent::Next, intent::Previous, intent::PreviousTrack, intent::SeekTo,
                 intent::CycleRepeatMode, intent::ToggleShuffle, intent::ToggleFavorite, intent::TogglePlaylist,
                 intent::OpenNowPlaying, intent::Close>;

// The bare name of the case ("PlayPause"), or "SeekTo(fraction=0.5)".
std::ostream& operator<<(std::ostream& out, const PlayerIntent& intent);

// Where a player screen sends its intents. Compared by identity: the click actions a screen builds over a sink
// are kept while the same sink comes back, and built anew for another one.
using PlayerIntentSink = std::shared_ptr<const std::function<void(const PlayerIntent&)>>;

inline PlayerIntentSink intentSink(std::function<void(const PlayerIntent&)> send) {
    return std::make_shared<const std::function<void(const PlayerIntent&)>>(std::move(send));
}

// How far the track has played for the bars: the position over the duration in single precision, held to
// 0..1; 0 without a duration.
float playedFraction(const PlayerUiState& state);
// The same of a controller state (as of its screens' state).
float playedFraction(const playback::api::PlayerState& state);

// What the view model asks of its route, once.
enum class PlayerEffect { OPEN_NOW_PLAYING, NAVIGATE_BACK };

std::ostream& operator<<(std::ostream& out, PlayerEffect effect);

// The screens' state of a controller state, marked from the favourite and the playlist track ids (matched against
// the current item's id only). Pure; never fails.
PlayerUiState toUiState(const playback::api::PlayerState& state, const std::set<std::string>& favoriteIds,
                        const std::set<std::string>& playlistIds);

}  // namespace orv::feature::player
