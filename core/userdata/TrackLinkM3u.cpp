/*
 * Builds playlist text from entries and takes the track ids back out of a file's bytes. Reading
 * goes from cheap to costly: the size is checked before the text is decoded, and ids are gathered,
 * then thinned of repeats. Each refusal goes through notAPlaylist, which throws, so the code after
 * a check can rely on it.
 */
#include "core/userdata/TrackLinkM3u.hpp"

#include <stdexcept>
#include <unordered_set>

#include "core/userdata/PlaylistFileException.hpp"
#include "platform/text/Lines.hpp"
#include "platform/text/Trim.hpp"
#include "platform/text/Utf16.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::core::userdata {
namespace {

namespace text = platform::text;

// 1499 ms gives 1 and 1500 ms gives 2. The caller passes at least 1 ms, so the remainder is never
// negative.
std::int64_t roundedSeconds(std::int64_t lengthMs) {
    // Half up, without the overflow of lengthMs + 500 near the top of the range.
    return lengthMs / 1000 + (lengthMs % 1000 >= 500 ? 1 : 0);
}

// One line of a title: line breaks become spaces, then the ends are trimmed.
std::string oneLine(std::string title) {
    for (char& c : title) {
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    return std::string(text::trim(title));
}

bool isUsableId(std::string_view id) {
    if (id.empty() || text::utf16Length(id) > TrackLinkM3u::MAX_ID_UNITS)
        return false;
    bool usable = true;
    // The callback's return can't end the walk, so a flag carries the result out.
    text::forEachCodePoint(id, [&](char32_t c) {
        if (text::isWhitespace(c) || c <= 0x1F || (c >= 0x7F && c <= 0x9F))
            usable = false;
    });
    return usable;
}

}  // namespace

std::string TrackLinkM3u::write(const std::vector<Entry>& entries) {
    std::string out = "#EXTM3U\n#PLAYLIST:Orveltide\n";
    for (const Entry& entry : entries) {
        // A length of 1 to 499 ms gives 0, which stays distinct from the -1 of an absent length.
        const std::int64_t seconds = entry.lengthMs && *entry.lengthMs >= 1 ? roundedSeconds(*entry.lengthMs) : -1;
        out += "#EXTINF:" + std::to_string(seconds) + ",";
        if (entry.gameTitle)
            out += oneLine(*entry.gameTitle);
        // Depends on presence, not on text: a present but blank title still gets the separator.
        if (entry.gameTitle && entry.title)
            out += " - ";
        if (entry.title)
            out += oneLine(*entry.title);
        out += '\n';
        out += LINK_PREFIX;
        out += entry.trackId;
        out += '\n';
    }
    return out;
}

std::vector<std::string> TrackLinkM3u::read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > MAX_BYTES)
        notAPlaylist(std::to_string(bytes.size()) + " bytes");
    std::string_view document(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text::isValidUtf8(document))
        notAPlaylist("not UTF-8", std::make_exception_ptr(std::invalid_argument("Malformed UTF-8 input")));
    if (document.starts_with("\xEF\xBB\xBF"))
        document.remove_prefix(3);

    // Views into the caller's bytes; they are copied into strings only once repeats are gone.
    std::vector<std::string_view> links;
    text::forEachTrimmedLine(document, [&](std::string_view line) {
        if (!line.starts_with(LINK_PREFIX))
            return;
        const std::string_view id = line.substr(LINK_PREFIX.size());
        if (!isUsableId(id))
            return;
        // Tested before the push, so 100000 usable links pass and the next one throws; ignored
        // links don't count.
        if (links.size() == MAX_LINKS)
            notAPlaylist("more than " + std::to_string(MAX_LINKS) + " entries");
        links.push_back(id);
    });
    if (links.empty())
        notAPlaylist("no track of this app's");

    std::vector<std::string> ids;
    std::unordered_set<std::string_view> seen;
    for (const std::string_view id : links) {
        // The first place of an id wins: a, b, a gives a, b.
        if (seen.insert(id).second)
            ids.emplace_back(id);
    }
    return ids;
}

void TrackLinkM3u::notAPlaylist(const std::string& reason, std::exception_ptr cause) {
    throw PlaylistFileException(PlaylistProblem::NOT_A_PLAYLIST, "Not a Orveltide playlist: " + reason,
                                std::move(cause));
}

}  // namespace orv::core::userdata
