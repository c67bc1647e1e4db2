#include "feature/player/PlayerContract.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/lang/Overloaded.hpp"
#include "platform/text/Trim.hpp"

namespace orv::feature::player {

namespace api = playback::api;

namespace {

std::optional<std::string> unlessBlank(const std::optional<std::string>& text) {
    if (!text || platform::text::isBlank(*text))
        return std::nullopt;
    return text;
}

// The neighbour's queue index when it is another item of the queue.
std::optional<std::int32_t> otherItem(const api::PlayerState& state, std::optional<std::int32_t> index) {
    if (!index || *index == state.currentIndex || *index < 0 || static_cast<std::size_t>(*index) >= state.queue.size())
        return std::nullopt;
    return index;
}

std::optional<std::int32_t> nextIndex(const api::PlayerState& state) {
    const std::int32_t place = state.playPosition();
    if (!state.currentItem() || place < 0)
        return std::nullopt;
    const auto last = static_cast<std::int32_t>(state.queue.size()) - 1;
    if (place < last)
        return state.indexAt(place + 1);
    if (state.repeatMode == api::RepeatMode::ALL)
        return state.indexAt(0);
    return std::nullopt;
}

std::optional<std::string> artworkOf(const api::PlayerState& state, std::optional<std::int32_t> index) {
    if (!index)
        return std::nullopt;
    return unlessBlank(state.queue[static_cast<std::size_t>(*index)].metadata.artworkUri);
}

// Writes "name=value" pairs joined by ", ": flags as true or false, none as null, texts as they are.
class FieldList {
  public:
    FieldList(std::ostream& out, const char* opening) : out_(out) { out_ << opening; }

    template <typename T>
    FieldList& add(const char* name, const T& value) {
        out_ << (first_ ? "" : ", ") << name << '=';
        first_ = false;
        write(value);
        return *this;
    }

  private:
    void write(bool value) { out_ << (value ? "true" : "false"); }
    template <typename T>
    void write(const std::optional<T>& value) {
        if (value) {
            out_ << *value;
        } else {
            out_ << "null";
        }
    }
    template <typename T>
    void write(const T& value) {
        out_ << value;
    }

