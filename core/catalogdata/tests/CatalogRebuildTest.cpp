/*
 * Checks what a catalog rebuild makes of a set of scanned music files and the manifests held by a
 * fake store. Most tests hand made-up files to CatalogRebuild::build and compare the rows,
 * warnings and id moves it returns, without a database. The others write a catalog to a database
 * in a temporary directory, to test the choice of moves against an earlier catalog and the full
 * rebuild with its stored meta values. The helpers give a file a hash of one repeated character,
 * so an expected id shows at a glance which file it came from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "core/catalog/SearchText.hpp"
#include "core/catalog/tests/FakeSoundtrackStore.hpp"
#include "core/catalogdata/CatalogRebuild.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "platform/hash/Sha256.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::catalogdata {
namespace {

using catalog::InspectedSoundtrack;
using catalog::ScannedFile;
using catalog::testing::FakeSoundtrackStore;

// 64 characters is the length of a SHA-256 in hex. Ids keep the first 16, so digit 'a' shows up as
// "local-" followed by sixteen a's. Two files with one digit count as copies of the same content.
std::string shaOf(char digit) {
    return std::string(64, digit);
}

// A readable file with `songs` songs. `title` is the game title found inside the file; left out,
// the file has none and a rebuild has to fall back on its name.
ScannedFile scanned(std::string name, char digit, std::size_t songs, std::optional<std::string> title = {}) {
    InspectedSoundtrack inspected{std::move(title), std::nullopt, std::nullopt, {}};
    // Songs are numbered from 0, as subsongs are in a manifest, so "Song 1" in an expectation is
    // the file's own title for subsong 1.
    for (std::size_t i = 0; i < songs; ++i)
        inspected.tracks.push_back({"Song " + std::to_string(i), std::nullopt, std::nullopt});
    // The values go in by position, so their order must follow the fields of ScannedFile.
    return {std::move(name), shaOf(digit), std::move(inspected), std::nullopt,
            std::nullopt,    "",           std::nullopt,         std::nullopt};
}

// Works on its own copy of the file, so calls can be nested around scanned(). An empty `system`
// stands for a header that names none.
ScannedFile withSystem(ScannedFile file, std::optional<model::GameSystem> system) {
    file.system = system;
    return file;
}

// No inspected soundtrack in the third place is what marks the file as not playable; build skips
// it with a warning.
ScannedFile unreadable(std::string name, char digit) {
    return {std::move(name), shaOf(digit), std::nullopt, std::nullopt, std::nullopt, "", std::nullopt, std::nullopt};
}

// Keeps the order of the rows, so comparing the result checks the order of the games as well as
// which are there.
std::vector<std::string> idsOf(const auto& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows)
        ids.push_back(row.id);
    return ids;
}

// A manifest with one game per (id, system, sources) where a source is (sha digit, region, tracks JSON).
std::string source(char digit, const std::string& extra = "") {
    // `extra` is pasted in as raw JSON right after the hash, so it has to begin with a comma, as
    // in `, "region": "pal"`.
    return R"({"fileName": "f", "sha256": ")" + shaOf(digit) + "\"" + extra + "}";
}
// The title is always "Title " and the id, which lets a test write an alias equal to it. `system`
// goes in unchecked, so unknown or lower-case names can be tried; `extra` adds fields to the game,
// not to a source.
std::string game(const std::string& id, const std::string& system, const std::string& sources,
                 const std::string& extra = "") {
    return R"({"id": ")" + id + R"(", "title": "Title )" + id + R"(", "system": ")" + system + R"(", "sources": [)" +
           sources + "]" + extra + "}";
}
// `extra` lands beside the games at the top level, where composerNames belongs.
std::string manifest(const std::string& games, const std::string& extra = "") {
    return R"({"version": 1, "games": [)" + games + "]" + extra + "}";
}

TEST(CatalogRebuildTest, unlistedFilesBecomeGamesOfTheirOwn) {
    FakeSoundtrackStore store;
    const auto built =
        CatalogRebuild::build(store,
                              {scanned("a.nsf", 'a', 2, " Alpha "), scanned("b.nsf", 'b', 1), unreadable("c.nsf", 'c'),
                               scanned("nodot", 'd', 1), scanned("dup.nsf", 'a', 2)},
                              {});
    // Five files give three games: c.nsf cannot be read and dup.nsf has the hash of a.nsf. The id
    // comes from the hash, not from the name.
    EXPECT_EQ(idsOf(built.contents.games),
              (std::vector<std::string>{"local-aaaaaaaaaaaaaaaa", "local-bbbbbbbbbbbbbbbb", "local-dddddddddddddddd"}));
    // The title inside the file is used with the spaces around it trimmed.
    EXPECT_EQ(built.contents.games[0].title, "Alpha");
    // Without a title the file name serves, less its extension: "b.nsf" gives "b", while "nodot"
    // has no dot to cut at and stays whole.
    EXPECT_EQ(built.contents.games[1].title, "b");
    EXPECT_EQ(built.contents.games[2].title, "nodot");
    EXPECT_TRUE(built.contents.publishers.empty());
    EXPECT_TRUE(built.contents.gameLocalizations.empty());
    EXPECT_EQ(built.contents.sources[0].fileName, "a.nsf");  // the copy under another name adds nothing
    EXPECT_EQ(built.warnings, (std::vector<std::string>{"c.nsf is not a playable music file; skipped"}));
}

TEST(CatalogRebuildTest, singleSongFilesWithOneFoldedTitleFormOneGame) {
    FakeSoundtrackStore store;
    const auto built = CatalogRebuild::build(
        store,
        {scanned("c.spc", 'c', 1, "Pokémon Stadium"), scanned("a.spc", 'a', 1, "POKEMON STADIUM "),
         scanned("b.spc", 'b', 1, "pokemon stadium"), scanned("z.spc", 'e', 1),
         scanned("m.nsf", 'f', 1, "pokemon stadium")},
        {});
    // Five files, three games: the three SPC files differ only in case, accent and spaces, z.spc
    // has no title to group by, and the NSF file stays apart although its title folds to the same
    // text.
    ASSERT_EQ(built.contents.games.size(), 3u);
    EXPECT_EQ(built.contents.games[0].title, "z");  // single-file games come first
    EXPECT_EQ(built.contents.games[1].id, "local-ffffffffffffffff");
    const std::string folded = catalog::SearchText::fold("Pokémon Stadium");
    // A grouped game's id is made from the format and the folded title, not from a file's hash, so
    // it does not depend on which files are in the group.
    EXPECT_EQ(built.contents.games[2].id, "local-" + platform::hash::Sha256::hex("SPC:" + folded).substr(0, 16));
    // This is the spelling in c.spc, the first of the group to be scanned, even though a.spc comes
    // first among the sources.
    EXPECT_EQ(built.contents.games[2].title, "Pokémon Stadium");
    std::vector<std::string> names;
    for (const auto& s : built.contents.sources)
        if (s.gameId == built.contents.games[2].id)
            names.push_back(s.fileName);
    // Sources are ordered by file name; the scan gave c, a, b.
    EXPECT_EQ(names, (std::vector<std::string>{"a.spc", "b.spc", "c.spc"}));
}

// One title on two consoles is two games: files group by format, folded title and the system the game gets. The
// games of the format's default system (here a file whose header names it and one whose header names none) keep
// the id of format and title alone; the others add their system to it.
TEST(CatalogRebuildTest, singleSongFilesOfOneTitleOnTwoSystemsAreTwoGames) {
    FakeSoundtrackStore store;
    // Six files, four games. The two GG files join despite their different case, and none.vgz
    // joins sms.vgm because .vgz and .vgm are one format whose default system is SMS.
    const auto built =
        CatalogRebuild::build(store,
                              {withSystem(scanned("gg1.vgz", 'a', 1, "Ninja Gaiden"), model::GameSystem::GG),
                               withSystem(scanned("md1.vgz", 'b', 1, "NINJA GAIDEN"), model::GameSystem::MD),
                               withSystem(scanned("gg2.vgz", 'c', 1, "ninja gaiden"), model::GameSystem::GG),
                               withSystem(scanned("sms.vgm", 'd', 1, "Ninja Gaiden"), model::GameSystem::SMS),
                               withSystem(scanned("none.vgz", 'e', 1, "Ninja Gaiden"), std::nullopt),
                               withSystem(scanned("snes.spc", 'f', 1, "Ninja Gaiden"), model::GameSystem::SNES)},
                              {});
    // The spellings differ only in case, so one folded text serves for the keys of all four games.
    const std::string folded = catalog::SearchText::fold("Ninja Gaiden");
    const auto idOf = [](const std::string& key) { return "local-" + platform::hash::Sha256::hex(key).substr(0, 16); };
    struct Game {
        std::string id;
        std::string system;
        std::vector<std::string> files;
    };
    std::vector<Game> games;
    // Games and sources are separate flat lists tied by gameId; this gathers each game's files so
    // that id, system and files can be compared together.
    for (const auto& game : built.contents.games) {
        std::vector<std::string> files;
        for (const auto& s : built.contents.sources)
            if (s.gameId == game.id)
                files.push_back(s.fileName);
        games.push_back({game.id, game.system, files});
    }
    // Has to stop the test on a mismatch: the loop below indexes `games` up to the size of
    // `expected`.
    ASSERT_EQ(games.size(), 4u);
    // Files are listed by name, so none.vgz stands before sms.vgm although it was scanned after
    // it.
    const std::vector<std::tuple<std::string, std::string, std::vector<std::string>>> expected = {
        {idOf("VGM:" + folded + ":GG"), "GG", {"gg1.vgz", "gg2.vgz"}},
        {idOf("VGM:" + folded + ":MD"), "MD", {"md1.vgz"}},
        {idOf("VGM:" + folded), "SMS", {"none.vgz", "sms.vgm"}},
        {idOf("SPC:" + folded), "SNES", {"snes.spc"}},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(games[i].id, std::get<0>(expected[i]));
        EXPECT_EQ(games[i].system, std::get<1>(expected[i]));
        EXPECT_EQ(games[i].files, std::get<2>(expected[i]));
    }
}

// A game whose key holds its system had the id of the key without it: that id moves to the new one unless another
// game of the new contents has it (the format's default system keeps those ids), and only once.
TEST(CatalogRebuildTest, gamesWhoseKeyGainedTheirSystemAreMovedFromTheOlderId) {
    FakeSoundtrackStore store;
    const auto built =
        CatalogRebuild::build(store,
                              {withSystem(scanned("a.vgz", 'a', 1, "Ninja Gaiden"), model::GameSystem::GG),
                               withSystem(scanned("b.vgz", 'b', 1, "Ninja Gaiden"), model::GameSystem::MD),
                               withSystem(scanned("c.vgm", 'c', 1, "Salamander"), model::GameSystem::MSX),
                               withSystem(scanned("d.vgm", 'd', 1, "Metal Gear"), model::GameSystem::MSX2),
                               withSystem(scanned("e.vgm", 'e', 1, "Metal Gear"), model::GameSystem::SMS),
                               withSystem(scanned("f.vgm", 'f', 1, "Psycho World"), model::GameSystem::SMS),
                               withSystem(scanned("g.spc", '9', 1, "Salamander"), model::GameSystem::SNES)},
                              {});
    // With `system` left empty this gives the older id, made from format and title alone; with one
    // it gives the id the game has now.
    const auto idOf = [](const std::string& title, const std::string& system = "") {
        const std::string key = "VGM:" + catalog::SearchText::fold(title) + (system.empty() ? "" : ":" + system);
        return "local-" + platform::hash::Sha256::hex(key).substr(0, 16);
    };
    // Ninja Gaiden's older id goes to GG, the first of its two games, and not to MD as well. The
    // Salamander on SNES is an SPC game with a key of its own, so it does not hold back the MSX
    // move. Metal Gear on MSX2 moves nothing because the SMS game still has that id, and Psycho
    // World on SMS never changed its id.
    const std::vector<GameIdMove> expected = {
        {idOf("Ninja Gaiden"), idOf("Ninja Gaiden", "GG")},
        {idOf("Salamander"), idOf("Salamander", "MSX")},
    };
    EXPECT_EQ(built.moves, expected);
    // A move must lead to a game that exists in the new contents, or whatever is kept under the
    // older id would point at nothing.
    for (const GameIdMove& move : built.moves) {
        EXPECT_TRUE(std::any_of(built.contents.games.begin(), built.contents.games.end(),
                                [&](const auto& game) { return game.id == move.to; }));
    }
}

// An older id that names no game now goes to the game of the new contents that holds the most of the files the
// catalog before gave it, the first in the game order among equals: most often the move's own new id, one of the
// two halves of a game split in two. A game whose files are all gone moves nothing. Files are digits; "old" is the
// older id, "new" the move's new one, "other" another game of the new contents, before "new" in their order.
TEST(CatalogRebuildTest, anOlderIdGoesToTheGameThatHoldsMostOfItsFiles) {
    struct Case {
        const char* what;
        std::string filesBefore;                             // the files of "old" in the catalog before
        std::vector<std::pair<char, std::string>> filesNow;  // file -> its game in the new contents
        std::optional<std::string> to;                       // where "old" goes; none: it stays
    };
    const std::vector<Case> cases = {
        {"the same files under a new key", "b", {{'b', "new"}}, "new"},
        {"a file added to the game meanwhile", "b", {{'b', "new"}, {'c', "new"}}, "new"},
        {"a file of the game removed meanwhile", "bc", {{'b', "new"}}, "new"},
        {"the older game is gone; another game of its title takes the new id", "a", {{'b', "new"}}, std::nullopt},
        {"split in two, one file each: the first in the game order", "ab", {{'a', "new"}, {'b', "other"}}, "other"},
        {"split in two, most files in the move's own", "abc", {{'a', "other"}, {'b', "new"}, {'c', "new"}}, "new"},
        {"split in two, most files in the other", "abc", {{'a', "other"}, {'b', "new"}, {'c', "other"}}, "other"},
        {"split in two, one of them removed since", "ab", {{'b', "other"}}, "other"},
        {"no game under the older id", "", {{'b', "new"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case, so no rows of one case are seen by the next.
        orv::testing::TempDir dir;
        auto catalog = database::createCatalogDatabase(dir / "catalog.db");
        // Id and hash follow from the file's letter alone, so a file is recognisably the same
        // before and after, whichever game it belongs to.
        const auto sourceOf = [](char file, const std::string& game) {
            return database::SoundtrackSourceEntity{.id = std::string(16, file),
                                                    .gameId = game,
                                                    .fileName = std::string(1, file) + ".vgm",
                                                    .sha256 = shaOf(file),
                                                    .format = "VGM",
                                                    .location = std::string(1, file) + ".vgm"};
        };
        const auto gameOf = [](const std::string& id) {
            return database::GameEntity{.id = id, .title = "T", .system = "SMS"};
        };
        // An empty `filesBefore` leaves the earlier catalog without "old" at all, not with an
        // "old" that has no files.
        database::CatalogContents before;
        if (!c.filesBefore.empty())
            before.games.push_back(gameOf("old"));
        for (char file : c.filesBefore)
            before.sources.push_back(sourceOf(file, "old"));
        // Only the earlier catalog is written. The new contents stay in memory, because replacing
        // the catalog first would lose the record of which files "old" had.
        catalog->catalogDao().replaceCatalog(before);

        CatalogRebuild::Built built;
        // "other" is put first to settle ties: with "ab" split one file each, it is 1 against 1
        // and "other" wins. With "abc" and two files in "new", the count decides and the order
        // does not matter.
        built.contents.games = {gameOf("other"), gameOf("new")};
        for (const auto& [file, game] : c.filesNow)
            built.contents.sources.push_back(sourceOf(file, game));
        // The move as build would propose it, from the key alone; the call below may keep it,
        // point it to "other" or drop it.
        built.moves = {{"old", "new"}};
        const std::vector<GameIdMove> expected =
            c.to ? std::vector<GameIdMove>{{"old", *c.to}} : std::vector<GameIdMove>{};
        EXPECT_EQ(CatalogRebuild::movesOfTheSameGames(catalog->catalogDao(), built), expected);
    }
}

TEST(CatalogRebuildTest, singleSongFilesWithoutARealGameNameAreGamesOfTheirOwn) {
    FakeSoundtrackStore store;
    // "Unknown" in any case or with spaces around it, and an empty title, count as no name.
    // Otherwise a, b and d would be merged into one game of unrelated files.
    const auto built = CatalogRebuild::build(
        store,
        {scanned("a.vgm", 'a', 1, "Unknown"), scanned("b.vgm", 'b', 1, " unknown "), scanned("c.vgz", 'c', 1, ""),
         scanned("d.vgm", 'd', 1, "UNKNOWN"), scanned("e.vgm", 'e', 1, "Real Game"),
         scanned("f.vgm", 'f', 1, "Real Game"), scanned("g.vgm", '9', 1, "Unknown Soldier")},
        {});
    std::vector<std::string> titles;
    for (const auto& game : built.contents.games)
        titles.push_back(game.title);
    // Nameless files come first, titled by file name; e and f join as "Real Game". "Unknown
    // Soldier" is kept, since the whole title has to be "unknown", not just its start.
    EXPECT_EQ(titles, (std::vector<std::string>{"a", "b", "c", "d", "Real Game", "Unknown Soldier"}));
    // The id comes from the file's hash, as for other files that are not grouped.
    EXPECT_EQ(built.contents.games[0].id, "local-aaaaaaaaaaaaaaaa");
}

TEST(CatalogRebuildTest, listedGamesMatchBySha256AndCheckTheirConsole) {
    FakeSoundtrackStore store;
    // The upper-case 'A' hashes must still match the scanned lower-case ones. g3 names a system
    // that does not exist and a second source that was not scanned; g4 claims a file g1 already
    // has.
    store.manifests = {manifest(
        game("g1", "gbc", source('A'), R"(, "publisher": " Big Co ", "aliases": ["Title g1", " Alt ", "Alt"])") + "," +
        game("g2", "NES", source('b')) + "," + game("g3", "xyz", source('c') + "," + source('9')) + "," +
        game("g4", "NES", source('A', R"(, "region": "pal")")))};
    const auto built = CatalogRebuild::build(
        store, {scanned("a.gbs", 'a', 2), scanned("b.vgm", 'b', 1), scanned("c.nsf", 'c', 1)}, {});
    // g2 and g4 lose their only source and are left out with it. The b.vgm that g2 gave up returns
    // as a game of its own; a.gbs does not, since g1 holds it.
    EXPECT_EQ(idsOf(built.contents.games), (std::vector<std::string>{"g1", "g3", "local-bbbbbbbbbbbbbbbb"}));
    EXPECT_EQ(built.contents.games[0].system, "GBC");
    EXPECT_EQ(built.contents.games[0].publisherId, "big-co");
    // The name is trimmed, and the id is its lower-case form with a hyphen for the space.
    EXPECT_EQ(built.contents.publishers, (std::vector<database::PublisherEntity>{{"big-co", "Big Co"}}));
    // Of three aliases one is left: "Title g1" repeats the title, and " Alt " and "Alt" are the
    // same once trimmed.
    EXPECT_EQ(built.contents.gameAliases, (std::vector<database::GameAliasEntity>{{"g1", "Alt"}}));
    // "xyz" is not kept as the system; the game is NES, as its file c.nsf is. Its source that was
    // not scanned causes no warning.
    EXPECT_EQ(built.contents.games[1].system, "NES");
    EXPECT_EQ(built.warnings, (std::vector<std::string>{
                                  "g2: b.vgm is not NES music; left out of the game",
                                  "g4: a.gbs is not NES music; left out of the game",
                              }));
}

TEST(CatalogRebuildTest, regionsPositionsAndListedTracks) {
    FakeSoundtrackStore store;
    // Tries three things on a file of three songs: a blank title with a Japanese one, subsong 5
    // beyond the file's end, and a listing order that differs from the file's.
    const std::string tracksA =
        R"(, "region": "NTSC_J", "tracks": [{"subsong": 1, "title": "  ", "titles": {"ja": "一"}}, {"subsong": 5}, {"subsong": 0, "title": "Zero", "lengthMs": 9}])";
    const std::string tracksB = R"(, "region": "ntsc_u", "pageUrl": "https://p", "tracks": [{"subsong": 0}])";
    store.manifests = {manifest(game("g", "NES",
                                     source('a', tracksA) + "," + source('b', tracksB) + "," +
                                         source('c', R"(, "region": "PAL")") + "," + source('d')))};
    const auto built = CatalogRebuild::build(
        store, {scanned("a.nsf", 'a', 3), scanned("b.nsf", 'b', 2), scanned("c.nsf", 'c', 2), scanned("d.nsf", 'd', 2)},
        {});
    std::vector<std::tuple<std::string, int, std::optional<std::string>, std::optional<std::string>>> tracks;
    for (const auto& t : built.contents.tracks)
        tracks.emplace_back(t.id, t.position, t.title, t.exclusiveRegion);
    // A source's id is the first 16 characters of its hash, and a track's id adds a colon and the
    // subsong number.
    const std::string a(16, 'a'), b(16, 'b'), d(16, 'd');
    // Positions run from 1 through the whole game and follow the listing, so a's subsong 1 comes
    // before its subsong 0. The blank title falls back to "Song 1"; subsong 5 and the unlisted
    // subsong 2 are absent. b's track is exclusive to its region, c has a region but no track list
    // and adds nothing, and d, with neither, adds all its songs.
    EXPECT_EQ(tracks, (decltype(tracks){{a + ":1", 1, "Song 1", std::nullopt},
                                        {a + ":0", 2, "Zero", std::nullopt},
                                        {b + ":0", 3, "Song 0", "NTSC_U"},
                                        {d + ":0", 4, "Song 0", std::nullopt},
                                        {d + ":1", 5, "Song 1", std::nullopt}}));
    EXPECT_EQ(built.contents.tracks[1].lengthMs, 9);
    ASSERT_EQ(built.contents.sources.size(), 4u);  // c keeps its source row without tracks
    // The manifest wrote "ntsc_u"; regions are stored in upper case.
    EXPECT_EQ(built.contents.sources[1].region, "NTSC_U");
    EXPECT_EQ(built.contents.sources[1].sourceUrl, "https://p");
    EXPECT_EQ(built.contents.trackLocalizations,
              (std::vector<database::TrackLocalizationEntity>{{a + ":1", "ja", "一"}}));
}

TEST(CatalogRebuildTest, manifestsMergeFirstWinsAndBadManifestsWarn) {
    FakeSoundtrackStore store;
    store.manifests = {
        manifest(game("g", "NES", source('a'), R"(, "composers": ["Ann"])"),
                 R"(, "composerNames": {"Ann": {"ja": "アン"}})"),
        "not json at all {",
        manifest(game("g", "NES", source('b')) + "," + game("h", "NES", source('b')),
                 R"(, "composerNames": {"Ann": {"ja": "別", "fr": "Anne"}})"),
    };
    const auto built = CatalogRebuild::build(store, {scanned("a.nsf", 'a', 1), scanned("b.nsf", 'b', 1)}, {});
    // The second "g" is dropped whole, so its source b.nsf is still free for "h" to take.
    EXPECT_EQ(idsOf(built.contents.games), (std::vector<std::string>{"g", "h"}));
    EXPECT_EQ(built.contents.sources[0].sha256, shaOf('a'));
    // Names merge per language: the first manifest's "ja" stays, and the later one still adds the
    // "fr" that was lacking.
    EXPECT_EQ(built.contents.composerNames,
              (std::vector<database::ComposerNameEntity>{{"ann", "ja", "アン"}, {"ann", "fr", "Anne"}}));
    // Only the broken manifest warns, and it does not stop the one after it. A game repeated in
    // another manifest is passed over silently, unlike a repeat within one manifest.
    ASSERT_EQ(built.warnings.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(built.warnings[0].rfind("Invalid catalog manifest: ", 0), 0u) << built.warnings[0];
}

TEST(CatalogRebuildTest, repeatedKeysKeepTheFirstAndWarn) {
    FakeSoundtrackStore store;
    const std::string twice = R"(, "tracks": [{"subsong": 0, "title": "One"}, {"subsong": 0, "title": "Again"}])";
    // Four repeats at once: song 0 twice in a source, "g" twice in a manifest, a.nsf in two games,
    // and b.nsf twice in one game.
    store.manifests = {manifest(game("g", "NES", source('a', twice)) + "," + game("g", "NES", source('b')) + "," +
                                game("h", "NES", source('a') + "," + source('b') + "," + source('b')))};
    const auto built = CatalogRebuild::build(store, {scanned("a.nsf", 'a', 1), scanned("b.nsf", 'b', 1)}, {});
    EXPECT_EQ(idsOf(built.contents.games), (std::vector<std::string>{"g", "h"}));
    // One source each: a.nsf in "g" and b.nsf in "h", which gets it because the second "g" was
    // dropped.
    EXPECT_EQ(built.contents.sources.size(), 2u);
    ASSERT_EQ(built.contents.tracks.size(), 2u);
    EXPECT_EQ(built.contents.tracks[0].title, "One");
    EXPECT_EQ(built.warnings, (std::vector<std::string>{
                                  "g is listed twice in one manifest; the first entry is kept",
                                  "g: song 0 of a.nsf is listed twice; the first listing is kept",
                                  "h: a.nsf already belongs to g; left out of the game",
                                  "h: b.nsf is listed twice; the first listing is kept",
                              }));

    // The whole catalog is written: the repeats no longer reach the database's keys.
    orv::testing::TempDir dir;
    auto database = database::createCatalogDatabase(dir / "catalog.db");
    // The same files and manifest again, this time through to the database. "fp" and "v" are
    // stored as meta values, read back below.
    const auto result = CatalogRebuild::rebuild(database->catalogDao(), store,
                                                {scanned("a.nsf", 'a', 1), scanned("b.nsf", 'b', 1)}, {}, "fp", "v");
    EXPECT_TRUE(result.seeded);
    EXPECT_EQ(result.gameCount, 2);
    EXPECT_EQ(database->catalogDao().getMeta("seed_fingerprint"), "fp");
    EXPECT_EQ(database->catalogDao().getMeta("seed_content_version"), "v");
}

TEST(CatalogRebuildTest, anInspectorFailureIsAWarning) {
    FakeSoundtrackStore store;
    ScannedFile failed = unreadable("x.nsf", 'a');
    // The reason given by the inspector changes the warning: its text is quoted in place of the
    // plain "not a playable music file".
    failed.inspectFailure = "probe failed";
    const auto built = CatalogRebuild::build(store, {failed}, {});
    EXPECT_TRUE(built.contents.games.empty());
    EXPECT_EQ(built.warnings, (std::vector<std::string>{"x.nsf could not be inspected (probe failed); skipped"}));
}

}  // namespace
}  // namespace orv::core::catalogdata
