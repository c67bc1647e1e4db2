// The playlist file: the text written for each entry, the links read back, the refusals, and the mapping of the
// file side's problems.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/userdata/PlaylistFileException.hpp"
#include "core/userdata/TrackLinkM3u.hpp"

namespace orv::core::userdata {
namespace {

using Entry = TrackLinkM3u::Entry;
using Ids = std::vector<std::string>;

// The span looks into the text without copying it, so the text must outlive its use; readText
// passes it on within one expression, where even a temporary string still lives.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The ids read, or the refusal's message.
std::variant<Ids, std::string> readText(std::string_view text) {
    try {
        return TrackLinkM3u::read(bytesOf(text));
    } catch (const PlaylistFileException& e) {
        // A wrong problem is noted without ending the call, so the message is still compared. An
        // exception of another type passes through and fails the test.
        EXPECT_EQ(e.problem(), PlaylistProblem::NOT_A_PLAYLIST);
        return std::string(e.what());
    }
}

TEST(PlaylistFileWrite, WritesTheHeaderAndTwoLinesPerEntry) {
    EXPECT_EQ(TrackLinkM3u::write({}), "#EXTM3U\n#PLAYLIST:Orveltide\n");

    struct Case {
        Entry entry;
        std::string extinf;
    };
    // Milliseconds round to the nearest second: 95500 gives 96, 1499 gives 1, 1500 gives 2 and 499
    // gives 0. A missing, zero or negative length is written as -1. The largest 64-bit value must
    // still come out right, which adding 500 before the division would overflow. Carriage return
    // and line feed each become a space, hence the two spaces inside "Two  lines", and the ends
    // are trimmed; a raw line break would split the entry. Empty names still get the dash, unlike
    // missing ones.
    const std::vector<Case> cases = {
        {{"unknown", std::nullopt, std::nullopt, std::nullopt}, "#EXTINF:-1,"},
        {{"t", "T", "G", 95'500}, "#EXTINF:96,G - T"},
        {{"t", "T", std::nullopt, 1499}, "#EXTINF:1,T"},
        {{"t", std::nullopt, "G", 1500}, "#EXTINF:2,G"},
        {{"t", "T", "G", 499}, "#EXTINF:0,G - T"},
        {{"t", "T", "G", 0}, "#EXTINF:-1,G - T"},
        {{"t", "T", "G", -5}, "#EXTINF:-1,G - T"},
        {{"t", "T", "G", 9'223'372'036'854'775'807}, "#EXTINF:9223372036854776,G - T"},
        {{"t", " Two\r\nlines ", "\tA, B\n", 1000}, "#EXTINF:1,A, B - Two  lines"},
        {{"t", "", "", 1000}, "#EXTINF:1, - "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrackLinkM3u::write({c.entry}),
                  "#EXTM3U\n#PLAYLIST:Orveltide\n" + c.extinf + "\norveltide:track:" + c.entry.trackId + "\n");
    }
}

TEST(PlaylistFileRead, ReadsTheLinksOfThisApp) {
    const std::string plain = "#EXTM3U\n#EXTINF:1,x\norveltide:track:a\norveltide:track:b\n";
    EXPECT_EQ(readText(plain), (std::variant<Ids, std::string>(Ids{"a", "b"})));
    // A byte-order mark, CR LF, blank lines and spaces around the links read the same.
    EXPECT_EQ(readText("\xEF\xBB\xBF#EXTM3U\r\n\r\n  orveltide:track:a \r\n\t\rorveltide:track:b\r\n"),
              readText(plain));

    struct Case {
        std::string text;
        std::variant<Ids, std::string> read;
    };
    const std::string none = "Not a Orveltide playlist: no track of this app's";
    // A repeated id is kept once, at its first place: a, b, a, x gives a, b, x. The prefix is
    // matched with its case, and a link whose id is empty, too long, or holds a space or control
    // character is passed over. Bytes that are not UTF-8 refuse the whole file. The literal split
    // before d keeps that letter out of the hex escape.
    const std::vector<Case> cases = {
        {"orveltide:track:a\norveltide:track:b\norveltide:track:a\norveltide:track:x", Ids{"a", "b", "x"}},
        {"orveltide:track:" + std::string(256, 'i'), Ids{std::string(256, 'i')}},
        {"orveltide:track:\xF0\x9F\x8E\xAE", Ids{"\xF0\x9F\x8E\xAE"}},
        {"#EXTM3U\nORVELTIDE:TRACK:a\norveltide:track:\norveltide:track:a b\n/music/song.nsf", none},
        {"orveltide:track:" + std::string(257, 'i'), none},
        {"orveltide:track:a\x7F\norveltide:track:b\xC2\x85\norveltide:track:c\xE3\x80\x80"
         "d",
         none},
        {"", none},
        {"\xEF\xBB\xBF", none},
        {"orveltide:track:a\xFF", "Not a Orveltide playlist: not UTF-8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readText(c.text), c.read) << c.text;
}

TEST(PlaylistFileRead, BoundsLinksAndSize) {
    std::string links;
    // The limit counts links, not distinct ids: these 100000 lines hold seven ids and pass, while
    // one more is refused although its id 0 is already known.
    for (int i = 0; i < 100'000; ++i)
        links += "orveltide:track:" + std::to_string(i % 7) + "\n";
    EXPECT_EQ(readText(links), (std::variant<Ids, std::string>(Ids{"0", "1", "2", "3", "4", "5", "6"})));
    EXPECT_EQ(readText(links + "orveltide:track:0\n"),
              (std::variant<Ids, std::string>("Not a Orveltide playlist: more than 100000 entries")));

    const std::string head = "orveltide:track:a\n";
    // The head takes 18 bytes and the filler makes one long comment line up to exactly MAX_BYTES,
    // so the next # is the first byte too many.
    const std::string largest = head + std::string(TrackLinkM3u::MAX_BYTES - head.size(), '#');
    EXPECT_EQ(readText(largest), (std::variant<Ids, std::string>(Ids{"a"})));
    EXPECT_EQ(readText(largest + "#"), (std::variant<Ids, std::string>("Not a Orveltide playlist: 8388609 bytes")));
}

TEST(TrackLinkM3u, MapsTheFileSidesProblems) {
    // PlaylistProblem has one value for content that cannot be used, so a file that is no backup
    // and one of a newer version both end there.
    const std::vector<std::pair<BackupProblem, PlaylistProblem>> table = {
        {BackupProblem::NOT_A_BACKUP, PlaylistProblem::NOT_A_PLAYLIST},
        {BackupProblem::NEWER_VERSION, PlaylistProblem::NOT_A_PLAYLIST},
        {BackupProblem::NO_PERMISSION, PlaylistProblem::NO_PERMISSION},
        {BackupProblem::NO_FILE_MANAGER, PlaylistProblem::NO_APP},
        {BackupProblem::NO_SPACE, PlaylistProblem::NO_SPACE},
        {BackupProblem::OTHER, PlaylistProblem::OTHER},
    };
    for (const auto& [backup, playlist] : table)
        EXPECT_EQ(toPlaylistProblem(backup), playlist) << backup;
}

}  // namespace
}  // namespace orv::core::userdata
