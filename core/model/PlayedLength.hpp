#pragma once

#include <cstdint>
#include <optional>

namespace orv::core::model {

// The fade a track ends with: its own when it has one (zero or more), else the user's default.
inline std::int64_t fadeOf(std::optional<std::int64_t> fadeMs, std::int64_t defaultFadeMs) {
    return fadeMs && *fadeMs >= 0 ? *fadeMs : defaultFadeMs;
}

// How long a track of known length plays before the player stops it, the time lists and now playing show alike:
// its length, then its fade. None without a length (the player then asks the file or takes the default length).
inline std::optional<std::int64_t> playedLengthOf(std::optional<std::int64_t> lengthMs,
                                                  std::optional<std::int64_t> fadeMs, std::int64_t defaultFadeMs) {
    if (!lengthMs || *lengthMs < 1)
        return std::nullopt;
    return *lengthMs + fadeOf(fadeMs, defaultFadeMs);
}

}  // namespace orv::core::model
