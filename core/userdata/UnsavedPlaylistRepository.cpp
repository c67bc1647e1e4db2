// Design note. The playlist is one state flow of the entry list; every change is a compare-and-set loop
// (MutableStateFlow::update) whose transform is recomputed when another change came in between, so concurrent
// changes never lose one another. Entry ids come from an atomic counter; ids drawn by an attempt that is then
// retried are skipped, never handed out twice. The change event is emitted after the list is stored, from the
// count of the attempt that was stored.
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "platform/lang/DistinctInOrder.hpp"

#include <algorithm>
#include <unordered_set>

namespace orv::core::userdata {

namespace {

using List = std::vector<PlaylistEntry>;

}  // namespace

UnsavedPlaylistRepository::UnsavedPlaylistRepository()
    : changes_(0, CHANGES_BUFFER, platform::concurrent::BufferOverflow::DROP_OLDEST) {}

void UnsavedPlaylistRepository::add(const std::vector<std::string>& trackIds) {
    if (trackIds.empty())
        return;
    const auto distinct = platform::lang::distinctInOrder(trackIds);
    std::int32_t added = 0;
    entries_.update([&](const List& current) {
        std::unordered_set<std::string> present;
        for (const PlaylistEntry& entry : current)
            present.insert(entry.trackId);
        List next = current;
        for (const std::string& id : distinct) {
            if (!present.contains(id))
                next.push_back({nextEntryId_.fetch_add(1), id});
        }
        added = static_cast<std::int32_t>(next.size() - current.size());
        return next;
    });
    changes_.tryEmit(playlist_change::Added{added});
}

void UnsavedPlaylistRepository::clear() {
    entries_.setValue({});
}

void UnsavedPlaylistRepository::move(std::int64_t entryId, std::optional<std::int64_t> before) {
    if (before == entryId)
        return;
    entries_.update([&](const List& current) {
        auto moving =
            std::find_if(current.begin(), current.end(), [&](const PlaylistEntry& e) { return e.entryId == entryId; });
        if (moving == current.end())
            return current;
        List next;
        next.reserve(current.size());
        for (auto it = current.begin(); it != current.end(); ++it) {
            if (it != moving)
                next.push_back(*it);
        }
        if (!before) {
            next.push_back(*moving);
            return next;
        }
        auto target =
            std::find_if(next.begin(), next.end(), [&](const PlaylistEntry& e) { return e.entryId == *before; });
        if (target == next.end())
            return current;
        next.insert(target, *moving);
        return next;
    });
}

void UnsavedPlaylistRepository::remove(std::int64_t entryId) {
    entries_.update([&](const List& current) {
        List next;
        next.reserve(current.size());
        std::copy_if(current.begin(), current.end(), std::back_inserter(next),
                     [&](const PlaylistEntry& e) { return e.entryId != entryId; });
        return next;
    });
}

void UnsavedPlaylistRepository::removeTracks(const std::vector<std::string>& trackIds) {
    if (trackIds.empty())
        return;
    const std::unordered_set<std::string> gone(trackIds.begin(), trackIds.end());
    std::int32_t removed = 0;
    entries_.update([&](const List& current) {
        List next;
        next.reserve(current.size());
        std::copy_if(current.begin(), current.end(), std::back_inserter(next),
                     [&](const PlaylistEntry& e) { return !gone.contains(e.trackId); });
        removed = static_cast<std::int32_t>(current.size() - next.size());
        return next;
    });
    if (removed > 0)
        changes_.tryEmit(playlist_change::Removed{removed});
}

void UnsavedPlaylistRepository::replace(const std::vector<std::string>& trackIds) {
    const auto distinct = platform::lang::distinctInOrder(trackIds);
    entries_.update([&](const List&) {
        List next;
        next.reserve(distinct.size());
        for (const std::string& id : distinct)
            next.push_back({nextEntryId_.fetch_add(1), id});
        return next;
    });
}

std::vector<std::string> UnsavedPlaylistRepository::trackIds() {
    std::vector<std::string> ids;
    for (const PlaylistEntry& entry : entries_.value())
        ids.push_back(entry.trackId);
    return ids;
}

}  // namespace orv::core::userdata
