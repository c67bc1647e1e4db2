#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/catalog/SearchEntry.hpp"
#include "core/model/Console.hpp"
#include "core/model/Game.hpp"
#include "feature/library/RowList.hpp"

namespace orv::feature::library {

// How the games library orders its games. Frozen order: the arrangement control lists them so.
enum class LibraryArrangement { TITLE, YEAR, PUBLISHER, DEVELOPER };
inline constexpr std::array<LibraryArrangement, 4> LIBRARY_ARRANGEMENTS{
    LibraryArrangement::TITLE, LibraryArrangement::YEAR, LibraryArrangement::PUBLISHER, LibraryArrangement::DEVELOPER};

// One game row of the games library, a console's games and the search results. The marks are set by the view
// models; toListItem leaves them false.
struct GameListItem {
    std::string id;
    std::string title;
    core::model::GameSystem system = core::model::GameSystem::NES;
    std::optional<std::string> publisher;
    std::optional<std::int32_t> releaseYear;
    std::int32_t trackCount = 0;
    // Always filled: the game's own, else its emblem address.
    std::optional<std::string> artwork;
    bool isFavorite = false;
    // Every track of the game is in the playlist.
    bool inPlaylist = false;

    bool operator==(const GameListItem&) const = default;
};

// One section of the list: no heading for TITLE's one section and for the games without a key of the grouped
// arrangements (the last section). Its rows are shared by every state that holds them.
struct GameSection {
    std::optional<std::string> heading;
    RowList<GameListItem> games;

    bool operator==(const GameSection&) const = default;
};

// What arrangeLibrary gives the view model: `consoles` and `hasGames` look at the whole index, `sections` at
// the games the console filter and the query leave; `console` is the filter in force, `query` as received.
struct ArrangedLibrary {
    LibraryArrangement arrangement = LibraryArrangement::TITLE;
    std::vector<GameSection> sections;
    std::vector<core::model::Console> consoles;
    std::optional<core::model::Console> console;
    std::string query;
    bool hasGames = false;

    bool operator==(const ArrangedLibrary&) const = default;
};

// The console-filter rule the games library and the tracks list share: the consoles present (declaration
// order), the console in force (the requested one when it is present, else none) and the items it leaves.
template <typename T>
struct ByConsole {
    std::vector<core::model::Console> consoles;
    std::optional<core::model::Console> console;
    std::vector<T> items;
};

// The consoles of the items, in declaration order, and the requested console when it is among them.
template <typename T, typename ConsoleOf>
std::pair<std::vector<core::model::Console>, std::optional<core::model::Console>> consolesOf(
    const std::vector<T>& items, std::optional<core::model::Console> requested, ConsoleOf consoleOf) {
    std::array<bool, core::model::CONSOLES.size()> present{};
    for (const T& item : items)
        present[static_cast<std::size_t>(core::model::ordinal(consoleOf(item)))] = true;
    std::vector<core::model::Console> consoles;
    for (core::model::Console console : core::model::CONSOLES) {
        if (present[static_cast<std::size_t>(core::model::ordinal(console))])
            consoles.push_back(console);
    }
    if (requested && !present[static_cast<std::size_t>(core::model::ordinal(*requested))])
        requested.reset();
    return {std::move(consoles), requested};
}

// The rule applied to `items` (moved in: unfiltered, they pass through without a copy).
template <typename T, typename ConsoleOf>
ByConsole<T> byConsole(std::vector<T> items, std::optional<core::model::Console> requested, ConsoleOf consoleOf) {
    auto [consoles, console] = consolesOf(items, requested, consoleOf);
    ByConsole<T> result{std::move(consoles), console, {}};
    if (console) {
        for (T& item : items) {
            if (consoleOf(item) == *console)
                result.items.push_back(std::move(item));
        }
    } else {
        result.items = std::move(items);
    }
    return result;
}

GameListItem toListItem(const core::model::Game& game);

// Games with the keys of their texts, each entry pointing into `games`, which the index keeps alive: an index holds
// no copy of a game.
struct GameSearchIndex {
    std::shared_ptr<const std::vector<core::model::Game>> games;
    std::vector<core::catalog::SearchEntry<const core::model::Game*>> entries;
};

// One entry per chosen game (each pointing into `games`), in the given order; its terms: the title first, the
// alternate titles, the publisher, the developer, each composer followed by the composer's alternate names.
GameSearchIndex toGameSearchIndex(std::shared_ptr<const std::vector<core::model::Game>> games,
                                  const std::vector<const core::model::Game*>& chosen);
// The same for every game, in order.
GameSearchIndex toGameSearchIndex(std::shared_ptr<const std::vector<core::model::Game>> games);
GameSearchIndex toGameSearchIndex(std::vector<core::model::Game> games);

// A pointer to each game, in order.
std::vector<const core::model::Game*> pointersTo(const std::vector<core::model::Game>& games);

// The games sorted by folded title (UTF-16 order, stable), folding each title once.
std::vector<const core::model::Game*> sortedByFoldedTitle(std::vector<const core::model::Game*> games);
std::vector<core::model::Game> sortedByFoldedTitle(std::vector<core::model::Game> games);

// The sections of the index (in folded-title order) under the arrangement, the requested console and the query:
// TITLE ranks the matches in one section; the others group them by year, publisher or developer (groups sorted
// by year or folded name, a last section for games without a value). Pure.
ArrangedLibrary arrangeLibrary(const GameSearchIndex& index, LibraryArrangement arrangement,
                               std::optional<core::model::Console> console, const std::string& query);

}  // namespace orv::feature::library
