#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>

namespace orv::core::model {

// The repeat rule of the player and its queue: OFF plays the order once; ALL wraps both ways; ONE replays a track
// that played out (explicit steps behave as under OFF).
enum class RepeatMode { OFF, ALL, ONE };

// The one spelling of each entry: the preference file stores these names (frozen: users' files hold them), and
// logs and tests print them.
inline constexpr std::array<std::string_view, 3> REPEAT_MODE_NAMES = {"OFF", "ALL", "ONE"};

constexpr std::string_view nameOf(RepeatMode mode) {
    return REPEAT_MODE_NAMES[static_cast<std::size_t>(mode)];
}

// The mode a repeat button cycles to: OFF -> ALL -> ONE -> OFF.
constexpr RepeatMode next(RepeatMode mode) {
    return static_cast<RepeatMode>((static_cast<std::size_t>(mode) + 1) % REPEAT_MODE_NAMES.size());
}

inline std::ostream& operator<<(std::ostream& out, RepeatMode mode) {
    return out << nameOf(mode);
}

}  // namespace orv::core::model
