#pragma once

#include "platform/concurrent/MainDispatcher.hpp"

namespace orv::platform::concurrent {

// Shutting down: runs `main`'s tasks until no job launched on it (by any scope) is left cancelled but unfinished.
// A job cancelled while a step of it runs on another pool ends only once it is back on its dispatcher; left in the
// queue there, its frame and all it holds (the dispatcher among them) would never be freed. Jobs not cancelled are
// not waited for. Main thread only.
void finishCancelledJobs(MainDispatcher& main);

}  // namespace orv::platform::concurrent
