#include "host/ApplicationService.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <vector>

#include "host/entry/QuickAction.hpp"
#include "platform/portal/BusLoop.hpp"

namespace orv::host {

namespace {

using PlatformData = std::map<std::string, sdbus::Variant>;

std::optional<host::entry::QuickAction> actionNamed(const std::string& name) {
    for (auto action : host::entry::QUICK_ACTIONS) {
        if (host::entry::actionNameOf(action) == name)
            return action;
    }
    return std::nullopt;
}

}  // namespace

ApplicationService::ApplicationService(platform::concurrent::DispatcherPtr main, Callbacks callbacks)
    : main_(std::move(main)), callbacks_(std::move(callbacks)) {
    try {
        connection_ = sdbus::createSessionBusConnection(BUS_NAME);
        object_ = sdbus::createObject(*connection_, OBJECT_PATH);
        auto raise = [main = main_, raise = callbacks_.raise] { main->post(raise); };
        object_->registerMethod("Activate")
            .onInterface(INTERFACE)
            .withInputParamNames("platform_data")
            .implementedAs([raise](const PlatformData&) { raise(); });
        object_->registerMethod("Open")
            .onInterface(INTERFACE)
            .withInputParamNames("uris", "platform_data")
            .implementedAs([raise](const std::vector<std::string>&, const PlatformData&) { raise(); });
        object_->registerMethod("ActivateAction")
            .onInterface(INTERFACE)
            .withInputParamNames("action_name", "parameter", "platform_data")
            .implementedAs([main = main_, callbacks = callbacks_](
                               const std::string& name, const std::vector<sdbus::Variant>&, const PlatformData&) {
                const auto action = actionNamed(name);
                if (!action)
                    throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "No action named '" + name + "'");
                const std::string type(host::entry::typeOf(*action));
                main->post([callbacks, type] {
                    callbacks.raise();
                    callbacks.route(type);
                });
            });
        object_->finishRegistration();
        loop_ = std::make_unique<platform::portal::BusLoop>(*connection_, "The single-instance service");
    } catch (const sdbus::Error& error) {
        throw std::runtime_error(error.getMessage());
    }
}

ApplicationService::~ApplicationService() {
    loop_.reset();
    object_.reset();
    connection_.reset();
}

bool activateRunningInstance(const std::optional<std::string>& quickActionType, int timeoutMs) {
    try {
        auto connection = sdbus::createSessionBusConnection();
        auto proxy = sdbus::createProxy(*connection, ApplicationService::BUS_NAME, ApplicationService::OBJECT_PATH);
        const auto timeout = std::chrono::milliseconds(timeoutMs);
        // No quick action, or one this program does not know (an empty one too): the start only raises the window.
        const auto action = quickActionType ? host::entry::quickActionOfType(*quickActionType) : std::nullopt;
        if (!action) {
            proxy->callMethod("Activate")
                .onInterface(ApplicationService::INTERFACE)
                .withTimeout(timeout)
                .withArguments(PlatformData{});
            return true;
        }
        proxy->callMethod("ActivateAction")
            .onInterface(ApplicationService::INTERFACE)
            .withTimeout(timeout)
            .withArguments(std::string(host::entry::actionNameOf(*action)), std::vector<sdbus::Variant>{},
                           PlatformData{});
        return true;
    } catch (const sdbus::Error&) {
        return false;
    }
}

}  // namespace orv::host
