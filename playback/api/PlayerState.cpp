#include "playback/api/PlayerState.hpp"

namespace orv::playback::api {

std::string_view nameOf(PlaybackStatus status) {
    switch (status) {
        case PlaybackStatus::IDLE:
            return "IDLE";
        case PlaybackStatus::BUFFERING:
            return "BUFFERING";
        case PlaybackStatus::READY:
            return "READY";
        case PlaybackStatus::ENDED:
            return "ENDED";
    }
    return "IDLE";
}

std::ostream& operator<<(std::ostream& out, PlaybackStatus status) {
    return out << nameOf(status);
}

bool PlayerState::usesShuffledOrder() const {
    return shuffleEnabled && playOrder.size() == queue.size();
}

std::int32_t PlayerState::playPosition() const {
    if (!usesShuffledOrder())
        return currentIndex;
    for (std::size_t place = 0; place < playOrder.size(); ++place) {
        if (playOrder[place] == currentIndex)
            return static_cast<std::int32_t>(place);
    }
    return -1;
}

std::int32_t PlayerState::indexAt(std::int32_t place) const {
    return usesShuffledOrder() ? playOrder[static_cast<std::size_t>(place)] : place;
}

std::optional<PlaybackItem> PlayerState::currentItem() const {
    if (currentIndex < 0 || static_cast<std::size_t>(currentIndex) >= queue.size())
        return std::nullopt;
    return queue[static_cast<std::size_t>(currentIndex)];
}

bool PlayerState::hasNext() const {
    if (queue.empty())
        return false;
    if (playPosition() < static_cast<std::int64_t>(queue.size()) - 1)
        return true;
    return repeatMode == RepeatMode::ALL;
}

std::optional<std::int32_t> PlayerState::previousIndex() const {
    const std::int32_t place = playPosition();
    if (!currentItem())
        return std::nullopt;
    if (place < 0)
        return std::nullopt;
    if (place >= 1)
        return indexAt(place - 1);
    if (repeatMode != RepeatMode::ALL)
        return std::nullopt;
    return indexAt(static_cast<std::int32_t>(queue.size()) - 1);
}

std::ostream& operator<<(std::ostream& out, const PlaybackError& error) {
    return out << "PlaybackError(message=" << error.message << ", kind=" << error.kind << ')';
}

std::ostream& operator<<(std::ostream& out, const PlayerState& state) {
    out << "PlayerState(status=" << state.status << ", playWhenReady=" << (state.playWhenReady ? "true" : "false")
        << ", queue=[";
    for (std::size_t i = 0; i < state.queue.size(); ++i)
        out << (i ? ", " : "") << state.queue[i];
    out << "], currentIndex=" << state.currentIndex << ", positionMs=" << state.positionMs << ", durationMs=";
    if (state.durationMs) {
        out << *state.durationMs;
    } else {
        out << "null";
    }
    out << ", repeatMode=" << state.repeatMode << ", shuffleEnabled=" << (state.shuffleEnabled ? "true" : "false")
        << ", playOrder=[";
    for (std::size_t i = 0; i < state.playOrder.size(); ++i)
        out << (i ? ", " : "") << state.playOrder[i];
    out << "], error=";
    if (state.error) {
        out << *state.error;
    } else {
        out << "null";
    }
    return out << ')';
}

}  // namespace orv::playback::api
