#include "feature/library/LibraryArrangement.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "core/catalog/SearchQuery.hpp"
#include "core/catalog/SearchText.hpp"
#include "feature/library/GameDetailModel.hpp"
#include "feature/library/GameRowsOnDemand.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::feature::library {

using core::catalog::SearchEntry;
using core::model::Game;

namespace {

using Catalog = std::shared_ptr<const std::vector<Game>>;

// The rows of `games` (pointing into `catalog`), made as they are shown.
RowList<GameListItem> rowsOf(const Catalog& catalog, std::vector<const Game*> games) {
    return gameRowsOnDemand(catalog, std::make_shared<const std::vector<const Game*>>(std::move(games)));
}

// Groups the games by key (exact keys, first-appearance order inside), sorts the groups stably by their sort
// key, then appends the games without a key as a section without heading.
template <typename Key, typename KeyOf, typename SortLess, typename HeadingOf>
std::vector<GameSection> grouped(const Catalog& catalog, const std::vector<const Game*>& games, KeyOf keyOf,
                                 SortLess sortLess, HeadingOf headingOf) {
    std::vector<std::pair<Key, std::vector<const Game*>>> groups;
    std::map<Key, std::size_t> indexOf;
    std::vector<const Game*> without;
    for (const Game* game : games) {
        const std::optional<Key> key = keyOf(*game);
        if (!key) {
            without.push_back(game);
            continue;
        }
        auto [at, added] = indexOf.try_emplace(*key, groups.size());
        if (added)
            groups.emplace_back(*key, std::vector<const Game*>{});
        groups[at->second].second.push_back(game);
    }
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const auto& a, const auto& b) { return sortLess(a.first, b.first); });
    std::vector<GameSection> sections;
    sections.reserve(groups.size() + 1);
    for (auto& [key, list] : groups)
        sections.push_back({headingOf(key), rowsOf(catalog, std::move(list))});
    if (!without.empty())
        sections.push_back({std::nullopt, rowsOf(catalog, std::move(without))});
    return sections;
}

std::vector<GameSection> groupedByName(const Catalog& catalog, const std::vector<const Game*>& games,
                                       std::function<std::optional<std::string>(const Game&)> nameOf) {
    // Each distinct name folded once.
    std::unordered_map<std::string, std::string> folded;
    return grouped<std::string>(
        catalog, games, nameOf,
        [&](const std::string& a, const std::string& b) {
            auto fold = [&](const std::string& name) -> const std::string& {
                auto it = folded.find(name);
                if (it == folded.end())
                    it = folded.emplace(name, core::catalog::SearchText::fold(name)).first;
                return it->second;
            };
            return platform::text::compareUtf16(fold(a), fold(b)) < 0;
        },
        [](const std::string& name) { return std::optional<std::string>(name); });
}

}  // namespace

GameListItem toListItem(const Game& game) {
    return GameListItem{.id = game.id,
                        .title = game.title,
                        .system = game.system,
                        .publisher = game.publisher ? std::optional<std::string>(game.publisher->name) : std::nullopt,
                        .releaseYear = game.releaseYear,
                        .trackCount = game.trackCount,
                        .artwork = artworkOrEmblem(game)};
}

std::vector<const Game*> pointersTo(const std::vector<Game>& games) {
    std::vector<const Game*> pointers;
    pointers.reserve(games.size());
    for (const Game& game : games)
        pointers.push_back(&game);
    return pointers;
}

GameSearchIndex toGameSearchIndex(std::shared_ptr<const std::vector<Game>> games,
                                  const std::vector<const Game*>& chosen) {
    GameSearchIndex index{std::move(games), {}};
    index.entries.reserve(chosen.size());
    std::vector<std::string_view> terms;
    for (const Game* game : chosen) {
        terms.assign({game->title});
        for (const std::string& title : game->alternateTitles)
            terms.push_back(title);
        if (game->publisher)
            terms.push_back(game->publisher->name);
        if (game->developer)
            terms.push_back(game->developer->name);
        for (const core::model::Composer& composer : game->composers) {
            terms.push_back(composer.name);
            for (const std::string& name : composer.alternateNames)
                terms.push_back(name);
        }
        index.entries.emplace_back(game, terms);
    }
    return index;
}

GameSearchIndex toGameSearchIndex(std::shared_ptr<const std::vector<Game>> games) {
    const std::vector<const Game*> all = pointersTo(*games);
    return toGameSearchIndex(std::move(games), all);
}

GameSearchIndex toGameSearchIndex(std::vector<Game> games) {
    return toGameSearchIndex(std::make_shared<const std::vector<Game>>(std::move(games)));
}

std::vector<const Game*> sortedByFoldedTitle(std::vector<const Game*> games) {
    std::vector<std::pair<std::string, const Game*>> keys;
    keys.reserve(games.size());
    for (const Game* game : games)
        keys.emplace_back(core::catalog::SearchText::fold(game->title), game);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return platform::text::compareUtf16(a.first, b.first) < 0; });
    for (std::size_t i = 0; i < keys.size(); ++i)
        games[i] = keys[i].second;
    return games;
}

std::vector<Game> sortedByFoldedTitle(std::vector<Game> games) {
    std::vector<Game> sorted;
    sorted.reserve(games.size());
    for (const Game* game : sortedByFoldedTitle(pointersTo(games)))
        sorted.push_back(std::move(games[static_cast<std::size_t>(game - games.data())]));
    return sorted;
}

ArrangedLibrary arrangeLibrary(const GameSearchIndex& index, LibraryArrangement arrangement,
                               std::optional<core::model::Console> console, const std::string& query) {
    using Entry = SearchEntry<const Game*>;
    const std::vector<Entry>& entries = index.entries;
    auto consoleOfEntry = [](const Entry& e) { return core::model::console(e.item->system); };
    const auto [consoles, inForce] = consolesOf(entries, console, consoleOfEntry);
    // Unfiltered, the index is matched in place.
    std::vector<Entry> filtered;
    if (inForce) {
        for (const Entry& entry : entries) {
            if (consoleOfEntry(entry) == *inForce)
                filtered.push_back(entry);
        }
    }
    std::vector<const Game*> matched =
        core::catalog::matching(inForce ? filtered : entries, query, arrangement == LibraryArrangement::TITLE);

    std::vector<GameSection> sections;
    switch (arrangement) {
        case LibraryArrangement::TITLE:
            if (!matched.empty())
                sections.push_back({std::nullopt, rowsOf(index.games, std::move(matched))});
            break;
        case LibraryArrangement::YEAR:
            sections = grouped<std::int32_t>(
                index.games, matched, [](const Game& g) { return g.releaseYear; }, std::less<std::int32_t>(),
                [](std::int32_t year) { return std::optional<std::string>(std::to_string(year)); });
            break;
        case LibraryArrangement::PUBLISHER:
            sections = groupedByName(index.games, matched, [](const Game& g) {
                return g.publisher ? std::optional<std::string>(g.publisher->name) : std::nullopt;
            });
            break;
        case LibraryArrangement::DEVELOPER:
            sections = groupedByName(index.games, matched, [](const Game& g) {
                return g.developer ? std::optional<std::string>(g.developer->name) : std::nullopt;
            });
            break;
    }
    return ArrangedLibrary{.arrangement = arrangement,
                           .sections = std::move(sections),
                           .consoles = consoles,
                           .console = inForce,
                           .query = query,
                           .hasGames = !entries.empty()};
}

}  // namespace orv::feature::library
