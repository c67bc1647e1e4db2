#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/concurrent/Dispatcher.hpp"
#include "playback/player/EngineReport.hpp"

namespace orv::playback::linux {

// Hands the decoder thread's reports to the main thread's listener, in the order they came. While nobody watches
// the position (the window is hidden or minimised), a position report does not wake the main thread: it waits for
// the next turn the main thread takes for anything else (input, a timer, a call over the media interface, the
// window shown again), and of the positions that waited only the newest is told. Any other report wakes it, after
// the positions that came before it.
// Thread affinity: report() and setPositionsWatched() on any thread; the listener runs on the main dispatcher.
class ReportsToMain {
  public:
    using Listener = std::function<void(const player::EngineReport&)>;

    ReportsToMain(platform::concurrent::DispatcherPtr main, std::shared_ptr<Listener> listener);

    void report(player::EngineReport report);
    // Watched at first.
    void setPositionsWatched(bool watched) { watched_.store(watched, std::memory_order_relaxed); }

  private:
    // The newest position of one quiet post still queued on main; empty once it ran.
    struct Waiting {
        std::mutex mutex;
        std::optional<player::EngineReport> newest;
    };

    platform::concurrent::DispatcherPtr main_;
    std::shared_ptr<Listener> listener_;
    std::atomic<bool> watched_{true};
    std::mutex mutex_;
    std::shared_ptr<Waiting> waiting_;  // the quiet post later positions may join; guarded by mutex_
};

}  // namespace orv::playback::linux
