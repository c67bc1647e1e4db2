#pragma once

#include <string>
#include <string_view>

namespace orv::platform::text {

// The text in lower case by the Unicode rules of the root locale (no Turkish dotless i, no Lithuanian
// rules): full mappings, so the result may be longer ("İ" -> "i̇"), and a final capital sigma becomes "ς".
// Ill-formed UTF-8 comes back as U+FFFD.
std::string lowercase(std::string_view text);

}  // namespace orv::platform::text
