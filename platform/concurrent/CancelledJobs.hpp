#pragma once

#include <chrono>

#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/Scope.hpp"

namespace orv::platform::concurrent {

// Shutting down: runs `main`'s tasks until no job launched on it (by any scope) is left cancelled but unfinished.
// A job cancelled while a step of it runs on another pool ends only once it is back on its dispatcher; left in the
// queue there, its frame and all it holds (the dispatcher among them) would never be freed. Jobs not cancelled are
// not waited for. Main thread only.
void finishCancelledJobs(MainDispatcher& main);

// Blocks the calling thread until no job of `scope` is left (woken as each job ends; no polling). For a scope whose
// jobs run on pools: cancel it first so they end soon, and never call this from a thread its jobs need (a main
// dispatcher that is not pumped meanwhile would never let them end).
void waitForJobs(const Scope& scope);
// As above, but gives up at `until`: true when every job has ended, false when some were still running then (a job
// stuck in a call that does not see its stop).
bool waitForJobs(const Scope& scope, std::chrono::steady_clock::time_point until);

namespace detail {
// Wakes a finishCancelledJobs() waiting for `main` to be given a task. Called by MainDispatcher after each post.
void noticePosted();
}  // namespace detail

}  // namespace orv::platform::concurrent
