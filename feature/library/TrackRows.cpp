#include "feature/library/TrackRows.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "core/catalog/SearchQuery.hpp"
#include "core/catalog/SearchText.hpp"
#include "feature/library/LibraryArrangement.hpp"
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

// A track's place under a key: the key (and its prefix), then the track's place in the game order, which is
// what a stable sort by the key over the game order keeps.
struct Place {
    std::uint64_t prefix = 0;
    std::string_view key;
    std::uint64_t gameOrder = 0;
    std::size_t item = 0;
};

Place placeOf(std::string_view key, std::uint64_t gameOrder, std::size_t item) {
    return Place{prefixOf(key), key, gameOrder, item};
}

bool before(const Place& a, const Place& b) {
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    if (const int order = platform::text::compareUtf16(a.key, b.key); order != 0)
        return order < 0;
    return a.gameOrder < b.gameOrder;
}

// The rank of each item's game key among the distinct keys in UTF-16 order (equal keys share a rank). Items of
// one game mostly come together, so a key equal to the one before takes its rank without a look-up.
template <typename GameKeyOf>
std::vector<std::uint32_t> gameRanks(std::size_t items, GameKeyOf gameKeyOf) {
    std::unordered_map<std::string_view, std::uint32_t> distinct;
    std::vector<std::string_view> keys;
    std::vector<std::uint32_t> ranks(items);
    std::string_view previous;
    std::uint32_t previousId = 0;
    for (std::size_t i = 0; i < items; ++i) {
        const std::string_view key = gameKeyOf(i);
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
        sorted.push_back(placeOf(keys[id], 0, id));
    std::sort(sorted.begin(), sorted.end(), before);
    std::vector<std::uint32_t> rankOfId(keys.size());
    for (std::size_t r = 0; r < sorted.size(); ++r)
        rankOfId[sorted[r].item] = static_cast<std::uint32_t>(r);
    for (std::uint32_t& rank : ranks)
        rank = rankOfId[rank];
    return ranks;
}

// The place of an item in the game order: its game's rank, then its own place.
std::uint64_t gameOrderOf(std::uint32_t rank, std::size_t item) {
    return static_cast<std::uint64_t>(rank) << 32 | static_cast<std::uint32_t>(item);
}

// The first `count` of `places` (all of them when fewer) in order, sorted.
void sortFirst(std::vector<Place>& places, std::size_t count) {
    const auto end = places.begin() + static_cast<std::ptrdiff_t>(std::min(count, places.size()));
    std::partial_sort(places.begin(), end, places.end(), before);
    places.erase(end, places.end());
}

}  // namespace

std::pair<std::string, std::string> keysOf(std::string_view text) {
    std::string key = SearchText::key(text);
    const std::size_t lineBreak = key.find('\n');
    std::string order = lineBreak == std::string::npos ? key : key.substr(0, lineBreak);
    return {std::move(order), std::move(key)};
}

std::vector<IndexedTrack> indexTracks(const std::vector<TrackListing>& listings) {
    std::vector<IndexedTrack> indexed;
    indexed.reserve(listings.size());
    // Lives for this delivery only: a game's title is folded once however many tracks it has.
    std::unordered_map<std::string, std::pair<std::string, std::string>> gameKeys(8);
    for (const TrackListing& listing : listings) {
        auto game = gameKeys.find(listing.gameTitle);
        if (game == gameKeys.end())
            game = gameKeys.emplace(listing.gameTitle, keysOf(listing.gameTitle)).first;

        const core::model::Track& track = listing.track;
        std::optional<std::pair<std::string, std::string>> title;
        if (track.title)
            title = keysOf(*track.title);
        std::string text = title ? title->second : std::string();
        for (const std::string& alternate : track.alternateTitles) {
            std::string key = SearchText::key(alternate);
            if (key.empty())
                continue;
            if (!text.empty())
                text += '\n';
            text += key;
        }
        indexed.push_back(IndexedTrack{
            .listing = listing,
            .titleKey = title ? std::optional<std::string>(std::move(title->first)) : std::nullopt,
            .titleText = text.empty() ? std::nullopt : std::optional<std::string>(std::move(text)),
            .gameKey = game->second.first,
            .gameText = game->second.second,
        });
    }
    return indexed;
}

