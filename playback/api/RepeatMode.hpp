#pragma once

#include <ostream>
#include <string_view>

namespace orv::playback::api {

// The repeat rule of the player. Entry names are stored with the play modes (frozen).
enum class RepeatMode { OFF, ALL, ONE };

// The mode a repeat button cycles to: OFF -> ALL -> ONE -> OFF.
RepeatMode next(RepeatMode mode);
std::string_view nameOf(RepeatMode mode);
std::ostream& operator<<(std::ostream& out, RepeatMode mode);

}  // namespace orv::playback::api
