#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/TextForm.hpp"

namespace orv::core::userdata {

// The playlist file: extended M3U in UTF-8 in which every track is a link "orveltide:track:<id>".
//
//   #EXTM3U
//   #PLAYLIST:Orveltide
//   #EXTINF:<seconds>,<game> - <title>
//   orveltide:track:<id>
//
// Only the links are read back; other players' playlists of file paths are refused. Stateless; any thread.
struct TrackLinkM3u {
    static constexpr std::string_view LINK_PREFIX = "orveltide:track:";
    // The largest file read; a file of exactly this size is read.
    static constexpr std::size_t MAX_BYTES = 8'388'608;
    // Links read from one file, repeats included.
    static constexpr std::size_t MAX_LINKS = 100'000;
    // UTF-16 units of a track id.
    static constexpr std::size_t MAX_ID_UNITS = 256;

    // One track to write. `title` and `gameTitle` are absent when the catalog lacks them or the track;
    // `lengthMs` (without fade) when the catalog has no length for it.
    struct Entry {
        std::string trackId;
        std::optional<std::string> title;
        std::optional<std::string> gameTitle;
        std::optional<std::int64_t> lengthMs;
        bool operator==(const Entry&) const = default;
    };

    // The whole file, LF line ends, the last line too. The seconds are the length rounded half up, -1 without a
    // length of at least 1 ms; the title part is "<game> - <title>" of the present ones, each on one line and
    // trimmed. Nothing else is escaped.
    static std::string write(const std::vector<Entry>& entries);

    // The track ids the file links to, in order, each once. Lines are trimmed; a link with an empty id, an id
    // longer than MAX_ID_UNITS or holding white space or a control character is ignored, as is every other line.
    // Refusals are PlaylistFileException with NOT_A_PLAYLIST: "<n> bytes", "not UTF-8", "more than 100000
    // entries", "no track of this app's". A leading byte-order mark is dropped.
    static std::vector<std::string> read(std::span<const std::uint8_t> bytes);

    // Throws NOT_A_PLAYLIST with "Not a Orveltide playlist: <reason>".
    [[noreturn]] static void notAPlaylist(const std::string& reason, std::exception_ptr cause = nullptr);
};

inline std::ostream& operator<<(std::ostream& out, const TrackLinkM3u::Entry& e) {
    core::model::RecordText(out, "Entry")
        .field("trackId", e.trackId)
        .field("title", e.title)
        .field("gameTitle", e.gameTitle)
        .field("lengthMs", e.lengthMs);
    return out;
}

}  // namespace orv::core::userdata
