#include "core/userdata/PlaylistRepository.hpp"

#include <algorithm>

#include "platform/concurrent/FlowOperators.hpp"

namespace orv::core::userdata {

platform::concurrent::Flow<std::set<std::string>> observeTrackIds(PlaylistRepository& playlist) {
    return platform::concurrent::distinctUntilChanged(
        platform::concurrent::map(playlist.entries(), [](const std::vector<PlaylistEntry>& entries) {
            std::set<std::string> ids;
            for (const PlaylistEntry& entry : entries)
                ids.insert(entry.trackId);
            return ids;
        }));
}

void toggle(PlaylistRepository& playlist, const std::string& trackId) {
    auto ids = playlist.trackIds();
    if (std::find(ids.begin(), ids.end(), trackId) != ids.end())
        playlist.removeTracks({trackId});
    else
        playlist.add({trackId});
}

void toggleAll(PlaylistRepository& playlist, const std::vector<std::string>& trackIds) {
    if (trackIds.empty())
        return;
    auto current = playlist.trackIds();
    const std::set<std::string> present(current.begin(), current.end());
    bool all =
        std::all_of(trackIds.begin(), trackIds.end(), [&](const std::string& id) { return present.contains(id); });
    if (all)
        playlist.removeTracks(trackIds);
    else
        playlist.add(trackIds);
}

}  // namespace orv::core::userdata
