#include "feature/library/SearchModel.hpp"

#include "core/catalog/SearchQuery.hpp"

namespace orv::feature::library {

using core::model::TrackListing;

std::shared_ptr<const TrackSearchIndex> toTrackSearchIndex(std::vector<TrackListing> listings) {
    auto index = std::make_shared<TrackSearchIndex>();
    auto kept = std::make_shared<std::vector<TrackListing>>(std::move(listings));
    index->entries.reserve(kept->size());
    std::vector<std::string_view> terms;
    for (const TrackListing& listing : *kept) {
        if (!listing.track.title)
            continue;
        terms.clear();
        terms.push_back(*listing.track.title);
        for (const std::string& title : listing.track.alternateTitles)
            terms.push_back(title);
        index->entries.emplace_back(&listing, terms);
    }
    index->listings = std::move(kept);
    return index;
}

RowList<TrackRowItem> SearchRows::rowsOf(const TrackSearchIndex& index, const std::vector<const TrackListing*>& hits,
                                         const std::optional<std::string>& currentTrackId) {
    static const std::set<std::string> none;
    if (listings_ != index.listings) {
        // Every searchable row made with the index, so that no keystroke makes thousands.
        listings_ = index.listings;
        rows_.assign(listings_->size(), nullptr);
        for (const auto& entry : index.entries)
            rows_[static_cast<std::size_t>(entry.item - listings_->data())] =
                std::make_shared<const TrackRowItem>(toRowItem(*entry.item, currentTrackId, none, none));
    } else if (current_ != currentTrackId) {
        // The rows of the old and the new current track are made again.
        for (std::size_t p = 0; p < listings_->size(); ++p) {
            const std::string& id = (*listings_)[p].track.id;
            if ((current_ && *current_ == id) || (currentTrackId && *currentTrackId == id))
                rows_[p].reset();
        }
    }
    current_ = currentTrackId;
    std::vector<std::shared_ptr<const TrackRowItem>> shown;
    shown.reserve(hits.size());
    for (const TrackListing* listing : hits) {
        std::shared_ptr<const TrackRowItem>& row = rows_[static_cast<std::size_t>(listing - listings_->data())];
        if (!row)
            row = std::make_shared<const TrackRowItem>(toRowItem(*listing, currentTrackId, none, none));
        shown.push_back(row);
    }
    return RowList<TrackRowItem>(std::move(shown));
}

SearchState reduceSearch(const std::string& query, const GameSearchIndex& games, const TrackSearchIndex& tracks,
                         const std::optional<std::string>& currentTrackId) {
    SearchRows rows;
    return reduceSearch(query, games, tracks, currentTrackId, rows);
}

SearchState reduceSearch(const std::string& query, const GameSearchIndex& games, const TrackSearchIndex& tracks,
                         const std::optional<std::string>& currentTrackId, SearchRows& rows) {
    SearchState state{.query = query, .isLoading = false, .games = {}, .tracks = {}};
    const std::vector<const core::model::Game*> gameHits = core::catalog::search(games.entries, query);
    state.games.reserve(gameHits.size());
    for (const core::model::Game* game : gameHits)
        state.games.push_back(toListItem(*game));
    state.tracks = rows.rowsOf(tracks, core::catalog::search(tracks.entries, query), currentTrackId);
    return state;
}

}  // namespace orv::feature::library
