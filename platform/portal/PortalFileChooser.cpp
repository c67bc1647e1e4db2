#include "platform/portal/PortalFileChooser.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/concurrent/CancelledError.hpp"
#include "platform/portal/BusLoop.hpp"
#include "platform/portal/FileAddress.hpp"

namespace orv::platform::portal {

namespace {

using Options = std::map<std::string, sdbus::Variant>;

constexpr std::uint32_t PICKED = 0;
constexpr std::uint32_t CANCELLED = 1;
// The first version of the interface that chooses folders.
constexpr std::uint32_t FOLDERS_VERSION = 3;

// What the Request's Response signal brought, handed from the bus thread to the waiting one.
struct Answer {
    std::mutex mutex;  // guards response, uris and lost
    std::condition_variable changed;
    std::optional<std::uint32_t> response;
    std::vector<std::string> uris;
    bool lost = false;  // the bus went away: no answer will come
};

// The path the portal gives the request of `token` from this connection: the unique name without its ":"
// and with "_" for ".".
std::string requestPathOf(const std::string& uniqueName, const std::string& token) {
    std::string sender = uniqueName.starts_with(':') ? uniqueName.substr(1) : uniqueName;
    for (char& c : sender)
        if (c == '.')
            c = '_';
    return std::string(PortalFileChooser::DESKTOP_PATH) + "/request/" + sender + "/" + token;
}

std::unique_ptr<sdbus::IProxy> subscribe(sdbus::IConnection& connection, const std::string& path,
                                         const std::shared_ptr<Answer>& answer) {
    auto proxy = sdbus::createProxy(connection, PortalFileChooser::DESKTOP_NAME, path);
    proxy->uponSignal("Response")
        .onInterface(PortalFileChooser::REQUEST)
        .call([answer](std::uint32_t response, const Options& results) {
            std::vector<std::string> uris;
            if (const auto found = results.find("uris"); found != results.end()) {
                try {
                    uris = found->second.get<std::vector<std::string>>();
                } catch (const sdbus::Error&) {
                    // Not a list of texts: no files.
                }
            }
            const std::lock_guard lock(answer->mutex);
            if (answer->response)
                return;
            answer->response = response;
            answer->uris = std::move(uris);
            answer->changed.notify_all();
        });
    proxy->finishRegistration();
    return proxy;
}

}  // namespace

struct PortalFileChooser::Dialog {
    std::string method;
    std::string parentWindow;
    std::string title;
    Options options;
    std::uint32_t minVersion = 1;
};

std::vector<std::filesystem::path> PortalFileChooser::open(const OpenRequest& request, std::stop_token stop) {
    Dialog dialog{"OpenFile", request.parentWindow, request.title, {}, 1};
    dialog.options["multiple"] = sdbus::Variant(request.multiple);
    if (request.directory) {
        dialog.options["directory"] = sdbus::Variant(true);
        dialog.minVersion = FOLDERS_VERSION;
    }
    auto paths = ask(std::move(dialog), std::move(stop));
    if (!request.multiple && paths.size() > 1)
        paths.resize(1);
    return paths;
}

std::optional<std::filesystem::path> PortalFileChooser::save(const SaveRequest& request, std::stop_token stop) {
    Dialog dialog{"SaveFile", request.parentWindow, request.title, {}, 1};
    dialog.options["current_name"] = sdbus::Variant(request.currentName);
    const auto paths = ask(std::move(dialog), std::move(stop));
    if (paths.empty())
        return std::nullopt;
    return paths.front();
}

std::vector<std::filesystem::path> PortalFileChooser::ask(Dialog dialog, std::stop_token stop) {
    std::unique_ptr<sdbus::IConnection> connection;
    std::unique_ptr<sdbus::IProxy> desktop;
    std::uint32_t version = 0;
    try {
        connection = sdbus::createSessionBusConnection();
        desktop = sdbus::createProxy(*connection, DESKTOP_NAME, DESKTOP_PATH);
        version = desktop->getProperty("version").onInterface(FILE_CHOOSER).get<std::uint32_t>();
    } catch (const sdbus::Error& error) {
        throw FileChooserUnavailable(std::string("The desktop portal has no file chooser: ") + error.what());
    }
    if (version < dialog.minVersion)
        throw FileChooserUnavailable("The desktop portal's file chooser is too old for this dialog");

    const std::string token = "orveltide" + std::to_string(++tokens_);
    const std::string predicted = requestPathOf(connection->getUniqueName(), token);
    auto answer = std::make_shared<Answer>();
    std::unique_ptr<sdbus::IProxy> request;
    sdbus::ObjectPath handle;
    {
        // The connection's loop ends with the dialog's work, before the proxies on it go.
        std::optional<BusLoop> loop;
        try {
            request = subscribe(*connection, predicted, answer);
            loop.emplace(*connection, "The file chooser", [answer] {
                const std::lock_guard lock(answer->mutex);
                answer->lost = true;
                answer->changed.notify_all();
            });
            dialog.options["handle_token"] = sdbus::Variant(token);
            desktop->callMethod(dialog.method)
                .onInterface(FILE_CHOOSER)
                .withArguments(dialog.parentWindow, dialog.title, dialog.options)
                .storeResultsTo(handle);
            // A portal that does not follow the token answers on the path it returned.
            if (handle != predicted)
                request = subscribe(*connection, handle, answer);
        } catch (const sdbus::Error& error) {
            throw FileChooserFailed(std::string("The file chooser could not be opened: ") + error.what());
        }

        std::optional<std::uint32_t> response;
        std::vector<std::string> uris;
        bool lost = false;
        {
            const std::stop_callback wake(stop, [&answer] {
                const std::lock_guard lock(answer->mutex);
                answer->changed.notify_all();
            });
            std::unique_lock lock(answer->mutex);
            answer->changed.wait(lock,
                                 [&] { return answer->response.has_value() || answer->lost || stop.stop_requested(); });
            response = answer->response;
            uris = std::move(answer->uris);
            lost = answer->lost;
        }
        if (!response && lost)
            throw FileChooserFailed("The file chooser failed");
        if (!response) {
            try {
                auto open = sdbus::createProxy(*connection, DESKTOP_NAME, handle);
                open->callMethod(open->createMethodCall(REQUEST, "Close"));
            } catch (const sdbus::Error&) {
                // The dialog closed on its own meanwhile.
            }
            throw concurrent::CancelledError{};
        }
        if (*response == CANCELLED)
            return {};
        if (*response != PICKED)
            throw FileChooserFailed("The file chooser failed");
        std::vector<std::filesystem::path> paths;
        for (const auto& uri : uris)
            if (auto path = pathOfFileAddress(uri))
                paths.push_back(std::move(*path));
        return paths;
    }
}

}  // namespace orv::platform::portal
