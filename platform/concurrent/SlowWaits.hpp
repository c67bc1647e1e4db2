#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/concurrent/Clock.hpp"
#include "platform/log/Log.hpp"

namespace orv::platform::concurrent {

// Tells the log of a wait that lasted longer than its threshold, once, as it ends (whichever way it ends):
//   "<subject>: waited <seconds, one decimal> s for <what>"
// A wait shorter than the threshold says nothing, so a log shows only the waits somebody noticed. The clock and
// the log must outlive the waits. Thread affinity: any thread; one Wait is used by one thread.
class SlowWaits {
  public:
    static constexpr std::int64_t THRESHOLD_MS = 2'000;

    // One wait, from begin() until end() or its destruction.
    class Wait {
      public:
        Wait(Wait&& other) noexcept;
        Wait& operator=(Wait&&) = delete;
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;
        ~Wait() { end(); }
        // Ends the wait (told when it was long); later calls do nothing.
        void end();
        // The same for a wait seen to have ended at `endMs` on the clock (noticed later).
        void endAt(std::int64_t endMs);

      private:
        friend class SlowWaits;
        Wait(const SlowWaits* waits, std::string subject, std::string what, std::int64_t startMs);

        const SlowWaits* waits_;  // null once ended
        std::string subject_;
        std::string what_;
        std::int64_t startMs_;
    };

    // `log`: the process log when null.
    SlowWaits(std::shared_ptr<log::Log> log, const Clock& clock, std::int64_t thresholdMs = THRESHOLD_MS);

    // A wait for `what` ("the decoder to open the file"), on behalf of `subject` (the file's name).
    Wait begin(std::string subject, std::string what) const;
    // The same for a wait that began at `startMs` on the clock (one that began on another thread).
    Wait since(std::int64_t startMs, std::string subject, std::string what) const;
    const Clock& clock() const { return clock_; }

  private:
    std::shared_ptr<log::Log> log_;
    const Clock& clock_;
    std::int64_t thresholdMs_;
};

}  // namespace orv::platform::concurrent
