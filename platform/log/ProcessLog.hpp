#pragma once

#include "platform/log/Log.hpp"

namespace orv::platform::log {

// The log of code that no container reaches: the sound machines, the audio device and the UI toolkit's checks.
// A StreamLog on standard output unless a ScopedProcessLog replaced it. Any thread.
Log& processLog();

// Sends processLog() to `log` for the life of this object (tests read what was logged this way); the log it
// replaced comes back at destruction. `log` must outlive this object. Made and destroyed on one thread, while no
// other thread writes to the log being replaced.
class ScopedProcessLog {
  public:
    explicit ScopedProcessLog(Log& log);
    ~ScopedProcessLog();
    ScopedProcessLog(const ScopedProcessLog&) = delete;
    ScopedProcessLog& operator=(const ScopedProcessLog&) = delete;

  private:
    Log* previous_;
};

}  // namespace orv::platform::log
