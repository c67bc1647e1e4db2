/*
 * Builds the playlist operations that take several statements out of the virtual single-statement
 * calls. append and removeTracks cut their input into chunks of ID_CHUNK, move changes nothing but
 * positions, and replace is clear followed by append. No transaction is opened here, so these
 * bodies rely on the override to make them atomic.
 */
#include <algorithm>

#include "core/database/PlaylistDao.hpp"

namespace orv::core::database {

std::vector<int64_t> PlaylistDao::append(const std::vector<std::string>& trackIds) {
    std::vector<int64_t> result;
    if (trackIds.empty())
        return result;
    int64_t position = lastPosition();
    for (size_t start = 0; start < trackIds.size(); start += ID_CHUNK) {
        size_t end = std::min(trackIds.size(), start + ID_CHUNK);
        std::vector<PlaylistTrackEntity> chunk;
        chunk.reserve(end - start);
        // With a last position of 7, three ids get 8, 9 and 10. The counter runs on across chunks.
        for (size_t i = start; i < end; ++i)
            chunk.push_back({0, trackIds[i], ++position});
        auto ids = add(chunk);
        result.insert(result.end(), ids.begin(), ids.end());
    }
    return result;
}

void PlaylistDao::move(int64_t entryId, std::optional<int64_t> beforeEntryId) {
    auto old = entries();
    auto byId = [](int64_t id) { return [id](const PlaylistTrackEntity& e) { return e.entryId == id; }; };
    auto found = std::find_if(old.begin(), old.end(), byId(entryId));
    if (found == old.end())
        return;
    if (beforeEntryId && *beforeEntryId == entryId)
        return;
    size_t from = static_cast<size_t>(found - old.begin());
    auto moved = old;
    PlaylistTrackEntity entry = moved[from];
    moved.erase(moved.begin() + static_cast<std::ptrdiff_t>(from));
    size_t to = moved.size();
    if (beforeEntryId) {
        // Searched after the erase, so the index fits the shortened list and the insert lands
        // right before the target in both directions.
        auto target = std::find_if(moved.begin(), moved.end(), byId(*beforeEntryId));
        if (target == moved.end())
            return;
        to = static_cast<size_t>(target - moved.begin());
    }
    moved.insert(moved.begin() + static_cast<std::ptrdiff_t>(to), entry);
    // Entries A, B, C, D at positions 1, 2, 5, 9, with D moved before B: from is 3 and to is 1, so
    // D gets 2, B gets 5, C gets 9 and A is not written.
    for (size_t i = std::min(from, to); i <= std::max(from, to); ++i) {
        if (moved[i].entryId != old[i].entryId)
            setPosition(moved[i].entryId, old[i].position);
    }
}

int32_t PlaylistDao::removeTracks(const std::vector<std::string>& trackIds) {
    int32_t removed = 0;
    for (size_t start = 0; start < trackIds.size(); start += ID_CHUNK) {
        size_t end = std::min(trackIds.size(), start + ID_CHUNK);
        removed += removeTracksOf(std::vector<std::string>(trackIds.begin() + static_cast<std::ptrdiff_t>(start),
                                                           trackIds.begin() + static_cast<std::ptrdiff_t>(end)));
    }
    return removed;
}

void PlaylistDao::replace(const std::vector<std::string>& trackIds) {
    clear();
    append(trackIds);
}

}  // namespace orv::core::database
