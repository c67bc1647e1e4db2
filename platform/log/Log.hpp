#pragma once

#include <exception>
#include <string_view>

namespace orv::platform::log {

// The one way code tells the person running the program what happened: the catalog refresh, the add-on
// installer, the picture fetcher, the user's backups and the sound output get one from the container; code no
// container reaches (the sound machines, the UI toolkit's checks) writes to processLog(). Implementations accept
// calls from any thread.
class Log {
  public:
    virtual ~Log() = default;

    // A failure, with the error that caused it.
    virtual void error(std::string_view message, const std::exception& error) = 0;
    // An ordinary event.
    virtual void info(std::string_view message) = 0;
    // A problem that did not stop the work.
    virtual void warn(std::string_view message) = 0;
};

}  // namespace orv::platform::log
