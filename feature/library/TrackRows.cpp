#include "feature/library/TrackRows.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/catalog/SearchQuery.hpp"
#include "core/catalog/SearchText.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::feature::library {

using core::catalog::SearchText;
using core::model::TrackListing;

namespace {

// The first eight bytes of a folded key as a number that orders as the keys do in UTF-16 (zeros past the end: a
// folded key holds no NUL). UTF-8's bytes rank as code points do, which is UTF-16's order except that UTF-16
// puts U+E000..U+FFFF (lead bytes EE, EF) after the code points past U+FFFF (F0..F4, written as surrogates): the
// two lead bytes are moved above F4, where no UTF-8 byte is. Where two keys first differ, both bytes lead a code
// point or both trail the same lead byte, so the bytes decide as the code points do.
std::uint64_t prefixOf(std::string_view key) {
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        auto byte = static_cast<std::uint8_t>(i < key.size() ? key[i] : 0);
        if (byte == 0xEE || byte == 0xEF)
            byte = static_cast<std::uint8_t>(byte + 7);
        prefix = prefix << 8 | byte;
    }
    return prefix;
}

// A distinct key with its prefix, and where it was found.
struct Place {
    std::uint64_t prefix = 0;
    std::string_view key;
    std::size_t item = 0;
};

bool before(const Place& a, const Place& b) {
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    return platform::text::compareUtf16(a.key, b.key) < 0;
}

// Each item's key ranked among the distinct keys in UTF-16 order (equal keys share a rank), and the number of
// ranks: only the distinct keys are compared as texts. Items of one game mostly come together, so a key equal to
// the one before takes its rank without a look-up.
struct KeyRanks {
    std::vector<std::uint32_t> ranks;
    std::size_t count = 0;
};

template <typename KeyOf>
KeyRanks keyRanks(std::size_t items, KeyOf keyOf) {
    std::unordered_map<std::string_view, std::uint32_t> distinct;
    std::vector<std::string_view> keys;
    std::vector<std::uint32_t> ranks(items);
    std::string_view previous;
    std::uint32_t previousId = 0;
    for (std::size_t i = 0; i < items; ++i) {
        const std::string_view key = keyOf(i);
        if (i == 0 || key != previous) {
            const auto [at, added] = distinct.emplace(key, static_cast<std::uint32_t>(keys.size()));
            if (added)
                keys.push_back(key);
            previous = key;
            previousId = at->second;
        }
        ranks[i] = previousId;
    }
    std::vector<Place> sorted;
    sorted.reserve(keys.size());
    for (std::size_t id = 0; id < keys.size(); ++id)
        sorted.push_back(Place{prefixOf(keys[id]), keys[id], id});
    std::sort(sorted.begin(), sorted.end(), before);
    std::vector<std::uint32_t> rankOfId(keys.size());
    for (std::size_t r = 0; r < sorted.size(); ++r)
        rankOfId[sorted[r].item] = static_cast<std::uint32_t>(r);
    for (std::uint32_t& rank : ranks)
        rank = rankOfId[rank];
    return KeyRanks{std::move(ranks), keys.size()};
}

// The items in the order of their ranks, equal ranks in item order: counted into each rank's place, so no item is
// compared.
std::vector<std::uint32_t> inRankOrder(const KeyRanks& ranked) {
    std::vector<std::uint32_t> next(ranked.count + 1, 0);
    for (const std::uint32_t rank : ranked.ranks)
        ++next[rank + 1];
    for (std::size_t r = 1; r < next.size(); ++r)
        next[r] += next[r - 1];
    std::vector<std::uint32_t> order(ranked.ranks.size());
    for (std::size_t i = 0; i < ranked.ranks.size(); ++i)
        order[next[ranked.ranks[i]]++] = static_cast<std::uint32_t>(i);
    return order;
}

}  // namespace

std::string_view orderKeyOf(std::string_view searchKey) {
    return searchKey.substr(0, searchKey.find('\n'));
}

TrackIndex::TrackIndex(SharedListings listings) : listings_(std::move(listings)) {
    tracks_.reserve(listings_->size());
    keys_.reserve(1024);
    auto keyOf = [this](const std::string& title) -> std::string_view {
        auto at = keys_.find(title);
        if (at == keys_.end())
            at = keys_.emplace(title, SearchText::key(title)).first;
        return at->second;
    };
    // The tracks of a game come together, so most take the keys of the game before without a look-up.
    const std::string* previousGame = nullptr;
    std::string_view gameText;
    for (const TrackListing& listing : *listings_) {
        if (!previousGame || *previousGame != listing.gameTitle) {
            gameText = keyOf(listing.gameTitle);
            previousGame = &listing.gameTitle;
        }
        IndexedTrack& indexed = tracks_.emplace_back();
        indexed.listing = &listing;
        indexed.gameKey = orderKeyOf(gameText);
        indexed.gameText = gameText;
        const core::model::Track& track = listing.track;
        std::string_view titleText;
        if (track.title) {
            titleText = keyOf(*track.title);
            indexed.titleKey = orderKeyOf(titleText);
        }
        if (!track.alternateTitles.empty()) {
            std::string text(titleText);
            for (const std::string& alternate : track.alternateTitles) {
                std::string key = SearchText::key(alternate);
                if (key.empty())
                    continue;
                if (!text.empty())
                    text += '\n';
                text += key;
            }
            titleText = texts_.emplace_back(std::move(text));
        }
        if (!titleText.empty())
            indexed.titleText = titleText;
    }
}

