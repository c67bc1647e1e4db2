#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orv::platform::text {

// Decimal integers from outside text (manifests, playlists, stored values), with the rules the app's data
// was written for: an optional '-' or '+', then one or more digits, nothing else (no spaces, no grouping, no
// radix prefix). A digit is any decimal digit of the Basic Multilingual Plane (general category Nd, e.g. "7",
// "٣", "７"), not only ASCII. A value outside the type's range gives none.
std::optional<std::int32_t> toIntOrNull(std::string_view text);
std::optional<std::int64_t> toLongOrNull(std::string_view text);

}  // namespace orv::platform::text
