#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "playback/api/RepeatMode.hpp"

namespace orv::playback::mpris {

// A transport command from the desktop, as the bus delivered it. Positions and offsets in microseconds.
namespace remote {
struct Play {
    bool operator==(const Play&) const = default;
};
struct Pause {
    bool operator==(const Pause&) const = default;
};
struct PlayPause {
    bool operator==(const PlayPause&) const = default;
};
struct Next {
    bool operator==(const Next&) const = default;
};
struct Previous {
    bool operator==(const Previous&) const = default;
};
struct Stop {
    bool operator==(const Stop&) const = default;
};
// Relative jump; negative goes back.
struct SeekBy {
    std::int64_t offsetUs = 0;
    bool operator==(const SeekBy&) const = default;
};
// Absolute jump within the track named by its object path; ignored for another track.
struct SetPosition {
    std::string trackPath;
    std::int64_t positionUs = 0;
    bool operator==(const SetPosition&) const = default;
};
struct SetRepeatMode {
    api::RepeatMode mode = api::RepeatMode::OFF;
    bool operator==(const SetRepeatMode&) const = default;
};
struct SetShuffle {
    bool enabled = false;
    bool operator==(const SetShuffle&) const = default;
};
// Bring the player's window up.
struct Raise {
    bool operator==(const Raise&) const = default;
};
}  // namespace remote

using RemoteCommand =
    std::variant<remote::Play, remote::Pause, remote::PlayPause, remote::Next, remote::Previous, remote::Stop,
                 remote::SeekBy, remote::SetPosition, remote::SetRepeatMode, remote::SetShuffle, remote::Raise>;

}  // namespace orv::playback::mpris
