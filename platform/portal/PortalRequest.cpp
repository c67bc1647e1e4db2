#include "platform/portal/PortalRequest.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/concurrent/CancelledError.hpp"
#include "platform/portal/BusLoop.hpp"

namespace orv::platform::portal {

namespace {

using Options = std::map<std::string, sdbus::Variant>;

// What the Request's Response signal brought, handed from the bus thread to the waiting one.
struct Waiting {
    std::mutex mutex;  // guards answer and lost
    std::condition_variable changed;
    std::optional<PortalAnswer> answer;
    bool lost = false;  // the bus went away: no answer will come
};

// Tokens only need to differ between the requests of one connection; one count for the process does that.
std::atomic<unsigned> tokens{0};

// The path the portal gives the request of `token` from this connection: the unique name without its ":"
// and with "_" for ".".
std::string requestPathOf(const std::string& uniqueName, const std::string& token) {
    std::string sender = uniqueName.starts_with(':') ? uniqueName.substr(1) : uniqueName;
    for (char& c : sender)
        if (c == '.')
            c = '_';
    return std::string(PORTAL_PATH) + "/request/" + sender + "/" + token;
}

std::unique_ptr<sdbus::IProxy> subscribe(sdbus::IConnection& connection, const std::string& path,
                                         const std::shared_ptr<Waiting>& waiting) {
    auto proxy = sdbus::createProxy(connection, PORTAL_NAME, path);
    proxy->uponSignal("Response")
        .onInterface(PORTAL_REQUEST)
        .call([waiting](std::uint32_t response, const Options& results) {
            PortalAnswer answer{response, {}};
            if (const auto found = results.find("uris"); found != results.end()) {
                try {
                    answer.uris = found->second.get<std::vector<std::string>>();
                } catch (const sdbus::Error&) {
                    // Not a list of texts: no files.
                }
            }
            const std::lock_guard lock(waiting->mutex);
            if (waiting->answer)
                return;
            waiting->answer = std::move(answer);
            waiting->changed.notify_all();
        });
    proxy->finishRegistration();
    return proxy;
}

}  // namespace

std::optional<PortalAnswer> askPortal(sdbus::IConnection& connection,
                                      const std::function<sdbus::ObjectPath(const std::string& token)>& send,
                                      std::stop_token stop, const std::string& what) {
    const std::string token = "orveltide" + std::to_string(++tokens);
    const std::string predicted = requestPathOf(connection.getUniqueName(), token);
    auto waiting = std::make_shared<Waiting>();
    std::unique_ptr<sdbus::IProxy> request = subscribe(connection, predicted, waiting);
    // The connection's loop ends with the request's work, before the proxies on it go.
    const BusLoop loop(connection, what, [waiting] {
        const std::lock_guard lock(waiting->mutex);
        waiting->lost = true;
        waiting->changed.notify_all();
    });
    const sdbus::ObjectPath handle = send(token);
    // A portal that does not follow the token answers on the path it returned.
    if (handle != predicted)
        request = subscribe(connection, handle, waiting);

    std::optional<PortalAnswer> answer;
    bool lost = false;
    {
        const std::stop_callback wake(stop, [&waiting] {
            const std::lock_guard lock(waiting->mutex);
            waiting->changed.notify_all();
        });
        std::unique_lock lock(waiting->mutex);
        waiting->changed.wait(lock,
                              [&] { return waiting->answer.has_value() || waiting->lost || stop.stop_requested(); });
        answer = std::move(waiting->answer);
        lost = waiting->lost;
    }
    if (answer || lost)
        return answer;
    try {
        auto open = sdbus::createProxy(connection, PORTAL_NAME, handle);
        open->callMethod(open->createMethodCall(PORTAL_REQUEST, "Close"));
    } catch (const sdbus::Error&) {
        // The request ended on its own meanwhile.
    }
    throw concurrent::CancelledError{};
}

}  // namespace orv::platform::portal
