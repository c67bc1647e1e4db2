#pragma once

#include <cstdint>
#include <string>

namespace orv::design::format {

// A time in milliseconds as every screen shows it: "m:ss" below one hour, "h:mm:ss" from one hour up, hours
// without limit. Negative times show as 0:00. ASCII digits, the same in every language.
std::string formatPlaybackTime(int64_t milliseconds);

}  // namespace orv::design::format
