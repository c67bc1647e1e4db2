#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/catalog/SearchEntry.hpp"
#include "core/model/Game.hpp"
#include "core/model/TrackListing.hpp"
#include "feature/library/LibraryArrangement.hpp"
#include "feature/library/TrackRows.hpp"

namespace orv::feature::library {

// The search screen: the results of `query` (exactly as typed), best first. `isLoading` holds only until the
// first results exist.
struct SearchState {
    std::string query;
    bool isLoading = true;
    std::vector<GameListItem> games;
    RowList<TrackRowItem> tracks;

    bool operator==(const SearchState&) const = default;
};

struct SearchIntent {
    struct QueryChanged {
        std::string query;
        bool operator==(const QueryChanged&) const = default;
    };
    struct OpenGame {
        std::string gameId;
        bool operator==(const OpenGame&) const = default;
    };
    struct PlayTrack {
        std::string trackId;
        bool operator==(const PlayTrack&) const = default;
    };
    struct Back {
        bool operator==(const Back&) const = default;
    };
    using Value = std::variant<QueryChanged, OpenGame, PlayTrack, Back>;

    template <typename T>
    requires std::is_constructible_v<Value, T> SearchIntent(T intent) : value(std::move(intent)) {}

    Value value;
    bool operator==(const SearchIntent&) const = default;
};

struct SearchEffect {
    struct NavigateToGame {
        std::string gameId;
        bool operator==(const NavigateToGame&) const = default;
    };
    struct NavigateBack {
        bool operator==(const NavigateBack&) const = default;
    };
    using Value = std::variant<NavigateToGame, NavigateBack>;

    template <typename T>
    requires std::is_constructible_v<Value, T> SearchEffect(T effect) : value(std::move(effect)) {}

    Value value;
    bool operator==(const SearchEffect&) const = default;
};

// The searchable tracks with the keys of their own titles (the title first, then the alternate titles); a track
// without a title is left out, and nothing of its game is a term. The entries point into `listings`.
struct TrackSearchIndex {
    std::shared_ptr<const std::vector<core::model::TrackListing>> listings;
    std::vector<core::catalog::SearchEntry<const core::model::TrackListing*>> entries;
};

// Folds every title once, in the listings' order.
std::shared_ptr<const TrackSearchIndex> toTrackSearchIndex(std::vector<core::model::TrackListing> listings);

// The track rows of one index, all made with it and shared by every result until the current track moves onto
// or off one of them (which is then made again when found); keeps the index alive. Serial use only (the search view
// model's one combination).
class SearchRows {
  public:
    RowList<TrackRowItem> rowsOf(const TrackSearchIndex& index,
                                 const std::vector<const core::model::TrackListing*>& hits,
                                 const std::optional<std::string>& currentTrackId);

  private:
    std::shared_ptr<const std::vector<core::model::TrackListing>> listings_;
    std::optional<std::string> current_;
    // By position in the listings; null until found.
    std::vector<std::shared_ptr<const TrackRowItem>> rows_;
};

// The ranked hits of both indexes for the query, every hit a row (nothing for a query without letters or
// digits); game rows carry no marks, track rows only the current-track mark. Pure.
SearchState reduceSearch(const std::string& query, const GameSearchIndex& games, const TrackSearchIndex& tracks,
                         const std::optional<std::string>& currentTrackId);
// The same, taking its track rows from `rows`.
SearchState reduceSearch(const std::string& query, const GameSearchIndex& games, const TrackSearchIndex& tracks,
                         const std::optional<std::string>& currentTrackId, SearchRows& rows);

}  // namespace orv::feature::library
