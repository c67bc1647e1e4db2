#pragma once

#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "feature/library/LibraryArrangement.hpp"

namespace orv::feature::library {

// The games library (or one console's games): the sections with their marks, the consoles the filter offers,
// the filter in force and the query as typed. `isLoading` is set at first and afterwards only while the catalog
// is being built and has no game yet. `cannotRead`: the catalog cannot be read now (it is tried again by itself).
struct LibraryState {
    bool isLoading = true;
    bool cannotRead = false;
    LibraryArrangement arrangement = LibraryArrangement::TITLE;
    std::vector<GameSection> sections;
    std::vector<core::model::Console> consoles;
    std::optional<core::model::Console> console;
    std::string query;

    bool operator==(const LibraryState&) const = default;
};

struct LibraryIntent {
    struct OpenGame {
        std::string gameId;
        bool operator==(const OpenGame&) const = default;
    };
    struct Arrange {
        LibraryArrangement arrangement = LibraryArrangement::TITLE;
        bool operator==(const Arrange&) const = default;
    };
    // None: all consoles.
    struct FilterByConsole {
        std::optional<core::model::Console> console;
        bool operator==(const FilterByConsole&) const = default;
    };
    struct ToggleFavorite {
        std::string gameId;
        bool operator==(const ToggleFavorite&) const = default;
    };
    struct TogglePlaylist {
        std::string gameId;
        bool operator==(const TogglePlaylist&) const = default;
    };
    struct QueryChanged {
        std::string query;
        bool operator==(const QueryChanged&) const = default;
    };
    using Value = std::variant<OpenGame, Arrange, FilterByConsole, ToggleFavorite, TogglePlaylist, QueryChanged>;

    template <typename T>
    requires std::is_constructible_v<Value, T> LibraryIntent(T intent) : value(std::move(intent)) {}

    Value value;
    bool operator==(const LibraryIntent&) const = default;
};

struct LibraryEffect {
    struct NavigateToGame {
        std::string gameId;
        bool operator==(const NavigateToGame&) const = default;
    };
    using Value = std::variant<NavigateToGame>;

    template <typename T>
    requires std::is_constructible_v<Value, T> LibraryEffect(T effect) : value(std::move(effect)) {}

    Value value;
    bool operator==(const LibraryEffect&) const = default;
};

// The state for an arrangement and the marks: rows of favourite games and of games wholly in the playlist get
// their flags (rows made on demand get them as they are made); sections without such rows stay equal to the
// arrangement's, and without marks the arrangement's lists are kept as they are. Pure.
LibraryState libraryStateOf(const ArrangedLibrary& arranged, const std::set<std::string>& favoriteGameIds,
                            bool isBuilding, const std::set<std::string>& gamesInPlaylist);

}  // namespace orv::feature::library