    std::ostream& out_;
    bool first_ = true;
};

// Shortest text that reads back as the same float, with a ".0" on whole numbers ("0.5", "1.0", "NaN").
std::string floatText(float value) {
    if (value != value)
        return "NaN";
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    if (text == "inf")
        return "Infinity";
    if (text == "-inf")
        return "-Infinity";
    if (text.find_first_of(".e") == std::string::npos)
        text += ".0";
    return text;
}

}  // namespace

bool intent::SeekTo::operator==(const SeekTo& other) const {
    return std::bit_cast<std::uint32_t>(fraction) == std::bit_cast<std::uint32_t>(other.fraction);
}

namespace {
float fractionOf(std::int64_t positionMs, std::optional<std::int64_t> durationMs) {
    if (!durationMs || *durationMs < 1)
        return 0.f;
    return std::clamp(static_cast<float>(positionMs) / static_cast<float>(*durationMs), 0.f, 1.f);
}
}  // namespace

float playedFraction(const PlayerUiState& state) {
    return fractionOf(state.positionMs, state.durationMs);
}

float playedFraction(const api::PlayerState& state) {
    return fractionOf(state.positionMs, state.durationMs);
}

PlayerUiState toUiState(const api::PlayerState& state, const std::set<std::string>& favoriteIds,
                        const std::set<std::string>& playlistIds) {
    const std::optional<api::PlaybackItem> current = state.currentItem();
    const bool loaded = state.status == api::PlaybackStatus::READY || state.status == api::PlaybackStatus::BUFFERING;
    PlayerUiState ui;
    ui.hasTrack = current.has_value();
    ui.positionMs = state.positionMs < 0 ? 0 : state.positionMs;
    if (state.durationMs && *state.durationMs > 0)
        ui.durationMs = state.durationMs;
    ui.isPlaying = state.playWhenReady && state.status == api::PlaybackStatus::READY;
    ui.isBuffering = state.playWhenReady && state.status == api::PlaybackStatus::BUFFERING;
    ui.repeatMode = state.repeatMode;
    ui.shuffleEnabled = state.shuffleEnabled;
    ui.canSkipNext = state.hasNext();
    ui.canSeek = current && ui.durationMs && loaded;
    ui.error = state.error;
    if (current) {
        const api::PlaybackMetadata& metadata = current->metadata;
        ui.title = metadata.title;
        ui.album = unlessBlank(metadata.album);
        ui.artist = unlessBlank(metadata.artist);
        ui.artwork = unlessBlank(metadata.artworkUri);
        ui.year = metadata.year;
        ui.isFavorite = favoriteIds.contains(current->id);
        ui.inPlaylist = playlistIds.contains(current->id);
        ui.trackKey = std::to_string(state.currentIndex) + ":" + current->id;
        const auto previous = otherItem(state, state.previousIndex());
        const auto next = otherItem(state, nextIndex(state));
        ui.hasPreviousTrack = previous.has_value();
        ui.previousArtwork = artworkOf(state, previous);
        ui.hasNextTrack = next.has_value();
        ui.nextArtwork = artworkOf(state, next);
    }
    return ui;
}

std::ostream& operator<<(std::ostream& out, const PlayerUiState& s) {
    FieldList fields(out, "PlayerUiState(");
    fields.add("hasTrack", s.hasTrack)
        .add("title", s.title)
        .add("album", s.album)
        .add("artist", s.artist)
        .add("artwork", s.artwork)
        .add("positionMs", s.positionMs)
        .add("durationMs", s.durationMs)
        .add("isPlaying", s.isPlaying)
        .add("isBuffering", s.isBuffering)
        .add("repeatMode", s.repeatMode)
        .add("shuffleEnabled", s.shuffleEnabled)
        .add("canSkipNext", s.canSkipNext)
        .add("canSeek", s.canSeek)
        .add("isFavorite", s.isFavorite)
        .add("inPlaylist", s.inPlaylist)
        .add("year", s.year)
        .add("error", s.error)
        .add("trackKey", s.trackKey)
        .add("hasPreviousTrack", s.hasPreviousTrack)
        .add("previousArtwork", s.previousArtwork)
        .add("hasNextTrack", s.hasNextTrack)
        .add("nextArtwork", s.nextArtwork);
    return out << ')';
}

std::ostream& operator<<(std::ostream& out, const PlayerIntent& intent) {
    std::visit(platform::lang::Overloaded{
                   [&](const intent::PlayPause&) { out << "PlayPause"; },
                   [&](const intent::Stop&) { out << "Stop"; },
                   [&](const intent::Next&) { out << "Next"; },
                   [&](const intent::Previous&) { out << "Previous"; },
                   [&](const intent::PreviousTrack&) { out << "PreviousTrack"; },
                   [&](const intent::SeekTo& seek) { out << "SeekTo(fraction=" << floatText(seek.fraction) << ')'; },
                   [&](const intent::CycleRepeatMode&) { out << "CycleRepeatMode"; },
                   [&](const intent::ToggleShuffle&) { out << "ToggleShuffle"; },
                   [&](const intent::ToggleFavorite&) { out << "ToggleFavorite"; },
                   [&](const intent::TogglePlaylist&) { out << "TogglePlaylist"; },
                   [&](const intent::OpenNowPlaying&) { out << "OpenNowPlaying"; },
                   [&](const intent::Close&) { out << "Close"; },
               },
               intent);
    return out;
}

std::ostream& operator<<(std::ostream& out, PlayerEffect effect) {
    switch (effect) {
        case PlayerEffect::OPEN_NOW_PLAYING:
            return out << "OpenNowPlaying";
        case PlayerEffect::NAVIGATE_BACK:
            return out << "NavigateBack";
    }
    return out;
}

}  // namespace orv::feature::player
