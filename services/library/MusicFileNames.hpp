#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orv::services::library {

// How imported music files are named in the imported-music folder. Stateless; any thread.
namespace MusicFileNames {

// True for a name usable as a file of the imported-music folder (and next to a song, for its libraries): a
// plain file name (platform::files::isPlainFileName: not empty, not "." or "..", no "/", no control character,
// NUL included, well-formed UTF-8) that holds no "\\" and does not begin with ".".
bool isPlainName(std::string_view name);

// A name as it can be told in a message: every control character as "\xNN" and every byte that is not
// well-formed UTF-8 as U+FFFD.
std::string shown(std::string_view name);

// Longest base name in bytes, so that " (<counter>)", the ending and ".part" or ".m3u" still fit the file
// name limit of 255 bytes.
inline constexpr std::size_t MAX_BASE_NAME_BYTES = 200;
// Longest base name in UTF-16 code units.
inline constexpr std::size_t MAX_BASE_NAME_LENGTH = 80;

// A clean base name for an incoming file name: the part after the last "/" and then the last "\", without
// a music format's extension; every character that is not a letter, a digit or one of " ._-()[]!&'+," made a
// blank; runs of blanks joined; blanks and leading dots trimmed; at most MAX_BASE_NAME_LENGTH code units and
// MAX_BASE_NAME_BYTES bytes. "music" when nothing is left.
std::string baseName(std::string_view name);

// `base` + `ending`, or the first free of `base` + " (2)" + `ending`, " (3)", ... where `isTaken` says
// which candidates are in use.
std::string unique(std::string_view base, std::string_view ending,
                   const std::function<bool(const std::string&)>& isTaken);

}  // namespace MusicFileNames

}  // namespace orv::services::library
