#include "feature/library/LibraryArrangement.hpp"

#include <gtest/gtest.h>

#include "feature/library/IndexLetter.hpp"
#include "testing/fakes/RecordBuilders.hpp"

namespace orv::feature::library {
namespace {

using core::model::Console;
using core::model::Game;
using core::model::GameSystem;
using testing::fakes::gameOf;
using A = LibraryArrangement;

Game game(const std::string& title, GameSystem system = GameSystem::NES, std::optional<int> year = std::nullopt,
          std::optional<std::string> publisher = std::nullopt) {
    Game g = gameOf("id-" + title, title, system);
    g.releaseYear = year;
    if (publisher)
        g.publisher = core::model::Publisher{.id = *publisher, .name = *publisher};
    return g;
}

ArrangedLibrary arrange(const std::vector<Game>& games, A arrangement, std::optional<Console> console = {},
                        const std::string& query = "") {
    return arrangeLibrary(toGameSearchIndex(sortedByFoldedTitle(games)), arrangement, console, query);
}

// Each section as "heading: title, title"; "-" for no heading.
std::vector<std::string> shape(const ArrangedLibrary& arranged) {
    std::vector<std::string> out;
    for (const GameSection& section : arranged.sections) {
        std::string line = section.heading.value_or("-") + ":";
        for (const GameListItem& item : section.games)
            line += " " + item.title;
        out.push_back(line);
    }
    return out;
}

TEST(LibraryArrangementTest, SectionsOfEachArrangement) {
    const std::vector<Game> years = {game("Delta", GameSystem::NES, 1991), game("alpha", GameSystem::NES, 1986),
                                     game("Charlie"), game("Bravo", GameSystem::NES, 1987)};
    const std::vector<Game> publishers = {
        game("One", GameSystem::NES, {}, "Zeta"), game("Two", GameSystem::NES, {}, "alpha"), game("Aardvark"),
        game("Three", GameSystem::NES, {}, "acme"), game("Four", GameSystem::NES, {}, "Acme")};
    const std::vector<Game> ka = {game("Shaka", GameSystem::NES, 1990), game("Blue Kart", GameSystem::NES, 1990),
                                  game("Kaiser", GameSystem::NES, 1990), game("Other", GameSystem::NES, 1990)};
    struct Case {
        const char* name;
        std::vector<Game> games;
        A arrangement;
        std::string query;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"title order, one section", years, A::TITLE, "", {"-: alpha Bravo Charlie Delta"}},
        {"years as numbers, none last",
         years,
         A::YEAR,
         "",
         {"1986: alpha", "1987: Bravo", "1991: Delta", "-: Charlie"}},
        {"year 999 first",
         {game("X", GameSystem::NES, 1986), game("Y", GameSystem::NES, 999)},
         A::YEAR,
         "",
         {"999: Y", "1986: X"}},
        {"folded names, case apart, none last",
         publishers,
         A::PUBLISHER,
         "",
         {"Acme: Four", "acme: Three", "alpha: Two", "Zeta: One", "-: Aardvark"}},
        {"no developer at all", years, A::DEVELOPER, "", {"-: alpha Bravo Charlie Delta"}},
        {"ranked under title", ka, A::TITLE, "ka", {"-: Kaiser Blue Kart Shaka"}},
        {"title order under year", ka, A::YEAR, "ka", {"1990: Blue Kart Kaiser Shaka"}},
        {"punctuation is no query", years, A::YEAR, "!!!", {"1986: alpha", "1987: Bravo", "1991: Delta", "-: Charlie"}},
        {"blanks are no query", years, A::TITLE, "   ", {"-: alpha Bravo Charlie Delta"}},
        {"nothing matches, title", years, A::TITLE, "zzz", {}},
        {"nothing matches, grouped", years, A::PUBLISHER, "zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ArrangedLibrary arranged = arrange(c.games, c.arrangement, {}, c.query);
        EXPECT_EQ(shape(arranged), c.expected);
        EXPECT_EQ(arranged.query, c.query);
        EXPECT_TRUE(arranged.hasGames);
        EXPECT_EQ(arranged.arrangement, c.arrangement);
    }
}

TEST(LibraryArrangementTest, AnEmptyIndexGivesNothingUnderEveryArrangement) {
    for (A arrangement : LIBRARY_ARRANGEMENTS) {
        const ArrangedLibrary arranged = arrange({}, arrangement, Console::NES, "mario");
        EXPECT_TRUE(arranged.sections.empty());
        EXPECT_TRUE(arranged.consoles.empty());
        EXPECT_EQ(arranged.console, std::nullopt);
        EXPECT_FALSE(arranged.hasGames);
    }
}

TEST(LibraryArrangementTest, TheConsoleFilterAppliesOnlyWhileTheConsoleHasGames) {
    std::vector<Game> games = {game("Zelda", GameSystem::FDS), game("Mario", GameSystem::SNES),
                               game("Alex", GameSystem::SMS)};
    ArrangedLibrary arranged = arrange(games, A::TITLE, Console::GAME_GEAR);
    EXPECT_EQ(arranged.console, std::nullopt);
    EXPECT_EQ(shape(arranged), std::vector<std::string>{"-: Alex Mario Zelda"});
    EXPECT_EQ(arranged.consoles, (std::vector<Console>{Console::NES, Console::MASTER_SYSTEM, Console::SNES}));

    games.push_back(game("Sonic", GameSystem::GG));
    arranged = arrange(games, A::TITLE, Console::GAME_GEAR);
    EXPECT_EQ(arranged.console, Console::GAME_GEAR);
    EXPECT_EQ(shape(arranged), std::vector<std::string>{"-: Sonic"});

    // A filter that leaves games, a query matching none of them: no sections, every console still offered.
    arranged = arrange(games, A::YEAR, Console::NES, "sonic");
    EXPECT_TRUE(arranged.sections.empty());
    EXPECT_EQ(arranged.console, Console::NES);
    EXPECT_EQ(arranged.consoles.size(), 4u);
}

TEST(LibraryArrangementTest, ListItemsAndSearchTerms) {
    Game g = game("Glass", GameSystem::GB, 1990, "Pub");
    g.trackCount = 7;
    g.alternateTitles = {"Verre"};
    g.developer = core::model::Developer{.id = "d", .name = "Dev"};
    g.composers = {core::model::Composer{.id = "c", .name = "Comp", .alternateNames = {"Alias"}}};
    EXPECT_EQ(toListItem(g), (GameListItem{.id = "id-Glass",
                                           .title = "Glass",
                                           .system = GameSystem::GB,
                                           .publisher = "Pub",
                                           .releaseYear = 1990,
                                           .trackCount = 7,
                                           .artwork = "emblem:id-Glass"}));
    g.artwork = "file:///g.png";
    g.publisher.reset();
    EXPECT_EQ(toListItem(g).artwork, "file:///g.png");
    EXPECT_EQ(toListItem(g).publisher, std::nullopt);
    EXPECT_EQ(toGameSearchIndex(std::vector<Game>{g}).entries.at(0).terms,
              (std::vector<std::string>{"glass", "verre", "dev", "comp", "alias"}));
}

TEST(LibraryArrangementTest, IndexLetters) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "#"},        {"!!!", "#"},   {"1942", "1"},   {"Éclair", "E"},    {"'Splosion", "S"},
        {"드래곤", "ㄷ"}, {"가", "ㄱ"},   {"힣", "ㅎ"},    {"ドラゴン", "ど"}, {"ㄱ", "ㄱ"},
        {"𠮷野家", "𠮷"}, {"zelda", "Z"}, {"ß-Wing", "S"},
    };
    for (const auto& [title, letter] : cases)
        EXPECT_EQ(indexLetter(title), letter) << title;
}

}  // namespace
}  // namespace orv::feature::library
