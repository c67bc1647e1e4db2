#pragma once

#include "services/library/IncomingFile.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::services::library {

// What a file to import is, told by its leading bytes alone (never by its name), and which picked files of a
// folder are worth handing to the importer. Stateless; any thread.
namespace ImportFormats {

// Largest m3u playlist read when it is picked, in bytes.
inline constexpr std::uint64_t MAX_PLAYLIST_BYTES = 262144;

// The lower-case extensions (no dot) of every format's files and libraries, then "zip" and "m3u", in that
// order without repeats.
const std::vector<std::string>& importableExtensions();

// "." and the extension under which a file of these bytes is stored ("vgz" for every gzip stream, otherwise the
// main extension of the format whose signature leads, as core/model/SoundtrackSignatures.hpp tells them), or none when
// they are no music played here.
std::optional<std::string> extensionOf(std::span<const std::uint8_t> bytes);

// The text of a picked playlist (UTF-8, malformed sequences replaced), or none when it is larger than
// MAX_PLAYLIST_BYTES or cannot be read. A cancellation passes on.
std::optional<std::string> readPlaylist(IncomingFile& file);

}  // namespace ImportFormats

}  // namespace orv::services::library
