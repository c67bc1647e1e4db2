#pragma once

#include "platform/concurrent/StateFlow.hpp"

namespace orv::app::notices {

// On a desktop where the app runs in several windows at once, only one may hold the user data.
enum class OtherWindowState {
    NONE,         // this window holds the user data, or nothing is to be said
    WITHOUT,      // this window runs without the user data (another window holds it)
    HANDED_OVER,  // this window handed the user data over to another window
};

// What a host that runs several windows supplies for the other-window notice. This desktop host runs one instance
// per user's data (a lock), so it supplies none and the notice never shows here.
// Thread affinity: the main thread.
class OtherWindowNotices {
  public:
    virtual ~OtherWindowNotices() = default;

    virtual platform::concurrent::StateFlow<OtherWindowState> state() = 0;
    // What the reload button does.
    virtual void reload() = 0;
    virtual void acknowledge() = 0;
};

}  // namespace orv::app::notices