std::vector<const IndexedTrack*> TrackIndex::pointers() const {
    std::vector<const IndexedTrack*> all;
    all.reserve(tracks_.size());
    for (const IndexedTrack& track : tracks_)
        all.push_back(&track);
    return all;
}

std::shared_ptr<const TrackIndex> indexTracks(SharedListings listings) {
    return std::make_shared<const TrackIndex>(std::move(listings));
}

std::vector<const IndexedTrack*> arrangeIndexedTracks(std::vector<const IndexedTrack*> tracks,
                                                      TrackArrangement arrangement) {
    // The stable sort by game key, then (for TITLE) the titled ones' stable sort by title key over that order.
    std::vector<const IndexedTrack*> arranged;
    arranged.reserve(tracks.size());
    for (const std::uint32_t i :
         inRankOrder(keyRanks(tracks.size(), [&](std::size_t i) -> std::string_view { return tracks[i]->gameKey; })))
        arranged.push_back(tracks[i]);
    if (arrangement == TrackArrangement::GAME)
        return arranged;
    std::vector<const IndexedTrack*> titled;
    titled.reserve(arranged.size());
    std::vector<const IndexedTrack*> untitled;
    for (const IndexedTrack* track : arranged)
        (track->titleKey ? titled : untitled).push_back(track);
    std::vector<const IndexedTrack*> result;
    result.reserve(arranged.size());
    for (const std::uint32_t i :
         inRankOrder(keyRanks(titled.size(), [&](std::size_t i) -> std::string_view { return *titled[i]->titleKey; })))
        result.push_back(titled[i]);
    result.insert(result.end(), untitled.begin(), untitled.end());
    return result;
}

PackedTracks packTracks(std::vector<const IndexedTrack*> tracks) {
    PackedTracks packed;
    std::size_t size = 0;
    for (const IndexedTrack* track : tracks)
        size += (track->titleText ? track->titleText->size() : 0) + track->gameText.size();
    packed.texts.reserve(size);
    packed.ends.reserve(tracks.size());
    for (const IndexedTrack* track : tracks) {
        if (track->titleText)
            packed.texts += *track->titleText;
        const auto titleEnd = static_cast<std::uint32_t>(packed.texts.size());
        packed.texts += track->gameText;
        packed.ends.emplace_back(titleEnd, static_cast<std::uint32_t>(packed.texts.size()));
    }
    packed.tracks = std::move(tracks);
    return packed;
}

std::vector<const IndexedTrack*> matching(const std::vector<const IndexedTrack*>& tracks, std::string_view query,
                                          bool ranked) {
    if (core::catalog::SearchText::fold(query).empty())
        return tracks;
    return matching(packTracks(tracks), query, ranked);
}

std::vector<const IndexedTrack*> matching(const PackedTracks& tracks, std::string_view query, bool ranked) {
    const core::catalog::SearchQuery q(query);
    if (q.folded().empty())
        return tracks.tracks;
    auto startsAWord = [&](std::string_view text) {
        return q.starts(text) || text.find(q.wordStart()) != std::string_view::npos;
    };
    // Three buckets filled in incoming order: the stable sort by rank without comparing. Unranked, all go in one.
    std::array<std::vector<const IndexedTrack*>, 3> byRank;
    const std::string_view texts = tracks.texts;
    std::uint32_t start = 0;
    for (std::size_t i = 0; i < tracks.tracks.size(); ++i) {
        const auto [titleEnd, gameEnd] = tracks.ends[i];
        const std::string_view title = texts.substr(start, titleEnd - start);
        const std::string_view game = texts.substr(titleEnd, gameEnd - titleEnd);
        start = gameEnd;
        // An empty title text is none: a title text is never "".
        const auto titleText = title.empty() ? std::nullopt : std::optional<std::string_view>(title);
        if (!q.matches(titleText, game))
            continue;
        int rank = 2;
        if (!ranked)
            rank = 0;
        else if (titleText && q.starts(title))
            rank = 0;
        else if ((titleText && startsAWord(title)) || startsAWord(game))
            rank = 1;
        byRank[static_cast<std::size_t>(rank)].push_back(tracks.tracks[i]);
    }
    std::vector<const IndexedTrack*> kept = std::move(byRank[0]);
    kept.insert(kept.end(), byRank[1].begin(), byRank[1].end());
    kept.insert(kept.end(), byRank[2].begin(), byRank[2].end());
    return kept;
}

TrackRowItem toRowItem(const TrackListing& listing, const std::optional<std::string>& currentTrackId,
                       const std::set<std::string>& favoriteIds, const std::set<std::string>& playlistIds) {
    TrackRowItem row = playback::api::trackRowOf(listing);
    row.isCurrent = currentTrackId && *currentTrackId == row.id;
    row.isFavorite = !favoriteIds.empty() && favoriteIds.contains(row.id);
    row.inPlaylist = !playlistIds.empty() && playlistIds.contains(row.id);
    return row;
}

std::optional<std::vector<playback::api::PlaybackItem>> toPlaybackQueueFrom(const RowList<TrackRowItem>& rows,
                                                                            const std::string& trackId) {
    const std::optional<std::size_t> found = rows.find(trackId);
    if (!found)
        return std::nullopt;
    const std::size_t tapped = *found;
    const std::size_t end = std::min(rows.size(), tapped + MAX_QUEUE_FROM_ROW);
    std::vector<playback::api::PlaybackItem> queue;
    queue.reserve(end - tapped);
    for (std::size_t i = tapped; i < end; ++i)
        queue.push_back(playback::api::playbackItemOf(rows[i]));
    return queue;
}

}  // namespace orv::feature::library
