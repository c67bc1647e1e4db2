#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "feature/library/RowList.hpp"
#include "feature/library/TrackRows.hpp"
#include "feature/library/detail/RowSlots.hpp"

namespace orv::feature::library {

// The marks the rows of a track list carry: the player's current track, the favourites and the playlist.
struct TrackMarks {
    std::optional<std::string> current;
    std::set<std::string> favorites;
    std::set<std::string> playlist;

    bool operator==(const TrackMarks&) const = default;
};

// Whether trackRowOf makes the same row of both listings (the same face: id, title, position, game title, length,
// fade and artwork), told without making the rows.
bool sameRowFace(const core::model::TrackListing& a, const core::model::TrackListing& b);

// The rows of one index, each made at most once per position and marks and shared by every list over the index
// that shows it with the same marks: a new current track so makes the two rows it changes, when they are shown.
// Any thread.
class TrackRowStore {
  public:
    explicit TrackRowStore(std::shared_ptr<const TrackIndex> index) : index_(std::move(index)), rows_(index_->size()) {}
    const std::shared_ptr<const TrackIndex>& index() const { return index_; }
    // The row of `track` (one of the index's) with the marks of `marks`.
    std::shared_ptr<const TrackRowItem> rowOf(const IndexedTrack& track, const TrackMarks& marks);
    // The positions in the index of the tracks whose id is `id` (found through a table made at the first call).
    std::vector<std::size_t> positionsOf(std::string_view id);

  private:
    std::shared_ptr<const TrackIndex> index_;
    std::mutex mutex_;  // guards rows_ and positions_
    std::unordered_multimap<std::string_view, std::size_t> positions_;
    // By position in the index.
    detail::RowSlots<std::shared_ptr<const TrackRowItem>> rows_;
};

// The rows of `tracks` (pointing into the store's index, each track at most once) with `marks`, each made when first
// asked for. Two such lists compare by what their rows are made of: the listings' faces, and the marks where they
// differ (over the same tracks, only the rows of the ids whose marks differ are looked at).
RowList<TrackRowItem> trackRowsOnDemand(std::shared_ptr<TrackRowStore> store,
                                        std::shared_ptr<const std::vector<const IndexedTrack*>> tracks,
                                        std::shared_ptr<const TrackMarks> marks);

}  // namespace orv::feature::library
