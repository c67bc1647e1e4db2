#include "platform/portal/BusLoop.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include "platform/log/ProcessLog.hpp"

namespace orv::platform::portal {

BusLoop::BusLoop(sdbus::IConnection& connection, std::string what, std::function<void()> onLost)
    : connection_(connection), thread_([&connection, what = std::move(what), onLost = std::move(onLost)] {
          try {
              connection.enterEventLoop();
          } catch (const sdbus::Error& error) {
              log::processLog().warn(what + ": the session bus went away (" + error.getMessage() + ")");
              if (onLost)
                  onLost();
          }
      }) {}

BusLoop::~BusLoop() {
    try {
        // Wakes the loop, which then ends; a loop that ended with its bus has nothing to wake.
        connection_.leaveEventLoop();
    } catch (const sdbus::Error&) {
    }
    thread_.join();
}

}  // namespace orv::platform::portal
