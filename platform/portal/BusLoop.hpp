#pragma once

#include <functional>
#include <string>
#include <thread>

namespace sdbus {
class IConnection;
}  // namespace sdbus

namespace orv::platform::portal {

// Runs a session-bus connection's event loop on a thread of its own, in place of sdbus-c++'s own loop thread (which
// ends the program when the bus goes away). When the bus goes away the loop ends: "<what>: the session bus went
// away (<error>)" goes to the process log and `onLost` runs on the loop's thread. The connection stays as it is;
// every later call on it fails with sdbus::Error, as on any lost bus.
// Thread affinity: made and destroyed on one thread; `connection`, and whatever the loop's handlers use, must outlive
// the loop.
class BusLoop {
  public:
    BusLoop(sdbus::IConnection& connection, std::string what, std::function<void()> onLost = {});
    // Leaves the loop and waits for its thread.
    ~BusLoop();
    BusLoop(const BusLoop&) = delete;
    BusLoop& operator=(const BusLoop&) = delete;

  private:
    sdbus::IConnection& connection_;
    std::thread thread_;
};

}  // namespace orv::platform::portal
