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

// Each item's rank, and the number of ranks.
struct KeyRanks {
    std::vector<std::uint32_t> ranks;
    std::size_t count = 0;
};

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
    auto keysOf = [this](const std::string& title) -> Keys* {
        auto at = keys_.find(title);
        if (at == keys_.end())
            at = keys_.emplace(title, Keys{SearchText::key(title), 0}).first;
        return &at->second;
    };
    // Each track's game keys and title keys (none for an untitled track), ranked once all are known.
    std::vector<std::pair<const Keys*, const Keys*>> keysOfTracks;
    keysOfTracks.reserve(listings_->size());
    // The tracks of a game come together, so most take the keys of the game before without a look-up.
    const std::string* previousGame = nullptr;
    const Keys* gameKeys = nullptr;
    for (const TrackListing& listing : *listings_) {
        if (!previousGame || *previousGame != listing.gameTitle) {
            gameKeys = keysOf(listing.gameTitle);
            previousGame = &listing.gameTitle;
        }
        IndexedTrack& indexed = tracks_.emplace_back();
        indexed.listing = &listing;
        indexed.gameKey = orderKeyOf(gameKeys->text);
        indexed.gameText = gameKeys->text;
        const core::model::Track& track = listing.track;
        std::string_view titleText;
        const Keys* titleKeys = nullptr;
        if (track.title) {
            titleKeys = keysOf(*track.title);
            titleText = titleKeys->text;
            indexed.titleKey = orderKeyOf(titleText);
        }
        keysOfTracks.emplace_back(gameKeys, titleKeys);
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
    // The distinct order keys sorted once (only they are compared as texts), equal ones sharing a rank.
    std::vector<Place> sorted;
    sorted.reserve(keys_.size());
    for (const auto& [title, keys] : keys_) {
        const std::string_view key = orderKeyOf(keys.text);
        sorted.push_back(Place{prefixOf(key), key, 0});
    }
    std::vector<Keys*> byPlace;
    byPlace.reserve(keys_.size());
    for (auto& [title, keys] : keys_) {
        sorted[byPlace.size()].item = byPlace.size();
        byPlace.push_back(&keys);
    }
    std::sort(sorted.begin(), sorted.end(), before);
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && sorted[i].key != sorted[i - 1].key)
            ++rank;
        byPlace[sorted[i].item]->rank = rank;
    }
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        tracks_[t].gameRank = keysOfTracks[t].first->rank;
        if (keysOfTracks[t].second)
            tracks_[t].titleRank = keysOfTracks[t].second->rank;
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
    // Counting sorts by the ranks of the keys: the stable sort by game key, then (for TITLE) the titled ones' stable
    // sort by title key over that order.
    auto ranked = [](const std::vector<const IndexedTrack*>& items, std::uint32_t IndexedTrack::*rank) {
        KeyRanks ranks;
        ranks.ranks.reserve(items.size());
        for (const IndexedTrack* track : items) {
            ranks.ranks.push_back(track->*rank);
            ranks.count = std::max<std::size_t>(ranks.count, track->*rank + std::size_t{1});
        }
        return ranks;
    };
    std::vector<const IndexedTrack*> arranged;
    arranged.reserve(tracks.size());
    for (const std::uint32_t i : inRankOrder(ranked(tracks, &IndexedTrack::gameRank)))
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
    for (const std::uint32_t i : inRankOrder(ranked(titled, &IndexedTrack::titleRank)))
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
