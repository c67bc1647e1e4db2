#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/catalogdata/CatalogRepository.hpp"
#include "core/model/Console.hpp"
#include "core/model/TrackListing.hpp"
#include "feature/library/RowList.hpp"
#include "playback/api/PlaybackItem.hpp"
#include "playback/api/TrackRow.hpp"

namespace orv::feature::library {

// How the list of all tracks orders them. Frozen order: the arrangement control lists them so.
enum class TrackArrangement { TITLE, GAME };
inline constexpr std::array<TrackArrangement, 2> TRACK_ARRANGEMENTS{TrackArrangement::TITLE, TrackArrangement::GAME};

// One row of a track list (all tracks, the search results) with its three marks.
using TrackRowItem = playback::api::TrackRow;

// A catalog track with its order keys and search texts, folded once per catalog delivery so that arranging,
// filtering and searching never fold again. Order keys (the folded text) serve sorting only; search texts (the
// whole index key, possibly with a second line of joined initials, and the alternate titles on further lines)
// serve matching and ranking only. A view into its TrackIndex: the listing and the texts are the index's.
struct IndexedTrack {
    const core::model::TrackListing* listing = nullptr;
    // None for an untitled track; "" for a title without letters or digits.
    std::optional<std::string_view> titleKey;
    // None when neither the title nor an alternate title has anything to search.
    std::optional<std::string_view> titleText;
    std::string_view gameKey;
    std::string_view gameText;
    // The ranks of the game key and the title key (0 for none) among the distinct order keys of the index, in UTF-16
    // order, equal keys sharing a rank: what arranging sorts by.
    std::uint32_t gameRank = 0;
    std::uint32_t titleRank = 0;
};

// The listings of one delivery, shared by whoever points into them.
using SharedListings = std::shared_ptr<const std::vector<core::model::TrackListing>>;

// One indexed track per listing, in order. The listings are kept, not copied; each distinct title (a game's, or one
// that many tracks share) is folded once and its key kept once, the tracks pointing into it. Immutable; any thread.
class TrackIndex {
  public:
    explicit TrackIndex(SharedListings listings);
    TrackIndex(const TrackIndex&) = delete;
    TrackIndex& operator=(const TrackIndex&) = delete;

    const std::vector<IndexedTrack>& tracks() const { return tracks_; }
    std::size_t size() const { return tracks_.size(); }
    const IndexedTrack& operator[](std::size_t i) const { return tracks_[i]; }
    // Each track once, in index order.
    std::vector<const IndexedTrack*> pointers() const;
    // The listings the index points into.
    const SharedListings& listings() const { return listings_; }

  private:
    // A distinct title's whole search key (the order key is its first line) and its order key's rank.
    struct Keys {
        std::string text;
        std::uint32_t rank = 0;
    };

    SharedListings listings_;
    std::unordered_map<std::string_view, Keys> keys_;
    // The search texts of the titled tracks with alternate titles.
    std::deque<std::string> texts_;
    std::vector<IndexedTrack> tracks_;
};

std::shared_ptr<const TrackIndex> indexTracks(SharedListings listings);

// The order key of a search key (SearchText::key): its first line.
std::string_view orderKeyOf(std::string_view searchKey);

// The same tracks (of one index), stably sorted by game key (UTF-16 order); under TITLE then the titled ones stably
// by title key, followed by the untitled ones in game order. The tracks are not copied: the pointers must outlive
// the result.
std::vector<const IndexedTrack*> arrangeIndexedTracks(std::vector<const IndexedTrack*> tracks,
                                                      TrackArrangement arrangement);

// The arranged tracks with their search texts copied one after another in that order, so that a search reads
// memory in sequence however the arrangement shuffled the index. Made with the arrangement, not per keystroke.
struct PackedTracks {
    std::vector<const IndexedTrack*> tracks;
    // Each track's title text (empty for none) then its game text.
    std::string texts;
    // Per track, where its title text and its game text end in `texts`; each starts where the one before ended.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends;
};
PackedTracks packTracks(std::vector<const IndexedTrack*> tracks);

// The tracks whose title texts or game text hold every word of the query; all of them, unranked, for a query
// without letters or digits. Ranked: 0 when the title text starts with the query (or one of its lines does),
// 1 when either text starts with it or has a word starting with it, else 2; stable, so a rank keeps the
// incoming order.
std::vector<const IndexedTrack*> matching(const std::vector<const IndexedTrack*>& tracks, std::string_view query,
                                          bool ranked);
// The same over packed tracks.
std::vector<const IndexedTrack*> matching(const PackedTracks& tracks, std::string_view query, bool ranked);

// The listing as a row; `currentTrackId` none marks no row.
TrackRowItem toRowItem(const core::model::TrackListing& listing, const std::optional<std::string>& currentTrackId,
                       const std::set<std::string>& favoriteIds, const std::set<std::string>& playlistIds);

// At most this many rows become a queue.
inline constexpr std::size_t MAX_QUEUE_FROM_ROW = 100;

// The queue that a tap on the row of `trackId` plays: that row (the first with the id) and the rows after it,
// at most MAX_QUEUE_FROM_ROW; none when no row has the id. An untitled row's item has the title "".
std::optional<std::vector<playback::api::PlaybackItem>> toPlaybackQueueFrom(const RowList<TrackRowItem>& rows,
                                                                            const std::string& trackId);

}  // namespace orv::feature::library
