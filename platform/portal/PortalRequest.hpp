#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace sdbus {
class IConnection;
class ObjectPath;
}  // namespace sdbus

namespace orv::platform::portal {

// The desktop portal on the session bus, and the interface of its requests.
inline constexpr const char* PORTAL_NAME = "org.freedesktop.portal.Desktop";
inline constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
inline constexpr const char* PORTAL_REQUEST = "org.freedesktop.portal.Request";

// What the portal's Request answered: its Response code (0 done, 1 cancelled by the user, anything else failed)
// and the "uris" result, where there is one.
struct PortalAnswer {
    static constexpr std::uint32_t DONE = 0;
    static constexpr std::uint32_t CANCELLED = 1;

    std::uint32_t response = DONE;
    std::vector<std::string> uris{};

    bool operator==(const PortalAnswer&) const = default;
};

// Makes one request of the desktop portal over `connection` and waits for its answer. The answer is subscribed on
// the path the portal will give the request, predicted from a fresh "handle_token", before `send` is called with
// that token: `send` makes the portal call (with the token among its options) and returns the request's handle.
// None when the bus went away before an answer came ("<what>: the session bus went away" goes to the log). A stop
// request closes the request and throws CancelledError; `send`'s sdbus::Error reaches the caller. Thread affinity: any
// thread; `connection` must have no event loop of its own running (the request runs one).
std::optional<PortalAnswer> askPortal(sdbus::IConnection& connection,
                                      const std::function<sdbus::ObjectPath(const std::string& token)>& send,
                                      std::stop_token stop, const std::string& what);

}  // namespace orv::platform::portal
