#pragma once

#include <cstdint>
#include <string>

namespace orv::linux {

// The UTC calendar date of a clock reading in milliseconds since 1970-01-01 (the day by floor division, so a
// time before 1970 falls on its own day): "<year>-<MM>-<DD>", the year unpadded, month and day two digits.
std::string utcDateOf(std::int64_t epochMs);

// "orveltide-favorites-<date>.xml" and "orveltide-playlist-<date>.m3u8", dated by utcDateOf.
std::string favoritesBackupName(std::int64_t epochMs);
std::string playlistExportName(std::int64_t epochMs);

}  // namespace orv::linux
