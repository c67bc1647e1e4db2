#include "feature/library/TrackRows.hpp"

#include <algorithm>
#include <unordered_map>

#include "core/catalog/SearchQuery.hpp"
#include "core/catalog/SearchText.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::feature::library {

using core::catalog::SearchText;
using core::model::TrackListing;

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
    std::stable_sort(tracks.begin(), tracks.end(), [](const IndexedTrack* a, const IndexedTrack* b) {
        return platform::text::compareUtf16(a->gameKey, b->gameKey) < 0;
    });
    if (arrangement == TrackArrangement::GAME)
        return tracks;
    // stable_partition keeps the game order on both sides.
    const auto untitled = std::stable_partition(tracks.begin(), tracks.end(),
                                                [](const IndexedTrack* t) { return t->titleKey.has_value(); });
    std::stable_sort(tracks.begin(), untitled, [](const IndexedTrack* a, const IndexedTrack* b) {
        return platform::text::compareUtf16(*a->titleKey, *b->titleKey) < 0;
    });
    return tracks;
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
