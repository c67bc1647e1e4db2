#include <gtest/gtest.h>

#include <string>

#include "playback/api/GsfTags.hpp"
#include "playback/api/Psf.hpp"

namespace orv::playback::api {
namespace {

using Bytes = std::vector<std::uint8_t>;

void putLe32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A GSF header with the given sizes, followed by `body` (reserved area, program, then what follows).
Bytes psf(std::uint32_t reserved, std::uint32_t program, const std::string& body) {
    Bytes bytes{'P', 'S', 'F', 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0xAA, 0xBB, 0xCC, 0xDD};
    putLe32(bytes, 4, reserved);
    putLe32(bytes, 8, program);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

TEST(PsfTest, HeadersThatAreRefused) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes notF = psf(0, 0, "");
    notF[2] = 'G';
    Bytes fifteen = psf(0, 0, "");
    fifteen.pop_back();
    const std::vector<Case> cases = {
        {"15 bytes", fifteen},
        {"third byte not F", notF},
        {"reserved size with bit 31", psf(0x80000000u, 0, "")},
        {"program size with bit 31", psf(0, 0xFFFFFFFFu, "")},
        {"sizes past the end", psf(2, 2, "abc")},
        {"sizes that would wrap", psf(0x7FFFFFFFu, 0x7FFFFFFFu, "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Psf::read(c.bytes), std::nullopt);
    }
}

TEST(PsfTest, TagBlockPresenceAndMarker) {
    const auto bare = Psf::read(psf(0, 0, ""));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->version, 34);
    EXPECT_TRUE(bare->tags.empty());

    const auto titled = Psf::read(psf(0, 0, "[TAG]title=x"));
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->version, 34);
    EXPECT_EQ(titled->tags, (std::map<std::string, std::string>{{"title", "x"}}));

    // The sizes reach exactly the end: accepted, no tags.
    const auto exact = Psf::read(psf(2, 3, "rrppp"));
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->tags.empty());
    // The tags follow the reserved area and the program, which are skipped unread.
    EXPECT_EQ(Psf::read(psf(2, 3, "r=ppp[TAG]a=1"))->tags, (std::map<std::string, std::string>{{"a", "1"}}));

    EXPECT_TRUE(Psf::read(psf(0, 0, "[tag]title=x"))->tags.empty());
    EXPECT_TRUE(Psf::read(psf(0, 0, "[TAG"))->tags.empty());
}

TEST(PsfTest, TagLinesAreParsedLikeTheFormatSays) {
    const auto file = Psf::read(psf(0, 0,
                                    "[TAG]Title = My Song\r\nARTIST=A\nartist=B\n=x\nnoequals\n_lib=base.gsflib\n"
                                    "comment=a=b\nfade=   \n\xC3\x28=bad"));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->tag("title"), "My Song");
    EXPECT_EQ(file->tag("TITLE"), "My Song");
    EXPECT_EQ(file->tag("artist"), "A\nB");
    EXPECT_EQ(file->tag("_lib"), "base.gsflib");
    EXPECT_EQ(file->tag("comment"), "a=b");
    EXPECT_EQ(file->tags.at("fade"), "");
    EXPECT_EQ(file->tag("fade"), std::nullopt);
    EXPECT_EQ(file->tag("missing"), std::nullopt);
    // A malformed byte becomes U+FFFD rather than dropping the line.
    EXPECT_EQ(file->tags.at("\xEF\xBF\xBD("), "bad");
    EXPECT_EQ(file->tags.size(), 6u);
}

TEST(PsfTest, LibrariesStopAtTheFirstMissingNumber) {
    struct Case {
        const char* tags;
        std::vector<std::string> libraries;
    };
    const std::vector<Case> cases = {
        {"_lib=a\n_lib2=b\n_lib4=d", {"a", "b"}},
        {"_lib2=b", {"b"}},
        {"_lib=a\n_lib3=c", {"a"}},
        {"_lib=\n_lib2=b", {"", "b"}},
        {"title=t", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags);
        EXPECT_EQ(Psf::read(psf(0, 0, std::string("[TAG]") + c.tags))->libraries(), c.libraries);
    }
}

TEST(PsfTest, TimeGrammar) {
    struct Case {
        const char* text;
        std::optional<std::int64_t> ms;
    };
    const std::vector<Case> cases = {
        {"1:02.5", 62500},
        {"2,5", 2500},
        {"1:2:3", 3723000},
        {"1:60", 120000},
        {"1.001", 1000},
        {".5", 500},
        {" 3 ", 3000},
        {"0", 0},
        {"", std::nullopt},
        {"1:", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"1:2.5:3", std::nullopt},
        {".", std::nullopt},
        {"abc", std::nullopt},
        {"-1", std::nullopt},
        {"1e3", std::nullopt},
        {":5", std::nullopt},
        {"99999999999999999999:0:0", std::numeric_limits<std::int64_t>::max()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Psf::timeMs(c.text), c.ms);
    }
}

TEST(PsfTest, GenericTitlesOnlyNumberATrack) {
    for (const char* title : {"Track 12", "bgm#3", "Fanfare 2", "SE 05", "Unknown 4", "unknown  sfx # 7",
                              "Unknown BGM12", "MUSIC1", "song\t#\t9"}) {
        EXPECT_TRUE(GsfTags::isGenericTitle(title)) << title;
    }
    for (const char* title : {"Track", "Track 12b", "My Track 1", "Unknown", "UnknownBGM 1", "Songs 1", "Track -1",
                              " Track 1", "Stage 1", ""}) {
        EXPECT_FALSE(GsfTags::isGenericTitle(title)) << title;
    }
}

}  // namespace
}  // namespace orv::playback::api
