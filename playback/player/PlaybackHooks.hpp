#pragma once

#include <memory>
#include <string>

#include "core/userdata/PlayHistory.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Scope.hpp"
#include "playback/api/PlaybackController.hpp"
#include "playback/player/PlayableTrackCatalog.hpp"

namespace orv::playback::player {

// Before add-on pack `packId` is removed: when the controller's queue holds any track whose file lies in that
// pack (location beginning "addon:<packId>/"), empties the queue (which stops playback) and returns true.
// Blocking: call it off the main thread (the catalog lookup runs on the calling thread); the queue is emptied
// on `main` and this returns after that. Catalog failures pass to the caller and leave the queue alone.
bool dropQueueIfItHoldsAddOn(const std::shared_ptr<api::PlaybackController>& controller, const std::string& packId,
                             PlayableTrackCatalog& catalog, platform::concurrent::Dispatcher& main);

// When an item of the controller's queue has an id beginning with `prefix` (exact and case-sensitive, as the
// importer's file ids are), empties the queue once (no items, index 0, not playing) and returns true; an empty
// queue or one without such an id is left alone. Called from any thread: the queue is emptied on `main`, and a
// caller off the main thread returns after that.
bool dropQueueIfAnyIdStartsWith(const std::shared_ptr<api::PlaybackController>& controller, const std::string& prefix,
                                platform::concurrent::Dispatcher& main);

// Starts, as a task of `appScope` that runs until the scope ends, the recorder that stores every track that starts
// playing in the play history: a track counts when it becomes the current item while the user wants sound, or
// when play is pressed on a current item other than the last one recorded. The states are looked at on `main`
// (the controller's thread), and only a change of the current item or of the wish for sound goes on to `io`
// (Dispatchers::io() when null), where the history is written, one record at a time; a failing store is reported
// and recording goes on.
void recordStartedTracks(platform::concurrent::Scope& appScope, std::shared_ptr<api::PlaybackController> controller,
                         std::shared_ptr<core::userdata::PlayHistory> history, platform::concurrent::DispatcherPtr main,
                         platform::concurrent::DispatcherPtr io = nullptr);

}  // namespace orv::playback::player
