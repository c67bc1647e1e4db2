#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/concurrent/Dispatcher.hpp"

namespace sdbus {
class IConnection;
class IProxy;
class Variant;
}  // namespace sdbus

namespace orv::platform::portal {
class BusLoop;
}  // namespace orv::platform::portal

namespace orv::host {

// The desktop's light or dark appearance from the XDG desktop portal's setting org.freedesktop.appearance
// color-scheme (1 is dark; 0, no preference, and 2, light, are light), read once and followed through
// SettingChanged. Without a bus or a portal the appearance is light and nothing follows.
// `onChange` runs on `main`, first with the value read at construction.
class AppearancePortal {
  public:
    AppearancePortal(platform::concurrent::DispatcherPtr main, std::function<void(bool dark)> onChange,
                     int timeoutMs = 2000);
    ~AppearancePortal();
    AppearancePortal(const AppearancePortal&) = delete;
    AppearancePortal& operator=(const AppearancePortal&) = delete;

    // Whether the portal answered and its changes are followed.
    bool following() const { return proxy_ != nullptr; }

    // The setting's value, as Read gives it (wrapped in one or two variants): dark when it is 1.
    static std::optional<bool> darkOf(const sdbus::Variant& value);

  private:
    platform::concurrent::DispatcherPtr main_;
    std::function<void(bool)> onChange_;
    std::unique_ptr<sdbus::IConnection> connection_;
    std::unique_ptr<sdbus::IProxy> proxy_;
    std::unique_ptr<platform::portal::BusLoop> loop_;
};

}  // namespace orv::host
