#pragma once

#include <optional>
#include <string_view>

#include "core/model/GameSystem.hpp"
#include "core/model/Region.hpp"
#include "core/model/SoundtrackFormat.hpp"

namespace orv::core::catalogdata {

// Stored and manifest texts name enumeration entries in any letter case: the first entry, in declaration order,
// whose name equals the text without regard to case; nothing when none does. Stateless; any thread.
std::optional<model::GameSystem> gameSystemIgnoringCase(std::string_view text);
std::optional<model::SoundtrackFormat> soundtrackFormatIgnoringCase(std::string_view text);
std::optional<model::Region> regionIgnoringCase(std::string_view text);

}  // namespace orv::core::catalogdata
