#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/database/BoundIds.hpp"
#include "core/database/UserEntities.hpp"
#include "platform/concurrent/Flow.hpp"

namespace orv::core::database {

// The playlist's query object of user.db. Calls other than observeEntries block: run them on the IO pool. Each
// write is a transaction of its own, or joins the one open on the calling thread. Thread affinity: any thread.
class PlaylistDao {
  public:
    // append and removeTracks bind at most this many track ids per statement: half the limit, as each appended
    // entry binds its id and its position.
    static constexpr size_t ID_CHUNK = MAX_BOUND_IDS / 2;

    virtual ~PlaylistDao() = default;
    // Per entry: the new entry id, or -1 when the track is already in the playlist (or the id is taken).
    virtual std::vector<int64_t> add(const std::vector<PlaylistTrackEntity>& entries) = 0;
    virtual void clear() = 0;
    virtual std::vector<PlaylistTrackEntity> entries() = 0;
    virtual int64_t lastPosition() = 0;
    virtual platform::concurrent::Flow<std::vector<PlaylistTrackEntity>> observeEntries() = 0;
    virtual void remove(int64_t entryId) = 0;
    // Deletes the entries of these tracks in one statement; returns how many.
    virtual int32_t removeTracksOf(const std::vector<std::string>& trackIds) = 0;
    virtual void setPosition(int64_t entryId, int64_t position) = 0;

    // The bodies below hold the multi-statement logic; the database's implementation runs each in one write
    // transaction.

    // Adds the ids after the last position, in chunks; the n-th id gets the last position plus n, inserted or
    // not. Returns add's results in input order.
    virtual std::vector<int64_t> append(const std::vector<std::string>& trackIds);
    // Puts the entry before `beforeEntryId` (at the end when none); the entries in between take over each
    // other's positions. Nothing changes for a missing entry or target, or a target equal to the entry.
    virtual void move(int64_t entryId, std::optional<int64_t> beforeEntryId);
    virtual int32_t removeTracks(const std::vector<std::string>& trackIds);
    virtual void replace(const std::vector<std::string>& trackIds);
};

}  // namespace orv::core::database
