#include "feature/favorites/FavoritesContract.hpp"

#include <algorithm>
#include <tuple>

#include "core/catalog/SearchText.hpp"
#include "core/model/TextForm.hpp"
#include "platform/lang/Overloaded.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::feature::favorites {

using core::catalog::SearchText;
using core::model::RecordText;
using platform::text::compareUtf16;

namespace {

// Negative, zero or positive, as compareUtf16.
int comparePositions(std::int32_t left, std::int32_t right) {
    return left < right ? -1 : (left > right ? 1 : 0);
}

// Game title, position, id: the keys every track row ends with. Folded inside each comparison: the lists are
// the user's favourites, small enough not to need a key cache.
int compareTails(const FavoriteTrackItem& left, const FavoriteTrackItem& right) {
    if (int c = compareUtf16(SearchText::fold(left.gameTitle), SearchText::fold(right.gameTitle)); c != 0)
        return c;
    if (int c = comparePositions(left.position, right.position); c != 0)
        return c;
    return compareUtf16(left.id, right.id);
}

}  // namespace

bool GameOrder::operator()(const GameSortPair& left, const GameSortPair& right) const {
    if (int c = compareUtf16(left.first, right.first); c != 0)
        return c < 0;
    return compareUtf16(left.second.id, right.second.id) < 0;
}

std::vector<FavoriteTrackItem> tracksAlphabetically(std::vector<FavoriteTrackItem> tracks) {
    auto untitled = std::stable_partition(tracks.begin(), tracks.end(),
                                          [](const FavoriteTrackItem& track) { return track.title.has_value(); });
    std::stable_sort(tracks.begin(), untitled, [](const FavoriteTrackItem& left, const FavoriteTrackItem& right) {
        if (int c = compareUtf16(SearchText::fold(*left.title), SearchText::fold(*right.title)); c != 0)
            return c < 0;
        return compareTails(left, right) < 0;
    });
    std::stable_sort(untitled, tracks.end(), [](const FavoriteTrackItem& left, const FavoriteTrackItem& right) {
        return compareTails(left, right) < 0;
    });
    return tracks;
}

std::ostream& operator<<(std::ostream& out, const FavoriteGameItem& item) {
    RecordText(out, "FavoriteGameItem")
        .field("id", item.id)
        .field("title", item.title)
        .field("publisher", item.publisher)
        .field("trackCount", item.trackCount)
        .field("isFavorite", item.isFavorite)
        .field("artwork", item.artwork)
        .field("inPlaylist", item.inPlaylist);
    return out;
}

std::ostream& operator<<(std::ostream& out, const FavoritesState& state) {
    RecordText(out, "FavoritesState")
        .field("isLoading", state.isLoading)
        .field("games", state.games)
        .field("tracks", state.tracks);
    return out;
}

std::ostream& operator<<(std::ostream& out, const FavoritesIntent& intent) {
    std::visit(
        platform::lang::Overloaded{
            [&](const OpenGame& i) { RecordText(out, "OpenGame").field("gameId", i.gameId); },
            [&](const PlayTrack& i) { RecordText(out, "PlayTrack").field("trackId", i.trackId); },
            [&](const PlayAllTracks&) { out << "PlayAllTracks"; },
            [&](const ToggleGame& i) { RecordText(out, "ToggleGame").field("gameId", i.gameId); },
            [&](const ToggleTrack& i) { RecordText(out, "ToggleTrack").field("trackId", i.trackId); },
            [&](const ToggleGameInPlaylist& i) { RecordText(out, "ToggleGameInPlaylist").field("gameId", i.gameId); },
            [&](const ToggleTrackInPlaylist& i) {
                RecordText(out, "ToggleTrackInPlaylist").field("trackId", i.trackId);
            },
        },
        intent);
    return out;
}

std::ostream& operator<<(std::ostream& out, const FavoritesEffect& effect) {
    const auto& navigate = std::get<NavigateToGame>(effect);
    RecordText(out, "NavigateToGame").field("gameId", navigate.gameId);
    return out;
}

}  // namespace orv::feature::favorites
