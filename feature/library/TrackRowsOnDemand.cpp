#include "feature/library/TrackRowsOnDemand.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include "feature/library/GameDetailModel.hpp"

namespace orv::feature::library {

using core::model::TrackListing;

namespace {

// The three marks of one row.
struct RowMarks {
    bool current = false;
    bool favorite = false;
    bool playlist = false;
    bool operator==(const RowMarks&) const = default;
};

RowMarks marksOf(const TrackMarks& marks, const std::string& id) {
    return RowMarks{marks.current && *marks.current == id, marks.favorites.contains(id), marks.playlist.contains(id)};
}

RowMarks marksOf(const TrackRowItem& row) {
    return RowMarks{row.isCurrent, row.isFavorite, row.inPlaylist};
}

// The ids whose marks differ between `a` and `b`.
std::vector<std::string_view> changedIds(const TrackMarks& a, const TrackMarks& b) {
    std::vector<std::string_view> changed;
    if (a.current != b.current) {
        if (a.current)
            changed.push_back(*a.current);
        if (b.current)
            changed.push_back(*b.current);
    }
    auto differences = [&](const std::set<std::string>& before, const std::set<std::string>& after) {
        std::set_symmetric_difference(before.begin(), before.end(), after.begin(), after.end(),
                                      std::back_inserter(changed));
    };
    differences(a.favorites, b.favorites);
    differences(a.playlist, b.playlist);
    return changed;
}

class OnDemand final : public RowList<TrackRowItem>::Source {
  public:
    OnDemand(std::shared_ptr<TrackRowStore> store, std::shared_ptr<const std::vector<const IndexedTrack*>> tracks,
             std::shared_ptr<const TrackMarks> marks)
        : store_(std::move(store)), tracks_(std::move(tracks)), marks_(std::move(marks)), rows_(tracks_->size()) {}

    std::size_t size() const override { return tracks_->size(); }

    const TrackRowItem& at(std::size_t i) const override {
        std::lock_guard lock(mutex_);
        std::shared_ptr<const TrackRowItem>& row = rows_[i];
        if (!row)
            row = store_->rowOf(*(*tracks_)[i], *marks_);
        return *row;
    }

    std::string_view idAt(std::size_t i) const override { return (*tracks_)[i]->listing->track.id; }

    std::optional<bool> sameRows(const RowList<TrackRowItem>::Source& other) const override {
        const auto* that = dynamic_cast<const OnDemand*>(&other);
        if (!that)
            return std::nullopt;
        const bool sameMarks = marks_ == that->marks_ || *marks_ == *that->marks_;
        if (tracks_ == that->tracks_ && sameMarks)
            return true;
        // Rows whose ids are not among these carry the same marks in both lists.
        const std::vector<std::string_view> changed =
            sameMarks ? std::vector<std::string_view>() : changedIds(*marks_, *that->marks_);
        if (tracks_ == that->tracks_ && store_ == that->store_) {
            // The same tracks (a new current track, a toggle): only the rows of the changed ids can differ.
            for (std::string_view id : changed) {
                for (const std::size_t position : store_->positionsOf(id)) {
                    if (holds(position) && marksOf(*marks_, std::string(id)) != marksOf(*that->marks_, std::string(id)))
                        return false;
                }
            }
            return true;
        }
        const std::unordered_set<std::string_view> changedSet(changed.begin(), changed.end());
        for (std::size_t i = 0; i < tracks_->size(); ++i) {
            const IndexedTrack* mine = (*tracks_)[i];
            const IndexedTrack* theirs = (*that->tracks_)[i];
            if (mine != theirs && mine->listing != theirs->listing && !sameRowFace(*mine->listing, *theirs->listing))
                return false;
            const std::string& id = mine->listing->track.id;
            if (!changedSet.empty() && changedSet.contains(id) && marksOf(*marks_, id) != marksOf(*that->marks_, id))
                return false;
        }
        return true;
    }

  private:
    // Whether the track at `position` in the index is one of the list's.
    bool holds(std::size_t position) const {
        const TrackIndex& index = *store_->index();
        if (tracks_->size() == index.size())
            return true;
        std::lock_guard lock(mutex_);
        if (held_.empty()) {
            held_.assign(index.size(), false);
            for (const IndexedTrack* track : *tracks_)
                held_[static_cast<std::size_t>(track - index.tracks().data())] = true;
        }
        return held_[position];
    }

    std::shared_ptr<TrackRowStore> store_;
    std::shared_ptr<const std::vector<const IndexedTrack*>> tracks_;
    std::shared_ptr<const TrackMarks> marks_;
    mutable std::mutex mutex_;  // guards rows_ and held_
    // By position in the index, whether the list has the track; made when first asked.
    mutable std::vector<bool> held_;
    // The rows handed out, by place in the list.
    mutable detail::RowSlots<std::shared_ptr<const TrackRowItem>> rows_;
};

}  // namespace

bool sameRowFace(const TrackListing& a, const TrackListing& b) {
    const core::model::Track& x = a.track;
    const core::model::Track& y = b.track;
    if (x.id != y.id || x.title != y.title || x.position != y.position || a.gameTitle != b.gameTitle ||
        x.lengthMs != y.lengthMs || x.fadeMs != y.fadeMs)
        return false;
    return sameArtworkOrEmblem(a.gameArtwork, x.gameId, b.gameArtwork, y.gameId);
}

std::shared_ptr<const TrackRowItem> TrackRowStore::rowOf(const IndexedTrack& track, const TrackMarks& marks) {
    const auto position = static_cast<std::size_t>(&track - index_->tracks().data());
    std::lock_guard lock(mutex_);
    std::shared_ptr<const TrackRowItem>& row = rows_[position];
    if (!row || marksOf(*row) != marksOf(marks, track.listing->track.id))
        row = std::make_shared<const TrackRowItem>(
            toRowItem(*track.listing, marks.current, marks.favorites, marks.playlist));
    return row;
}

std::vector<std::size_t> TrackRowStore::positionsOf(std::string_view id) {
    std::lock_guard lock(mutex_);
    if (positions_.empty()) {
        positions_.reserve(index_->size());
        for (std::size_t p = 0; p < index_->size(); ++p)
            positions_.emplace((*index_)[p].listing->track.id, p);
    }
    std::vector<std::size_t> positions;
    const auto [from, to] = positions_.equal_range(id);
    for (auto at = from; at != to; ++at)
        positions.push_back(at->second);
    return positions;
}

RowList<TrackRowItem> trackRowsOnDemand(std::shared_ptr<TrackRowStore> store,
                                        std::shared_ptr<const std::vector<const IndexedTrack*>> tracks,
                                        std::shared_ptr<const TrackMarks> marks) {
    return RowList<TrackRowItem>(
        std::make_shared<const OnDemand>(std::move(store), std::move(tracks), std::move(marks)));
}

}  // namespace orv::feature::library
