#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::services::library {

// The library files of Game Boy Advance PSF songs (GSF, miniGSF) and where they lie next to a song.
// Stateless; any thread.
namespace SongFiles {

// The library names a GSF song's tags give ("_lib", "_lib2", ...), in that order; empty for anything that is
// not a well-formed PSF file of version 0x22. Never throws for bad bytes.
std::vector<std::string> librariesOf(std::span<const std::uint8_t> bytes);

// The file name of library `library` next to the song file `songFileName`: the song's name up to and including
// its first "@" (when that is not its first character), then the library's name; none when the library's
// name is not a plain file name.
std::optional<std::string> libraryName(std::string_view songFileName, std::string_view library);

}  // namespace SongFiles

}  // namespace orv::services::library
