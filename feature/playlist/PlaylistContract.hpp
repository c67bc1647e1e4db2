#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "core/userdata/PlaylistOutcome.hpp"
#include "playback/api/RepeatMode.hpp"
#include "playback/api/TrackRow.hpp"

namespace orv::feature::playlist {

// One row of the playlist tab: a stored entry the catalog can describe, with its track's row (whose inPlaylist
// mark the tab leaves false: its rows offer removal instead).
struct PlaylistTrackItem {
    std::int64_t entryId = 0;
    playback::api::TrackRow track;

    bool operator==(const PlaylistTrackItem&) const = default;
};

// What the playlist tab draws. Only the initial value has `isLoading` true.
struct PlaylistState {
    bool isLoading = true;
    std::vector<PlaylistTrackItem> tracks;
    std::optional<core::userdata::PlaylistWork> working;
    bool shuffleEnabled = false;
    playback::api::RepeatMode repeatMode = playback::api::RepeatMode::OFF;

    bool operator==(const PlaylistState&) const = default;
};

// The slice of the player's state the playlist shows; positions are left out, so a position report changes nothing.
struct Playing {
    std::optional<std::string> trackId;
    bool shuffleEnabled = false;
    playback::api::RepeatMode repeatMode = playback::api::RepeatMode::OFF;

    bool operator==(const Playing&) const = default;
};

namespace playlist_intent {
// Play the shown playlist from this row.
struct PlayTrack {
    std::int64_t entryId = 0;
    bool operator==(const PlayTrack&) const = default;
};
// Play the shown playlist from its first row.
struct PlayAll {
    bool operator==(const PlayAll&) const = default;
};
struct Remove {
    std::int64_t entryId = 0;
    bool operator==(const Remove&) const = default;
};
// Put the entry just before `before`, or last when it is none.
struct Move {
    std::int64_t entryId = 0;
    std::optional<std::int64_t> before;
    bool operator==(const Move&) const = default;
};
struct ToggleFavorite {
    std::string trackId;
    bool operator==(const ToggleFavorite&) const = default;
};
struct Clear {
    bool operator==(const Clear&) const = default;
};
struct ToggleShuffle {
    bool operator==(const ToggleShuffle&) const = default;
};
// OFF -> ALL -> ONE -> OFF.
struct CycleRepeatMode {
    bool operator==(const CycleRepeatMode&) const = default;
};
struct Export {
    bool operator==(const Export&) const = default;
};
struct Import {
    bool operator==(const Import&) const = default;
};
struct Share {
    bool operator==(const Share&) const = default;
};
}  // namespace playlist_intent

// What the playlist tab asks of its view model.
using PlaylistIntent = std::variant<playlist_intent::PlayTrack, playlist_intent::PlayAll, playlist_intent::Remove,
                                    playlist_intent::Move, playlist_intent::ToggleFavorite, playlist_intent::Clear,
                                    playlist_intent::ToggleShuffle, playlist_intent::CycleRepeatMode,
                                    playlist_intent::Export, playlist_intent::Import, playlist_intent::Share>;

namespace playlist_effect {
// The effects are the three file requests of the intents, handed on to the route.
using playlist_intent::Export;
using playlist_intent::Import;
using playlist_intent::Share;
}  // namespace playlist_effect

// One-shot requests of the view model to the route: run the host's export, import or share of the playlist file.
using PlaylistEffect = std::variant<playlist_effect::Export, playlist_effect::Import, playlist_effect::Share>;

// The record text forms: "Move(entryId=5, before=null)", a case without fields as its name ("PlayAll").
std::ostream& operator<<(std::ostream& out, const PlaylistTrackItem& item);
std::ostream& operator<<(std::ostream& out, const PlaylistState& state);
std::ostream& operator<<(std::ostream& out, const Playing& playing);
namespace playlist_intent {
// Beside the cases, so argument lookup finds them.
std::ostream& operator<<(std::ostream& out, const PlaylistIntent& intent);
std::ostream& operator<<(std::ostream& out, const PlaylistEffect& effect);
}  // namespace playlist_intent
using playlist_intent::operator<<;

// A copy of `list` with the element at `from` taken out and put in at `to` of the shortened list, so it stands at
// `to` of the result; the others keep their order. Both indexes must lie in 0..size-1, else std::out_of_range
// (and `list` stays as it was).
template <typename T>
std::vector<T> moved(const std::vector<T>& list, std::int32_t from, std::int32_t to) {
    const auto size = static_cast<std::int64_t>(list.size());
    if (from < 0 || from >= size || to < 0 || to >= size)
        throw std::out_of_range("Index " + std::to_string(from < 0 || from >= size ? from : to) +
                                " out of bounds for length " + std::to_string(size));
    std::vector<T> result = list;
    T element = std::move(result[static_cast<std::size_t>(from)]);
    result.erase(result.begin() + from);
    result.insert(result.begin() + to, std::move(element));
    return result;
}

}  // namespace orv::feature::playlist
