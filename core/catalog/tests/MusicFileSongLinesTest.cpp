/*
 * Checks how parse turns playlist text into songs and how linesFor picks the lines of one file.
 * Two tables drive single entry lines and single time fields through parse; the tests after them
 * cover whole texts, file names and very long input. A refused line has to vanish from the result,
 * while a refused time leaves its song in place without a length. Expected songs are written as
 * number, title, length and fade, both in milliseconds.
 */
#include "core/catalog/MusicFileSongLines.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orv::core::catalog {
namespace {

using Songs = std::vector<PlaylistSong>;
// Converts to an absent song in LineCase as well as to an absent title, length or fade inside a
// PlaylistSong.
constexpr std::nullopt_t NONE = std::nullopt;

struct LineCase {
    // The raw line, where "\\" is one backslash: "A\\, B" holds an escaped comma and stays one
    // title.
    std::string line;
    // Absent when the line must give no song.
    std::optional<PlaylistSong> song;
};

// Decimal numbers of NSF and nsfe count from 1 and are stored from 0, so 256 gives 255 and 0 is
// refused; GBS and KSS numbers, and hex ones after "$", are stored as written. A length without a
// fade gives fade 0, but without a length the fade stays absent unless one is written, as in
// "3,Title,,,8" with 8000.
TEST(MusicFileSongLinesTest, ReadsOneSongFromEachEntryLine) {
    const std::vector<LineCase> cases{
        {"game.nsf::NSF,1,Intro,1:30,,5", PlaylistSong{0, "Intro", 90000, 5000}},
        {"game.nsf::NSF,$01,Intro", PlaylistSong{1, "Intro", NONE, NONE}},
        {"game.nsf::NSF,$ff,X", PlaylistSong{255, "X", NONE, NONE}},
        {"game.nsf::NSF,$Fe,X", PlaylistSong{254, "X", NONE, NONE}},
        {"game.nsf::NSF,$100,X", NONE},
        {"game.nsf::NSF,$,X", NONE},
        {"game.nsf::NSF,$-1,X", NONE},
        {"game.nsf::NSF,$1g,X", NONE},
        {"game.gbs::GBS,1,Intro,1:30", PlaylistSong{1, "Intro", 90000, 0}},
        {"game.nsf::nsfe,2,Boss", PlaylistSong{1, "Boss", NONE, NONE}},
        {"game.nsf::NSF,0,Zero", NONE},
        {"game.nsf::NSF,256,Last", PlaylistSong{255, "Last", NONE, NONE}},
        {"game.nsf::NSF,257,Past", NONE},
        {"game.kss::KSS,255,Last", PlaylistSong{255, "Last", NONE, NONE}},
        {"game.kss::KSS,256,Past", NONE},
        {"game.kss::KSS,-1,Neg", NONE},
        {"game.kss::KSS,+3,Plus", PlaylistSong{3, "Plus", NONE, NONE}},
        {"game.kss::KSS, 4 ,Spaced", PlaylistSong{4, "Spaced", NONE, NONE}},
        {"game.kss::KSS,99999999999,Huge", NONE},
        {"game.kss::KSS,x,Bad", NONE},
        {"game.kss::KSS,", NONE},
        {"game.nsf::NSF,3,A\\, B", PlaylistSong{2, "A, B", NONE, NONE}},
        {"game.nsf::NSF,3,A\\\\B", PlaylistSong{2, "A\\B", NONE, NONE}},
        {"game.nsf::NSF,3,Tail\\", PlaylistSong{2, "Tail\\", NONE, NONE}},
        {"game.nsf::NSF,3,,1:00", PlaylistSong{2, NONE, 60000, 0}},
        {"game.nsf::NSF,3,   ,1:00", PlaylistSong{2, NONE, 60000, 0}},
        {"game.nsf::NSF,3", PlaylistSong{2, NONE, NONE, NONE}},
        {"game.nsf::NSF,3,Title,,,8", PlaylistSong{2, "Title", NONE, 8000}},
        {"game.nsf::NSF,3,T,1:00,,0:00", PlaylistSong{2, "T", 60000, 0}},
        {"game.nsf::NSF,3,T,0", PlaylistSong{2, "T", NONE, NONE}},
        {"game.nsf::NSF,3,T,0:00", PlaylistSong{2, "T", NONE, NONE}},
        {"game.nsf::NSF,3,T,-5", PlaylistSong{2, "T", NONE, NONE}},
        {"a::b::NSF,1,T", PlaylistSong{0, "T", NONE, NONE}},
        {"::GBS,1,Nameless", PlaylistSong{1, "Nameless", NONE, NONE}},
        {"game.nsf::NSF", NONE},
        {"game.nsf::,1,T", NONE},
        {"game.nsf:NSF,1,T", NONE},
        {"game.nsf::N-SF,1,T", NONE},
        {"game.nsf::NSF ,1,T", NONE},
    };
    for (const LineCase& c : cases) {
        // A refused line is compared with an empty list, so an extra song fails the case as much
        // as a wrong one.
        const Songs expected = c.song ? Songs{*c.song} : Songs{};
        EXPECT_EQ(MusicFileSongLines::parse(c.line), expected) << c.line;
    }
}

struct TimeCase {
    std::string time;
    // The expected length, absent when the field is malformed or does not come to at least one
    // millisecond.
    std::optional<std::int64_t> ms;
};

// Each part is added to sixty times what came before: "1:02:03" is (1 * 60 + 2) * 60 + 3 = 3723
// seconds. Fractions of a millisecond are cut, so "0.0019" gives 1 and "0.0001" gives no length.
// Only the sum has to be positive, which is why "1:-30" is 60 - 30 = 30 seconds. The largest whole
// minute that fits is 153722867280912 * 60000 = 9223372036854720000; one more minute passes the
// 64-bit limit of 9223372036854775807.
TEST(MusicFileSongLinesTest, ReadsTimesAsHoursMinutesAndFractionalSeconds) {
    const std::vector<TimeCase> cases{
        {"2:30", 150000},
        {"90", 90000},
        {"4.25", 4250},
        {"0:00.5", 500},
        {"1:02:03", 3723000},
        {" 1:30 ", 90000},
        {"0.0019", 1},
        {"0.0001", NONE},
        {"+5", 5000},
        {"-1:30", NONE},
        {"1:-30", 30000},
        {"1:2:3:4", NONE},
        {":30", NONE},
        {"1:", NONE},
        {"1::2", NONE},
        {"1:xx", NONE},
        {"x:30", NONE},
        {"1.5:30", NONE},
        {"", NONE},
        {"abc", NONE},
        {"nan", NONE},
        {"1e3", 1000000},
        {"1e400", 9223372036854775807},
        {"1e-400", NONE},
        {"1:1e-400", 60000},
        {"-1e400", NONE},
        {"153722867280912:0", 9223372036854720000},
        {"153722867280913:0", NONE},        // minutes in milliseconds pass 64 bits
        {"999999999999999999999:0", NONE},  // the part itself passes 64 bits
        {"200000000000000000:0:0", NONE},   // hours in minutes pass 64 bits on the way
        {"1:1e400", NONE},                  // held at the limit, then the minutes overflow the sum
    };
    for (const TimeCase& c : cases) {
        const Songs songs = MusicFileSongLines::parse("x.gbs::GBS,0,T," + c.time);
        // Even a bad time keeps the song; stopping here also protects the access to songs[0]
        // below.
        ASSERT_EQ(songs.size(), 1u) << c.time;
        EXPECT_EQ(songs[0].lengthMs, c.ms) << "[" << c.time << "]";
    }
}

// The text mixes "\r\n", a lone "\r" and "\n", and each of them has to end a line.
TEST(MusicFileSongLinesTest, ParseSkipsCommentsAndBlankLinesAndKeepsTheFirstLineOfASong) {
    const std::string text =
        "#EXTM3U\r\n"
        "#EXTINF:90,game.nsf::NSF,9,Commented\r\n"
        "\r\n"
        "   game.nsf::NSF,2,Second,0:10   \r"
        "game.nsf::NSF,1,First\n"
        "other.nsf::NSF,2,Again,0:20\n"
        "not an entry\n"
        "game.nsf::NSF,3,Third\n";
    // Songs come in the order of their lines, not of their numbers. "Again" is dropped although it
    // names another file, because its number 2 is stored as 1, which "Second" already took: parse
    // tells songs apart by number alone.
    EXPECT_EQ(MusicFileSongLines::parse(text),
              (Songs{PlaylistSong{1, "Second", 10000, 0}, PlaylistSong{0, "First", NONE, NONE},
                     PlaylistSong{2, "Third", NONE, NONE}}));
    EXPECT_TRUE(MusicFileSongLines::parse("").empty());
    EXPECT_TRUE(MusicFileSongLines::parse("\n\r\n#EXTM3U\n").empty());
}

// Lines are chosen by file name only and returned as text, so "bad song" stays although it is no
// song number. A line with nothing after its type is left out, and so is one whose name has a
// folder in front.
TEST(MusicFileSongLinesTest, LinesForKeepsTheTrimmedLinesOfOneFile) {
    const std::string text =
        "#EXTM3U\n"
        "  game.nsf::NSF,1,X  \n"
        "folder/game.nsf::NSF,2,Y\n"
        " game.nsf ::NSF,3,Z\n"
        "other.nsf::NSF,4,W\r\n"
        "GAME.NSF::GBS,bad song,\r"
        "game.nsf::NSF\n";
    EXPECT_EQ(MusicFileSongLines::linesFor(text, "GAME.NSF"),
              (std::vector<std::string>{"game.nsf::NSF,1,X", "game.nsf ::NSF,3,Z", "GAME.NSF::GBS,bad song,"}));
    // Case is ignored beyond ASCII too: the accented letters differ in case between the line and
    // the name.
    EXPECT_EQ(MusicFileSongLines::linesFor("\u00c9t\u00e9.nsf::NSF,1,X", "\u00e9T\u00c9.NSF"),
              (std::vector<std::string>{"\u00c9t\u00e9.nsf::NSF,1,X"}));
    // The whole name has to agree; being the beginning of the wanted name is not enough.
    EXPECT_TRUE(MusicFileSongLines::linesFor("game.nsf::NSF,1,X", "game.nsfe").empty());
    EXPECT_TRUE(MusicFileSongLines::linesFor("", "game.nsf").empty());
}

// Outside input: a pathological line must cost linear time and no deep recursion.
TEST(MusicFileSongLinesTest, VeryLongLinesParseWithoutTrouble) {
    std::string colons(200000, ':');
    EXPECT_TRUE(MusicFileSongLines::parse(colons).empty());

    // Every "::A" looks like the start of a type, yet no comma ever follows, so none of the 50000
    // candidates completes an entry.
    std::string almost;
    for (int i = 0; i < 50000; ++i)
        almost += "::A";
    EXPECT_TRUE(MusicFileSongLines::parse(almost).empty());

    std::string longTitle = "game.nsf::NSF,1," + std::string(200000, 'x');
    const Songs songs = MusicFileSongLines::parse(longTitle);
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0].title->size(), 200000u);

    // Each round adds a backslash and a comma, which together stand for one comma of the title and
    // end no field.
    std::string escapes = "game.nsf::NSF,1,";
    for (int i = 0; i < 100000; ++i)
        escapes += "\\,";
    ASSERT_EQ(MusicFileSongLines::parse(escapes).size(), 1u);
    EXPECT_EQ(MusicFileSongLines::parse(escapes)[0].title, std::string(100000, ','));
}

}  // namespace
}  // namespace orv::core::catalog
