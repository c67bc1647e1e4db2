#include "playback/mpris/NowPlayingEntry.hpp"

#include <span>

#include "platform/hash/Sha256.hpp"

namespace orv::playback::mpris {

std::string trackObjectPath(const std::string& itemId) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(itemId.data());
    return "/org/orveltide/track/t" + platform::hash::Sha256::hexOf(std::span(bytes, itemId.size()));
}

// Exchanged on the bus (frozen).
std::string loopStatusOf(api::RepeatMode mode) {
    switch (mode) {
        case api::RepeatMode::OFF:
            return "None";
        case api::RepeatMode::ONE:
            return "Track";
        case api::RepeatMode::ALL:
            return "Playlist";
    }
    return "None";
}

std::optional<api::RepeatMode> repeatModeOfLoopStatus(const std::string& loopStatus) {
    if (loopStatus == "None")
        return api::RepeatMode::OFF;
    if (loopStatus == "Track")
        return api::RepeatMode::ONE;
    if (loopStatus == "Playlist")
        return api::RepeatMode::ALL;
    return std::nullopt;
}

}  // namespace orv::playback::mpris
