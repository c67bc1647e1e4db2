#include "feature/library/TrackRows.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/catalog/SearchText.hpp"
#include "platform/text/Utf16.hpp"

#include "testing/fakes/RecordBuilders.hpp"

namespace orv::feature::library {
namespace {

using core::model::TrackListing;
using A = TrackArrangement;

// A listing of game `game` (its id the title in lower case) whose track id is `id`.
TrackListing listing(const std::string& id, const std::string& game, std::optional<std::string> title,
                     std::vector<std::string> alternates = {}) {
    auto g = testing::fakes::gameOf(game + "-id", game);
    auto track = testing::fakes::trackOf(id, g.id, 1, std::move(title));
    track.alternateTitles = std::move(alternates);
    return testing::fakes::listingOf(track, g);
}

std::shared_ptr<const TrackIndex> indexOf(std::vector<TrackListing> listings) {
    return indexTracks(std::make_shared<const std::vector<TrackListing>>(std::move(listings)));
}

std::vector<const IndexedTrack*> pointers(const std::shared_ptr<const TrackIndex>& index) {
    return index->pointers();
}

std::vector<std::string> ids(const std::vector<const IndexedTrack*>& tracks) {
    std::vector<std::string> out;
    for (const IndexedTrack* track : tracks)
        out.push_back(track->listing->track.id);
    return out;
}

TEST(TrackRowsTest, TheOrderKeyOfASearchKeyIsItsFirstLine) {
    struct Case {
        std::string text;
        std::string order;
        std::string search;
    };
    for (const Case& c : std::vector<Case>{
             {"Green Hill Zone", "green hill zone", "green hill zone"},
             {"", "", ""},
             {"!!!", "", ""},
             {"R.B.I. Baseball", "r b i baseball", "r b i baseball\nrbi baseball"},
         }) {
        const std::string key = core::catalog::SearchText::key(c.text);
        EXPECT_EQ(key, c.search) << c.text;
        EXPECT_EQ(orderKeyOf(key), c.order) << c.text;
    }
}

TEST(TrackRowsTest, IndexingKeysTitlesAlternatesAndGames) {
    const auto index = indexOf({
        listing("1", "Mega Man", "Wily's Castle", {"Dr. Wily", "", "!!"}),
        listing("2", "Mega Man", std::nullopt, {"Boss"}),
        listing("3", "Mega Man", "...", {}),
        listing("4", "Mega Man", std::nullopt, {}),
    });
    ASSERT_EQ(index->size(), 4u);
    const TrackIndex& tracks = *index;
    EXPECT_EQ(tracks[0].titleKey, "wilys castle");
    EXPECT_EQ(tracks[0].titleText, "wilys castle\ndr wily");
    EXPECT_EQ(tracks[0].gameKey, "mega man");
    EXPECT_EQ(tracks[0].gameText, "mega man");
    EXPECT_EQ(tracks[1].titleKey, std::nullopt);
    EXPECT_EQ(tracks[1].titleText, "boss");
    // Punctuation alone still counts as a title, with nothing to search.
    EXPECT_EQ(tracks[2].titleKey, "");
    EXPECT_EQ(tracks[2].titleText, std::nullopt);
    EXPECT_EQ(tracks[3].titleText, std::nullopt);
    EXPECT_EQ(*tracks[3].listing, listing("4", "Mega Man", std::nullopt));
}

TEST(TrackRowsTest, ArrangementsOrderByGameThenByTitle) {
    // Delivered in catalog order (by stored game title without regard to case, then game, position).
    const std::vector<TrackListing> delivered = {
        listing("a1", "Alpha", "Zebra"), listing("a2", "Alpha", std::nullopt), listing("a3", "Alpha", "beta"),
        listing("b1", "Éclair", "Beta"), listing("b2", "Éclair", "!?"),        listing("c1", "Zulu", std::nullopt),
        listing("c2", "Zulu", "Apple"),  listing("d1", "eclair", "beta"),
    };
    const auto index = indexOf(delivered);
    struct Case {
        const char* name;
        A arrangement;
        std::vector<std::string> expected;
    };
    for (const Case& c : std::vector<Case>{
             // Éclair and eclair fold alike: their tracks keep the incoming order.
             {"by game", A::GAME, {"a1", "a2", "a3", "b1", "b2", "d1", "c1", "c2"}},
             // The punctuation-only title first; equal keys ("beta") in game order; untitled last in game order.
             {"by title", A::TITLE, {"b2", "c2", "a3", "b1", "d1", "a1", "a2", "c1"}},
         }) {
        EXPECT_EQ(ids(arrangeIndexedTracks(pointers(index), c.arrangement)), c.expected) << c.name;
    }
    EXPECT_TRUE(arrangeIndexedTracks({}, A::TITLE).empty());
}

// The arrangements as plain stable sorts comparing the folded keys whole.
std::vector<const IndexedTrack*> stablySorted(std::vector<const IndexedTrack*> tracks, A arrangement) {
    std::stable_sort(tracks.begin(), tracks.end(), [](const IndexedTrack* a, const IndexedTrack* b) {
        return platform::text::compareUtf16(a->gameKey, b->gameKey) < 0;
    });
    if (arrangement == A::GAME)
        return tracks;
    const auto untitled = std::stable_partition(tracks.begin(), tracks.end(),
                                                [](const IndexedTrack* t) { return t->titleKey.has_value(); });
    std::stable_sort(tracks.begin(), untitled, [](const IndexedTrack* a, const IndexedTrack* b) {
        return platform::text::compareUtf16(*a->titleKey, *b->titleKey) < 0;
    });
    return tracks;
}

TEST(TrackRowsTest, ArrangingAgreesWithPlainStableSorts) {
    // Keys that tie once folded, keys longer than eight bytes that differ late, keys past U+FFFF against
    // U+F900.. (their UTF-16 order is not their bytes'), keys that fold to nothing, untitled tracks; games out of
    // key order and split, as a delivery may bring them.
    const std::vector<std::optional<std::string>> titles = {
        "Apple",      "apple",        "\u00c4pfel", "Green Hill Zone 1",  "green hill zone 2",  "\U00020000",
        "\uf900",     "\U00020000b",  "\uf900b",    "\u30b5\u30af\u30e9", "\u3055\u304f\u3089", "!!!",
        std::nullopt, "\uff76\uff9e", "\u30ac",     "R.B.I. Baseball",    "r b i baseball",     "1",
        "\uffe5",     std::nullopt};
    const std::vector<std::string> games = {"Zulu",         "\u00c9clair", "eclair", "\U00020000 Saga",
                                            "\uf900 Story", "Alpha",       "!!!",    "Zulu"};
    std::vector<TrackListing> delivered;
    for (std::size_t g = 0; g < games.size(); ++g) {
        for (std::size_t t = 0; t < 9; ++t)
            delivered.push_back(listing(std::to_string(g) + ":" + std::to_string(t), games[g],
                                        titles[(g * 5 + t * 3) % titles.size()]));
    }
    const auto index = indexOf(delivered);
    for (A arrangement : TRACK_ARRANGEMENTS)
        EXPECT_EQ(ids(arrangeIndexedTracks(pointers(index), arrangement)),
                  ids(stablySorted(pointers(index), arrangement)));
}

TEST(TrackRowsTest, MatchingFiltersAndRanks) {
    const auto index = indexOf({
        listing("abc", "Quiz", "abc"),
        listing("boss", "Quiz", "The Boss"),
        listing("bgame", "Blue Bay", "Opening"),
        listing("game-word", "Super Bomber", "Intro"),
        listing("game-inside", "Rebel", "Theme"),
        listing("alt", "Quiz", std::nullopt, {"Boss Rush"}),
        listing("alt-title", "Quiz", "Ending", {"Bonus"}),
        listing("none", "Quiz", std::nullopt),
        listing("initials", "Quiz", "B.O.S. Stage"),
    });
    const auto all = pointers(index);
    struct Case {
        const char* name;
        std::string query;
        bool ranked;
        std::vector<std::string> expected;
    };
    for (const Case& c : std::vector<Case>{
             {"blanks: everything, unranked", "   ", true, ids(all)},
             {"punctuation: everything", "?!", true, ids(all)},
             // rank 0: alt (alternate line), alt-title (alternate line), initials (joined line);
             // rank 1: boss (word start), bgame (game start), game-word (game word); rank 2: abc, game-inside.
             {"b ranked",
              "b",
              true,
              {"alt", "alt-title", "initials", "boss", "bgame", "game-word", "abc", "game-inside"}},
             {"b unranked",
              "b",
              false,
              {"abc", "boss", "bgame", "game-word", "game-inside", "alt", "alt-title", "initials"}},
             {"a game title alone finds a track", "blue", true, {"bgame"}},
             {"a game title alone, inside a word", "bel", true, {"game-inside"}},
             {"two words, each in either text", "bomber intro", true, {"game-word"}},
             {"two words in the same text", "the boss", true, {"boss"}},
             {"both words needed", "quiz intro", true, {}},
             {"case and accents fold", "ÖPENING", true, {"bgame"}},
         }) {
        EXPECT_EQ(ids(matching(all, c.query, c.ranked)), c.expected) << c.name;
    }
}

TEST(TrackRowsTest, RowsCarryTheMarksAndAnAddressForTheArtwork) {
    auto withArt = listing("t1", "Game", "Song");
    withArt.gameArtwork = "asset:art/game.png";
    withArt.track.lengthMs = 90000;
    withArt.track.position = 7;
    const TrackRowItem row = toRowItem(withArt, std::string("t1"), {"t1"}, {"x"});
    EXPECT_EQ(row, (TrackRowItem{.id = "t1",
                                 .title = "Song",
                                 .position = 7,
                                 .gameTitle = "Game",
                                 .lengthMs = 90000,
                                 .isCurrent = true,
                                 .isFavorite = true,
                                 .inPlaylist = false,
                                 .artwork = "asset:art/game.png"}));
    const TrackRowItem plain = toRowItem(listing("t2", "Game", std::nullopt), std::nullopt, {}, {"t2"});
    EXPECT_FALSE(plain.isCurrent);
    EXPECT_TRUE(plain.inPlaylist);
    EXPECT_EQ(plain.artwork, "emblem:Game-id");
}

TEST(TrackRowsTest, AQueueStartsAtTheTappedRowAndHoldsAtMostAHundred) {
    std::vector<TrackRowItem> values;
    for (int i = 1; i <= 250; ++i)
        values.push_back(toRowItem(listing("t" + std::to_string(i), "Game", "Song " + std::to_string(i)), {}, {}, {}));
    auto rows = RowList<TrackRowItem>::of(values);

    EXPECT_EQ(toPlaybackQueueFrom(rows, "unknown"), std::nullopt);
    EXPECT_EQ(toPlaybackQueueFrom({}, "t1"), std::nullopt);

    const auto eleventh = toPlaybackQueueFrom(rows, "t11");
    ASSERT_TRUE(eleventh);
    ASSERT_EQ(eleventh->size(), 100u);
    EXPECT_EQ(eleventh->front().id, "t11");
    EXPECT_EQ(eleventh->back().id, "t110");

    const auto last = toPlaybackQueueFrom(rows, "t250");
    ASSERT_TRUE(last);
    ASSERT_EQ(last->size(), 1u);
    EXPECT_EQ(last->front().id, "t250");

    values.push_back(values[3]);  // t4 again, last
    rows = RowList<TrackRowItem>::of(values);
    const auto repeated = toPlaybackQueueFrom(rows, "t4");
    ASSERT_TRUE(repeated);
    EXPECT_EQ(repeated->front().id, "t4");
    EXPECT_EQ(repeated->size(), 100u);

    const RowList<TrackRowItem> one = {toRowItem(listing("u", "Game", std::nullopt), {}, {}, {})};
    const auto untitled = toPlaybackQueueFrom(one, "u");
    ASSERT_TRUE(untitled);
    ASSERT_EQ(untitled->size(), 1u);
    EXPECT_EQ(untitled->front(),
              (playback::api::PlaybackItem{
                  .id = "u", .metadata = {.title = "", .album = "Game", .artworkUri = "emblem:Game-id"}}));
}

}  // namespace
}  // namespace orv::feature::library
