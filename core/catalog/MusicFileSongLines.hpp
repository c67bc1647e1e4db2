#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/catalog/PlaylistSong.hpp"

namespace orv::core::catalog {

// Reads the extended M3U entry lines that name a song inside a music file:
//   <file>::<TYPE>,<song>,<title>,<length>,<loop>,<fade>,...
// The file part is the shortest prefix followed by "::", one or more ASCII letters or digits, and a comma.
// Lines end at LF, CR or CR LF and are trimmed. Playlists come from outside: every line is read in linear time
// and nothing here fails. Stateless; any thread.
struct MusicFileSongLines {
    static constexpr std::int32_t MAX_SONG = 255;

    // The songs the entry lines describe (whatever file they name), in line order, the first line for a song
    // number winning. Blank lines and lines starting with "#" are skipped, unusable lines dropped.
    static std::vector<PlaylistSong> parse(std::string_view text);

    // The trimmed entry lines whose file part, trimmed, equals `fileName` without regard to case, in order.
    static std::vector<std::string> linesFor(std::string_view text, std::string_view fileName);
};

}  // namespace orv::core::catalog
