// Design note. Two state flows, games and tracks, each holding its list already newest first; the id flows only
// map them. set and addAll are compare-and-set loops (MutableStateFlow::update) whose transforms are pure, so a
// retry after a concurrent change recomputes on the newer list. A mark's time is taken once, before the loop.
#include "core/userdata/UnsavedFavoritesRepository.hpp"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>

#include "platform/concurrent/FlowOperators.hpp"
#include "platform/text/Utf16.hpp"

namespace orv::core::userdata {

namespace {

using List = std::vector<Favorite>;

// Newest first, equal times by id in UTF-16 order; stable, so equal entries keep their order.
List newestFirst(List list) {
    std::stable_sort(list.begin(), list.end(), [](const Favorite& a, const Favorite& b) {
        if (a.addedAtMs != b.addedAtMs)
            return a.addedAtMs > b.addedAtMs;
        return platform::text::compareUtf16(a.id, b.id) < 0;
    });
    return list;
}

platform::concurrent::Flow<std::vector<std::string>> idsOf(const platform::concurrent::Flow<List>& list) {
    return platform::concurrent::map(list, [](const List& favorites) {
        std::vector<std::string> ids;
        ids.reserve(favorites.size());
        for (const Favorite& f : favorites)
            ids.push_back(f.id);
        return ids;
    });
}

bool holds(const List& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const Favorite& f) { return f.id == id; });
}

// Appends the given favorites whose id is not in the list yet; within `given` the first entry of an id wins, as
// in user.db, so an id never stands twice.
void addNew(const platform::concurrent::MutableStateFlow<List>& state, const List& given) {
    if (given.empty())
        return;
    state.update([&](const List& current) {
        std::unordered_set<std::string> present;
        for (const Favorite& f : current)
            present.insert(f.id);
        List next = current;
        for (const Favorite& f : given) {
            if (present.insert(f.id).second)
                next.push_back(f);
        }
        if (next.size() == current.size())
            return current;
        return newestFirst(std::move(next));
    });
}

}  // namespace

UnsavedFavoritesRepository::UnsavedFavoritesRepository(std::function<std::int64_t()> now)
    : now_(std::move(now)), favoriteGameIds_(idsOf(games_)), favoriteTrackIds_(idsOf(tracks_)) {
    if (!now_)
        throw std::invalid_argument("Favorites need a clock");
}

void UnsavedFavoritesRepository::set(const platform::concurrent::MutableStateFlow<List>& list, const std::string& id,
                                     bool favorite) {
    if (favorite) {
        const Favorite entry{id, now_()};
        list.update([&](const List& current) {
            if (holds(current, id))
                return current;
            List next = current;
            next.push_back(entry);
            return newestFirst(std::move(next));
        });
    } else {
        list.update([&](const List& current) {
            List next;
            next.reserve(current.size());
            std::copy_if(current.begin(), current.end(), std::back_inserter(next),
                         [&](const Favorite& f) { return f.id != id; });
            return next;
        });
    }
}

void UnsavedFavoritesRepository::addAll(const Favorites& favorites) {
    addNew(games_, favorites.games);
    addNew(tracks_, favorites.tracks);
}

Favorites UnsavedFavoritesRepository::allFavorites() {
    return {games_.value(), tracks_.value()};
}

void UnsavedFavoritesRepository::setGameFavorite(const std::string& gameId, bool favorite) {
    set(games_, gameId, favorite);
}

void UnsavedFavoritesRepository::setTrackFavorite(const std::string& trackId, bool favorite) {
    set(tracks_, trackId, favorite);
}

}  // namespace orv::core::userdata