std::vector<const IndexedTrack*> arrangeIndexedTracks(std::vector<const IndexedTrack*> tracks,
                                                      TrackArrangement arrangement) {
    // The game order: the stable sort by game key, as game ranks with the place as read.
    const std::vector<std::uint32_t> ranks =
        gameRanks(tracks.size(), [&](std::size_t i) -> std::string_view { return tracks[i]->gameKey; });
    std::vector<std::uint64_t> gameOrder(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i)
        gameOrder[i] = gameOrderOf(ranks[i], i);
    std::sort(gameOrder.begin(), gameOrder.end());
    std::vector<const IndexedTrack*> arranged;
    arranged.reserve(tracks.size());
    for (const std::uint64_t place : gameOrder)
        arranged.push_back(tracks[static_cast<std::uint32_t>(place)]);
    if (arrangement == TrackArrangement::GAME)
        return arranged;
    // The titled ones by title key over the game order, then the untitled ones in game order.
    std::vector<Place> titled;
    titled.reserve(arranged.size());
    std::vector<const IndexedTrack*> untitled;
    for (std::size_t i = 0; i < arranged.size(); ++i) {
        if (arranged[i]->titleKey)
            titled.push_back(placeOf(*arranged[i]->titleKey, i, i));
        else
            untitled.push_back(arranged[i]);
    }
    std::sort(titled.begin(), titled.end(), before);
    std::vector<const IndexedTrack*> result;
    result.reserve(arranged.size());
    for (const Place& place : titled)
        result.push_back(arranged[place.item]);
    result.insert(result.end(), untitled.begin(), untitled.end());
    return result;
}

FirstTracks firstTracks(const std::vector<core::catalogdata::TrackFace>& faces, TrackArrangement arrangement,
                        std::optional<core::model::Console> requested, std::size_t count) {
    using core::catalogdata::TrackFace;
    const auto consoleOf = [](const TrackFace& face) { return core::model::console(face.gameSystem); };
    auto [consoles, console] = consolesOf(faces, requested, consoleOf);
    std::vector<std::size_t> kept;
    kept.reserve(faces.size());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (!console || consoleOf(faces[i]) == *console)
            kept.push_back(i);
    }
    // Each distinct game title folded once, as indexTracks folds it.
    std::unordered_map<std::string_view, std::string> gameKeys;
    std::vector<std::string_view> gameKeyOfKept(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::string& title = faces[kept[k]].gameTitle;
        auto at = gameKeys.find(title);
        if (at == gameKeys.end())
            at = gameKeys.emplace(title, keysOf(title).first).first;
        gameKeyOfKept[k] = at->second;
    }
    const std::vector<std::uint32_t> ranks = gameRanks(kept.size(), [&](std::size_t k) { return gameKeyOfKept[k]; });
    std::vector<Place> titled;
    std::vector<std::string> titleKeys;
    std::vector<Place> untitled;
    if (arrangement == TrackArrangement::TITLE) {
        titleKeys.reserve(kept.size());
        for (std::size_t k = 0; k < kept.size(); ++k) {
            // The order key alone: the first line of the index key is the folded title.
            if (faces[kept[k]].title)
                titleKeys.push_back(SearchText::fold(*faces[kept[k]].title));
        }
    }
    std::size_t nextTitle = 0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::uint64_t gameOrder = gameOrderOf(ranks[k], k);
        if (arrangement == TrackArrangement::TITLE && faces[kept[k]].title)
            titled.push_back(placeOf(titleKeys[nextTitle++], gameOrder, kept[k]));
        else
            untitled.push_back(Place{0, {}, gameOrder, kept[k]});
    }
    sortFirst(titled, count);
    sortFirst(untitled, count - titled.size());
    std::vector<std::size_t> positions;
    positions.reserve(titled.size() + untitled.size());
    for (const std::vector<Place>* places : {&titled, &untitled}) {
        for (const Place& place : *places)
            positions.push_back(place.item);
    }
    return FirstTracks{std::move(consoles), console, std::move(positions)};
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
    std::size_t tapped = 0;
    while (tapped < rows.size() && rows[tapped].id != trackId)
        ++tapped;
    if (tapped == rows.size())
        return std::nullopt;
    const std::size_t end = std::min(rows.size(), tapped + MAX_QUEUE_FROM_ROW);
    std::vector<playback::api::PlaybackItem> queue;
    queue.reserve(end - tapped);
    for (std::size_t i = tapped; i < end; ++i)
        queue.push_back(playback::api::playbackItemOf(rows[i]));
    return queue;
}

}  // namespace orv::feature::library
