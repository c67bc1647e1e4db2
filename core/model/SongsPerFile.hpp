#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string_view>

namespace orv::core::model {

// Whether each file of a format holds one song (a soundtrack comes as many files) or a numbered set of songs.
enum class SongsPerFile { ONE, MANY };

inline constexpr std::array<SongsPerFile, 2> SONGS_PER_FILE_ENTRIES{SongsPerFile::ONE, SongsPerFile::MANY};
inline constexpr std::array<std::string_view, 2> SONGS_PER_FILE_NAMES{"ONE", "MANY"};

constexpr int ordinal(SongsPerFile songs) {
    return static_cast<int>(songs);
}
constexpr std::string_view nameOf(SongsPerFile songs) {
    return SONGS_PER_FILE_NAMES[static_cast<std::size_t>(songs)];
}

// The entry whose name is exactly `name` (case matters); nothing for any other text.
constexpr std::optional<SongsPerFile> songsPerFileNamed(std::string_view name) {
    for (std::size_t i = 0; i < SONGS_PER_FILE_NAMES.size(); ++i) {
        if (SONGS_PER_FILE_NAMES[i] == name)
            return SONGS_PER_FILE_ENTRIES[i];
    }
    return std::nullopt;
}

inline std::ostream& operator<<(std::ostream& out, SongsPerFile songs) {
    return out << nameOf(songs);
}

}  // namespace orv::core::model
