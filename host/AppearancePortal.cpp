#include "host/AppearancePortal.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <chrono>
#include <string>

#include "platform/portal/BusLoop.hpp"

namespace orv::host {

namespace {

constexpr const char* PORTAL = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SETTINGS = "org.freedesktop.portal.Settings";
constexpr const char* APPEARANCE = "org.freedesktop.appearance";
constexpr const char* COLOR_SCHEME = "color-scheme";

}  // namespace

std::optional<bool> AppearancePortal::darkOf(const sdbus::Variant& value) {
    if (value.containsValueOfType<sdbus::Variant>())
        return darkOf(value.get<sdbus::Variant>());
    if (value.containsValueOfType<std::uint32_t>())
        return value.get<std::uint32_t>() == 1;
    return std::nullopt;
}

AppearancePortal::AppearancePortal(platform::concurrent::DispatcherPtr main, std::function<void(bool)> onChange,
                                   int timeoutMs)
    : main_(std::move(main)), onChange_(std::move(onChange)) {
    bool dark = false;
    try {
        connection_ = sdbus::createSessionBusConnection();
        auto proxy = sdbus::createProxy(*connection_, PORTAL, PORTAL_PATH);
        sdbus::Variant value;
        proxy->callMethod("Read")
            .onInterface(SETTINGS)
            .withTimeout(std::chrono::milliseconds(timeoutMs))
            .withArguments(std::string(APPEARANCE), std::string(COLOR_SCHEME))
            .storeResultsTo(value);
        dark = darkOf(value).value_or(false);
        proxy->uponSignal("SettingChanged")
            .onInterface(SETTINGS)
            .call([main = main_, onChange = onChange_](const std::string& group, const std::string& key,
                                                       const sdbus::Variant& changed) {
                if (group != APPEARANCE || key != COLOR_SCHEME)
                    return;
                const bool isDark = darkOf(changed).value_or(false);
                main->post([onChange, isDark] { onChange(isDark); });
            });
        proxy->finishRegistration();
        loop_ = std::make_unique<platform::portal::BusLoop>(*connection_, "The appearance portal");
        proxy_ = std::move(proxy);
    } catch (const sdbus::Error&) {
        // No bus, no portal, or no such setting: the light appearance, unchanged.
        proxy_.reset();
        connection_.reset();
    }
    main_->post([onChange = onChange_, dark] { onChange(dark); });
}

AppearancePortal::~AppearancePortal() {
    loop_.reset();
    proxy_.reset();
    connection_.reset();
}

}  // namespace orv::host
