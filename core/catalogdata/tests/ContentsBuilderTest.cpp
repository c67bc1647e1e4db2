/*
 * Checks how files, playlists and names become catalog rows, starting with the pure helpers for
 * slugs, regions, formats and songs and ending with whole games added to a builder. A builder
 * gathers rows over several calls and contents() returns them together, so a test that needs a
 * clean result makes its own. Expected ids and lengths follow from the pattern that fileOf gives
 * its files.
 */
#include <gtest/gtest.h>

#include "core/catalog/tests/FakeSoundtrackStore.hpp"
#include "core/catalogdata/ContentsBuilder.hpp"
#include "platform/hash/Sha256.hpp"

namespace orv::core::catalogdata {
namespace {

using catalog::InspectedSoundtrack;
using catalog::InspectedTrack;
using catalog::PlaylistSong;
using model::GameSystem;

// Builds a file whose values can be worked out by hand: song i is "Song i", lasts 1000 * (i + 1)
// ms and fades for 500 ms. The hash is one digit repeated 64 times, so 'a' gives a source id of
// sixteen a's. No playlist is set, so the songs come from the inspected tracks.
AvailableFile fileOf(std::string name, char hexDigit, std::size_t songs,
                     std::optional<GameSystem> system = std::nullopt, std::optional<std::string> author = {}) {
    InspectedSoundtrack inspected{std::nullopt, std::move(author), std::nullopt, {}};
    for (std::size_t i = 0; i < songs; ++i)
        inspected.tracks.push_back({"Song " + std::to_string(i), 1000 * static_cast<std::int64_t>(i + 1), 500});
    return {.fileName = std::move(name),
            .sha256 = std::string(64, hexDigit),
            .inspected = std::move(inspected),
            .system = system};
}

TEST(ContentsBuilderTest, slugs) {
    EXPECT_EQ(slug("Team Alpha & Co."), "team-alpha-co");
    EXPECT_EQ(slug(" R.O.B. "), "r-o-b");
    EXPECT_EQ(slug("\xC3\x89ric"), "ric");  // the accented capital is a separator, and no dash leads
    const std::string japanese = "\xE5\xB1\xB1\xE7\x94\xB0";
    // A name that leaves no ASCII letters or digits would have an empty slug, so it gets "n-" and
    // 12 hex digits of its hash. The next check shows that surrounding blanks are trimmed before
    // hashing.
    const std::string expected = "n-" + platform::hash::Sha256::hex(japanese).substr(0, 12);
    EXPECT_EQ(slug(japanese), expected);
    EXPECT_EQ(slug("  " + japanese + "\t"), expected);
    EXPECT_EQ(slug("a--b"), "a-b");
}

TEST(ContentsBuilderTest, namedLocalizedAndRegions) {
    EXPECT_EQ(named(std::string("   ")), std::nullopt);
    EXPECT_EQ(named(std::string(" x ")), "x");
    EXPECT_EQ(named(std::nullopt), std::nullopt);
    // Tags are lowercased and their underscores become dashes, so "ja_JP" and "ja-jp" are one tag
    // and the first text wins. An entry with a blank text or an empty tag is dropped.
    const OrderedTexts localized =
        ContentsBuilder::localized({{"ja_JP", "first"}, {"ja-jp", "second"}, {"de", "  "}, {"", "third"}});
    EXPECT_EQ(localized, (OrderedTexts{{"ja-jp", "first"}}));
    EXPECT_EQ(ContentsBuilder::toRegion(std::string("pal")), model::Region::PAL);
    EXPECT_EQ(ContentsBuilder::toRegion(std::string("EU")), std::nullopt);
    catalog::ManifestGame game;
    game.system = "gbc";
    EXPECT_EQ(manifestSystemOf(game), GameSystem::GBC);
    // A system name that is not recognised falls back to NES, and below an unknown extension falls
    // back to NSF in the same way. An unknown region, by contrast, gives no value.
    game.system = "nintendo";
    EXPECT_EQ(manifestSystemOf(game), GameSystem::NES);
    EXPECT_EQ(formatOf("x.unknown"), model::SoundtrackFormat::NSF);
    EXPECT_EQ(formatOf("x.VGZ"), model::SoundtrackFormat::VGM);
}

TEST(ContentsBuilderTest, trackKeepsRealLengthsAndFades) {
    const AvailableFile file = fileOf("a.nsf", 'a', 1);
    // The 3 is the song's index in the file and goes into the id, while the 1 is its position in
    // the game. A length of 0 means unknown and becomes null, but a fade of 0 is a real value and
    // is kept.
    auto row = ContentsBuilder::track("g", file, 3, 1, std::string("  "), 0, 0, std::nullopt);
    EXPECT_EQ(row.id, "aaaaaaaaaaaaaaaa:3");
    EXPECT_EQ(row.sourceId, "aaaaaaaaaaaaaaaa");
    EXPECT_EQ(row.title, std::nullopt);
    EXPECT_EQ(row.lengthMs, std::nullopt);
    EXPECT_EQ(row.fadeMs, 0);
    // A negative fade is the unknown one, so -1 becomes null.
    row = ContentsBuilder::track("g", file, 0, 1, std::string(" T "), 5, -1, model::Region::NTSC_J);
    EXPECT_EQ(row.title, "T");
    EXPECT_EQ(row.lengthMs, 5);
    EXPECT_EQ(row.fadeMs, std::nullopt);
    EXPECT_EQ(row.exclusiveRegion, "NTSC_J");
}

TEST(ContentsBuilderTest, songsOfFollowsThePlaylistWithinRange) {
    AvailableFile file = fileOf("a.nsf", 'a', 3);
    // The playlist decides order and selection, and its gaps are filled from the inspected track
    // of the same index: song 2 takes 3000 ms, song 0 takes its title and the fade of 500.
    file.songs = std::vector<PlaylistSong>{{2, "Two", std::nullopt, 7}, {0, std::nullopt, 9, std::nullopt}};
    EXPECT_EQ(ContentsBuilder::songsOf(file), (std::vector<PlaylistSong>{{2, "Two", 3000, 7}, {0, "Song 0", 9, 500}}));
    // Index 7 lies outside the three tracks. That leaves the playlist without a usable song, so
    // the whole inspected list is returned instead.
    file.songs = std::vector<PlaylistSong>{{7, "Seven", std::nullopt, std::nullopt}};
    EXPECT_EQ(
        ContentsBuilder::songsOf(file),
        (std::vector<PlaylistSong>{{0, "Song 0", 1000, 500}, {1, "Song 1", 2000, 500}, {2, "Song 2", 3000, 500}}));
    file.inspected->tracks.clear();
    EXPECT_TRUE(ContentsBuilder::songsOf(file).empty());
}

TEST(ContentsBuilderTest, composersAreSharedByTheirSlugAndNamedByTheFirstForm) {
    catalog::testing::FakeSoundtrackStore store;
    ContentsBuilder builder(store, {{"A. Composer", {{"ja", "作曲"}, {"ja_JP", "later"}}}}, {});
    // The second name has the slug of the first and the third is blank, so neither adds a row or
    // uses up a number: "B Writer" gets position 2. Numbering starts again at 1 for g2.
    builder.addComposers("g1", {"A. Composer", "a composer", "   ", "B Writer"});
    builder.addComposers("g2", {"A COMPOSER"});
    const database::CatalogContents contents = builder.contents();
    EXPECT_EQ(contents.composers,
              (std::vector<database::ComposerEntity>{{"a-composer", "A. Composer"}, {"b-writer", "B Writer"}}));
    EXPECT_EQ(contents.gameComposers, (std::vector<database::GameComposerEntity>{
                                          {"g1", "a-composer", 1}, {"g1", "b-writer", 2}, {"g2", "a-composer", 1}}));
    EXPECT_EQ(contents.composerNames, (std::vector<database::ComposerNameEntity>{{"a-composer", "ja", "作曲"},
                                                                                 {"a-composer", "ja-jp", "later"}}));
}

TEST(ContentsBuilderTest, unlistedGamesTakeTheirSystemFromTheFormat) {
    struct Case {
        std::string fileName;
        std::optional<GameSystem> header;
        std::string system;
    };
    // A header's system counts only where the file's format allows it. GG is kept for a .vgm, but
    // a.weird is taken as NSF, where GB does not fit, so the result is NES. Without a header the
    // format's default applies, such as SMS for .vgm and MSX for .kss.
    const std::vector<Case> cases = {
        {"a.vgm", GameSystem::GG, "GG"},    {"a.vgm", std::nullopt, "SMS"},    {"a.vgm", GameSystem::MD, "MD"},
        {"a.weird", GameSystem::GB, "NES"}, {"a.nsf", GameSystem::FDS, "FDS"}, {"a.spc", std::nullopt, "SNES"},
        {"a.kss", GameSystem::GG, "GG"},    {"a.kss", std::nullopt, "MSX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName + " " + c.system);
        catalog::testing::FakeSoundtrackStore store;
        // A new builder for each case, because games accumulate and the check looks at the first
        // one.
        ContentsBuilder builder(store, {}, {});
        const AvailableFile file = fileOf(c.fileName, 'a', 1, c.header);
        builder.addUnlistedGame("local-x", "X", {&file});
        EXPECT_EQ(builder.contents().games.at(0).system, c.system);
    }
}

TEST(ContentsBuilderTest, anUnlistedGameOfTwoFilesNumbersPositionsAcrossFiles) {
    catalog::testing::FakeSoundtrackStore store;
    // The last argument maps game ids to artwork, which is how "art" reaches the game row below.
    ContentsBuilder builder(store, {}, {{"local-x", "art"}});
    const AvailableFile ann = fileOf("a.nsf", 'a', 2, std::nullopt, "Ann");
    const AvailableFile bob = fileOf("b.nsf", 'b', 3, std::nullopt, "Bob");
    builder.addUnlistedGame("local-x", "X", {&ann, &bob});
    const database::CatalogContents contents = builder.contents();
    ASSERT_EQ(contents.games.size(), 1u);
    EXPECT_EQ(contents.games[0],
              (database::GameEntity{"local-x", "X", "NES", std::nullopt, std::nullopt, std::nullopt, "art"}));
    ASSERT_EQ(contents.sources.size(), 2u);
    EXPECT_EQ(contents.sources[1],
              (database::SoundtrackSourceEntity{"bbbbbbbbbbbbbbbb", "local-x", "b.nsf", std::string(64, 'b'), "NSF",
                                                "mem:b.nsf", std::nullopt, std::nullopt, false}));
    std::vector<std::pair<std::string, int>> tracks;
    for (const auto& t : contents.tracks)
        tracks.emplace_back(t.id, t.position);
    // The number in the id restarts at 0 for each file, while the position runs on: b.nsf begins
    // at 3 after the two songs of a.nsf.
    EXPECT_EQ(tracks, (std::vector<std::pair<std::string, int>>{{"aaaaaaaaaaaaaaaa:0", 1},
                                                                {"aaaaaaaaaaaaaaaa:1", 2},
                                                                {"bbbbbbbbbbbbbbbb:0", 3},
                                                                {"bbbbbbbbbbbbbbbb:1", 4},
                                                                {"bbbbbbbbbbbbbbbb:2", 5}}));
    // Each file's author becomes a composer of the one game, so Ann and Bob give two rows.
    EXPECT_EQ(contents.gameComposers.size(), 2u);
}

}  // namespace
}  // namespace orv::core::catalogdata
