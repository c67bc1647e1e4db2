#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/concurrent/Dispatcher.hpp"

namespace sdbus {
class IConnection;
class IObject;
}  // namespace sdbus

namespace orv::platform::portal {
class BusLoop;
}  // namespace orv::platform::portal

namespace orv::host {

// The running program on the session bus: it owns "com.morvane.orveltide" and serves org.freedesktop.Application at
// "/com/morvane/orveltide". Activate (and Open, which takes no files) raise the window; ActivateAction names one of
// the desktop file's actions ("play", "consoles", "games", "tracks"), raises and routes it; any other name is an
// InvalidArgs error. The calls arrive on the bus thread and are run on `main`.
// States: serving from construction (when the bus and the name were there) to destruction.
class ApplicationService {
  public:
    static constexpr const char* BUS_NAME = "com.morvane.orveltide";
    static constexpr const char* OBJECT_PATH = "/com/morvane/orveltide";
    static constexpr const char* INTERFACE = "org.freedesktop.Application";

    struct Callbacks {
        std::function<void()> raise;
        // The quick-action type of the named action.
        std::function<void(const std::string& type)> route;
    };

    // Throws std::runtime_error with the bus's message when there is no session bus or the name is taken.
    ApplicationService(platform::concurrent::DispatcherPtr main, Callbacks callbacks);
    ~ApplicationService();
    ApplicationService(const ApplicationService&) = delete;
    ApplicationService& operator=(const ApplicationService&) = delete;

  private:
    platform::concurrent::DispatcherPtr main_;
    Callbacks callbacks_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IObject> object_;
    std::unique_ptr<platform::portal::BusLoop> loop_;
};

// Asks the program that holds the bus name to come forward: Activate, or ActivateAction for the quick-action type
// given (a type of no quick action, the empty one too, asks for Activate). False when there is no bus, nobody answers
// within `timeoutMs`, or the call fails.
bool activateRunningInstance(const std::optional<std::string>& quickActionType, int timeoutMs = 5000);

}  // namespace orv::host
