#include "feature/library/GameRowsOnDemand.hpp"

#include <gtest/gtest.h>

#include "feature/library/LibraryModel.hpp"
#include "testing/fakes/RecordBuilders.hpp"

namespace orv::feature::library {
namespace {

using core::model::Game;
using testing::fakes::gameOf;
using Games = std::vector<const Game*>;

std::shared_ptr<const GameMarks> marks(std::set<std::string> favorites, std::set<std::string> playlist = {}) {
    return std::make_shared<const GameMarks>(GameMarks{std::move(favorites), std::move(playlist)});
}

TEST(GameRowsOnDemandTest, RowsAreMadeWhenFirstAskedForAndKept) {
    // A catalog the test still changes: a row shows its game as it was when the row was first asked for.
    auto owned = std::make_shared<std::vector<Game>>();
    for (int n = 0; n < 20'000; ++n)
        owned->push_back(gameOf("g" + std::to_string(n), "Game " + std::to_string(n)));
    const std::shared_ptr<const std::vector<Game>> catalog = owned;
    const GameSearchIndex index = toGameSearchIndex(catalog);
    const ArrangedLibrary arranged = arrangeLibrary(index, LibraryArrangement::TITLE, {}, "");
    const LibraryState marked = libraryStateOf(arranged, {"g5"}, false, {"g7"});
    ASSERT_EQ(arranged.sections.size(), 1u);
    const RowList<GameListItem>& rows = arranged.sections[0].games;
    ASSERT_EQ(rows.size(), 20'000u);
    const std::size_t last = *rows.find("g19999");
    EXPECT_EQ(rows.idAt(last), "g19999");
    EXPECT_FALSE(rows == marked.sections[0].games);
    EXPECT_EQ(rows, arrangeLibrary(index, LibraryArrangement::TITLE, {}, "").sections[0].games);

    // Arranging, marking, finding and comparing made no row.
    for (Game& game : *owned)
        game.title += " later";
    const GameListItem& asked = rows[last];
    EXPECT_EQ(asked.title, "Game 19999 later");
    owned->back().title = "Game 19999 much later";
    EXPECT_EQ(&rows[last], &asked);
    EXPECT_EQ(rows[last].title, "Game 19999 later");
    const RowList<GameListItem>& markedRows = marked.sections[0].games;
    for (const std::string id : {"g5", "g6", "g7"}) {
        const GameListItem& row = markedRows[*markedRows.find(id)];
        EXPECT_EQ(row.title, "Game " + id.substr(1) + " later") << id;
        EXPECT_EQ(row.isFavorite, id == "g5") << id;
        EXPECT_EQ(row.inPlaylist, id == "g7") << id;
    }

    // Rows given whole tell their own ids.
    const RowList<GameListItem> whole = {toListItem(owned->front())};
    EXPECT_EQ(whole.idAt(0), "g0");
}

TEST(GameRowsOnDemandTest, ListsCompareAsTheirRowsDo) {
    std::vector<Game> games = {gameOf("a", "Alpha"), gameOf("b", "Bravo", core::model::GameSystem::GB),
                               gameOf("c", "Charlie")};
    games[0].publisher = core::model::Publisher{.id = "p", .name = "Pub"};
    games[0].releaseYear = 1990;
    games[1].trackCount = 12;
    games[2].artwork = "asset:art/c.png";
    const auto catalog = std::make_shared<const std::vector<Game>>(games);
    const auto all = std::make_shared<const Games>(pointersTo(*catalog));
    auto picked = [](const std::shared_ptr<const std::vector<Game>>& of, std::vector<std::size_t> places) {
        Games chosen;
        for (std::size_t p : places)
            chosen.push_back(&(*of)[p]);
        return std::make_shared<const Games>(std::move(chosen));
    };
    // The same games in another delivery, or with one of them changed.
    auto delivered = [&](auto change) {
        auto again = std::make_shared<std::vector<Game>>(games);
        change(*again);
        const std::shared_ptr<const std::vector<Game>> of = std::move(again);
        return gameRowsOnDemand(of, picked(of, {0, 1, 2}));
    };
    const RowList<GameListItem> first = gameRowsOnDemand(catalog, all);
    struct Case {
        const char* name;
        RowList<GameListItem> other;
        bool equal;
    };
    for (const Case& c : std::vector<Case>{
             {"the same games, empty marks", gameRowsOnDemand(catalog, all, marks({}, {})), true},
             {"the same games, marks of games not listed", gameRowsOnDemand(catalog, all, marks({"x"}, {"y"})), true},
             {"the same games, a favourite", gameRowsOnDemand(catalog, all, marks({"b"})), false},
             {"the same games, in the playlist", gameRowsOnDemand(catalog, all, marks({}, {"c"})), false},
             {"the same games, marked again", *withGameMarks(gameRowsOnDemand(catalog, all, marks({"a"})), nullptr),
              true},
             {"another vector of the same games", gameRowsOnDemand(catalog, picked(catalog, {0, 1, 2})), true},
             {"another order", gameRowsOnDemand(catalog, picked(catalog, {1, 0, 2})), false},
             {"fewer", gameRowsOnDemand(catalog, picked(catalog, {0, 1})), false},
             {"a second delivery", delivered([](std::vector<Game>&) {}), true},
             {"a second delivery, marked", *withGameMarks(delivered([](std::vector<Game>&) {}), marks({"a"}, {"x"})),
              false},
             {"another title", delivered([](std::vector<Game>& g) { g[1].title = "Brave"; }), false},
             {"another system", delivered([](std::vector<Game>& g) { g[1].system = core::model::GameSystem::GBC; }),
              false},
             {"another track count", delivered([](std::vector<Game>& g) { g[1].trackCount = 11; }), false},
             {"another year", delivered([](std::vector<Game>& g) { g[0].releaseYear = 1991; }), false},
             {"another publisher", delivered([](std::vector<Game>& g) { g[0].publisher->name = "Other"; }), false},
             {"no publisher", delivered([](std::vector<Game>& g) { g[0].publisher.reset(); }), false},
             {"artwork", delivered([](std::vector<Game>& g) { g[1].artwork = "asset:art/b.png"; }), false},
             {"no artwork", delivered([](std::vector<Game>& g) { g[2].artwork.reset(); }), false},
             {"the emblem's address as artwork", delivered([](std::vector<Game>& g) { g[1].artwork = "emblem:b"; }),
              true},
             {"what the row does not show", delivered([](std::vector<Game>& g) {
                  g[0].alternateTitles = {"Alias"};
                  g[0].developer = core::model::Developer{.id = "d", .name = "Dev"};
                  g[0].publisher->id = "q";
              }),
              true},
             {"given whole", RowList<GameListItem>::of(first.toVector()), true},
         }) {
        const bool equal = c.other == first;
        EXPECT_EQ(equal, c.equal) << c.name;
        EXPECT_EQ(first == c.other, equal) << c.name;
        EXPECT_EQ(c.other.toVector() == first.toVector(), equal) << c.name;
    }
    // Marked lists over the same games: equal marks in other objects, and one mark more.
    const RowList<GameListItem> marked = gameRowsOnDemand(catalog, all, marks({"a"}, {"b"}));
    EXPECT_EQ(marked, gameRowsOnDemand(catalog, picked(catalog, {0, 1, 2}), marks({"a"}, {"b"})));
    EXPECT_NE(marked, *withGameMarks(marked, marks({"a"}, {"a", "b"})));
    EXPECT_EQ(withGameMarks(marked, marks({"a"}, {"b"}))->source(), marked.source());
    EXPECT_EQ(withGameMarks(RowList<GameListItem>::of(first.toVector()), nullptr), std::nullopt);
}

}  // namespace
}  // namespace orv::feature::library
