#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/userdata/PlaylistEntry.hpp"
#include "platform/concurrent/Flow.hpp"

namespace orv::core::userdata {

// The user's one playlist: an ordered list of catalog tracks, each at most once. New entries go to the end; only
// move changes the order of existing ones; entry ids are never reused (a replace or a re-add gives new ones).
// Every operation but the flows blocks (call it on the IO pool); a storage failure reaches the caller and emits
// no change. Thread affinity: any thread; no lock is held, concurrent changes never lose one another.
class PlaylistRepository {
  public:
    // Events the change stream buffers per collector; beyond that the oldest are dropped.
    static constexpr size_t CHANGES_BUFFER = 16;

    virtual ~PlaylistRepository() = default;

    // Hot, without replay: an event emitted while nobody collects is lost. Only add and removeTracks emit.
    virtual platform::concurrent::Flow<PlaylistChange> changes() = 0;
    // The whole playlist in order, again after every change (possibly an equal list again).
    virtual platform::concurrent::Flow<std::vector<PlaylistEntry>> entries() = 0;
    // Appends the ids not yet in the playlist, in the given order, a repeated id once; then emits Added(n), also
    // for n = 0. An empty list does nothing and emits nothing.
    virtual void add(const std::vector<std::string>& trackIds) = 0;
    virtual void clear() = 0;
    // Moves the entry in front of `before`, or to the end when `before` is none. Nothing changes for an unknown
    // entry, for `before` equal to the entry, or for a `before` that is in no other entry.
    virtual void move(std::int64_t entryId, std::optional<std::int64_t> before) = 0;
    // An unknown id does nothing.
    virtual void remove(std::int64_t entryId) = 0;
    // Removes the entries of these tracks; emits Removed(n) only when n >= 1.
    virtual void removeTracks(const std::vector<std::string>& trackIds) = 0;
    // The playlist becomes exactly these ids (each at its first place), all with new entry ids; emits nothing.
    virtual void replace(const std::vector<std::string>& trackIds) = 0;
    // The track ids in order, read once.
    virtual std::vector<std::string> trackIds() = 0;
};

// The set of track ids in the playlist; a reorder emits nothing (equal sets are left out).
platform::concurrent::Flow<std::set<std::string>> observeTrackIds(PlaylistRepository& playlist);

// Removes the track when it is in the playlist, else adds it (so Removed(1) or Added(1)). Blocking.
void toggle(PlaylistRepository& playlist, const std::string& trackId);

// An empty list does nothing. When every id is in the playlist they are all removed, else the missing ones are
// added. Blocking; two overlapping toggles may both add or both remove.
void toggleAll(PlaylistRepository& playlist, const std::vector<std::string>& trackIds);

}  // namespace orv::core::userdata
