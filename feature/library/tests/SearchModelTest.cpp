#include "feature/library/SearchModel.hpp"

#include <gtest/gtest.h>

#include "testing/fakes/RecordBuilders.hpp"

namespace orv::feature::library {
namespace {

using core::model::Composer;
using core::model::Game;
using testing::fakes::gameOf;
using testing::fakes::listingOf;
using testing::fakes::trackOf;

Game game(const std::string& title, std::vector<Composer> composers = {}) {
    Game g = gameOf("id-" + title, title);
    g.composers = std::move(composers);
    return g;
}

std::vector<std::string> gameTitles(const SearchState& state) {
    std::vector<std::string> out;
    for (const GameListItem& item : state.games)
        out.push_back(item.title);
    return out;
}

std::vector<std::string> trackIds(const SearchState& state) {
    std::vector<std::string> out;
    for (const TrackRowItem& item : state.tracks)
        out.push_back(item.id);
    return out;
}

struct SearchModelTest : ::testing::Test {
    // In the catalog's order, by title.
    std::vector<Game> games = {
        game("Blue Kart"),
        game("Kaiser"),
        game("Rocket Knight", {Composer{.id = "c1", .name = "Aiko Mori", .alternateNames = {"Kazumi Tanaka"}}}),
        game("Shaka"),
        game("Star Quest", {Composer{.id = "c2", .name = "Jun Ito", .alternateNames = {"Makaze"}}}),
    };
    std::vector<core::model::TrackListing> listings = [] {
        const Game quest = gameOf("quest", "Kart Quest");
        std::vector<core::model::TrackListing> out;
        auto titled = trackOf("q1", "quest", 1, "Karma Road");
        titled.alternateTitles = {"Theme of Ka"};
        out.push_back(listingOf(titled, quest));
        auto untitled = trackOf("q2", "quest", 2, std::nullopt);
        untitled.alternateTitles = {"Kaleidoscope"};
        out.push_back(listingOf(untitled, quest));
        out.push_back(listingOf(trackOf("q3", "quest", 3, "Ending", 61000), quest));
        out.push_back(listingOf(trackOf("q4", "quest", 4, "Skate Park"), quest));
        return out;
    }();
    GameSearchIndex gameIndex = toGameSearchIndex(games);
    std::shared_ptr<const TrackSearchIndex> trackIndex = toTrackSearchIndex(listings);

    SearchState reduce(const std::string& query, std::optional<std::string> current = std::nullopt) {
        return reduceSearch(query, gameIndex, *trackIndex, current);
    }
};

TEST_F(SearchModelTest, AQueryWithoutLettersFindsNothingAndKeepsTheText) {
    for (const std::string query : {"", "   ", "?!.", " - "}) {
        EXPECT_EQ(reduce(query), (SearchState{.query = query, .isLoading = false, .games = {}, .tracks = {}}))
            << '"' << query << '"';
    }
}

TEST_F(SearchModelTest, HitsComeRankedGamesAndTracksApart) {
    struct Case {
        const char* name;
        std::string query;
        std::vector<std::string> games;
        std::vector<std::string> tracks;
    };
    for (const Case& c : std::vector<Case>{
             // Kaiser begins with it, Blue Kart has a word beginning with it, Shaka holds it; a composer's
             // alternate name beginning a word ranks 1 ("Kazumi"), inside a word 2 ("Makaze"), never 0.
             {"ranks", "ka", {"Kaiser", "Blue Kart", "Rocket Knight", "Shaka", "Star Quest"}, {"q1", "q4"}},
             {"blanks around", " Ka  ", {"Kaiser", "Blue Kart", "Rocket Knight", "Shaka", "Star Quest"}, {"q1", "q4"}},
             {"two words in two terms", "rocket tanaka", {"Rocket Knight"}, {}},
             {"a word in no term", "rocket ito", {}, {}},
             // "Kart Quest" is the game of every track; no track is found by it, nor the untitled one by its
             // alternate title.
             {"not by the game's title", "quest", {"Star Quest"}, {}},
             {"not untitled", "kaleido", {}, {}},
             {"an alternate title", "theme of", {}, {"q1"}},
         }) {
        const SearchState state = reduce(c.query);
        EXPECT_EQ(state.query, c.query) << c.name;
        EXPECT_EQ(gameTitles(state), c.games) << c.name;
        EXPECT_EQ(trackIds(state), c.tracks) << c.name;
    }
}

TEST_F(SearchModelTest, OnlyTheCurrentTrackIsMarkedAndGamesNever) {
    const SearchState state = reduce("e", std::string("q3"));
    ASSERT_FALSE(state.games.empty());
    for (const GameListItem& item : state.games) {
        EXPECT_FALSE(item.isFavorite);
        EXPECT_FALSE(item.inPlaylist);
    }
    ASSERT_EQ(trackIds(state), (std::vector<std::string>{"q3", "q1", "q4"}));
    EXPECT_EQ(state.tracks[0], (TrackRowItem{.id = "q3",
                                             .title = "Ending",
                                             .position = 3,
                                             .gameTitle = "Kart Quest",
                                             .lengthMs = 61000,
                                             .isCurrent = true,
                                             .artwork = "emblem:quest"}));
    EXPECT_FALSE(state.tracks[1].isCurrent);
    EXPECT_FALSE(state.tracks[2].isCurrent);
}

}  // namespace
}  // namespace orv::feature::library
