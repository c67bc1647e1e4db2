#include "platform/portal/PortalFileChooser.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/portal/FileAddress.hpp"
#include "platform/portal/PortalRequest.hpp"

namespace orv::platform::portal {

namespace {

using Options = std::map<std::string, sdbus::Variant>;

// The first version of the interface that chooses folders.
constexpr std::uint32_t FOLDERS_VERSION = 3;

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

    std::optional<PortalAnswer> answer;
    try {
        answer = askPortal(
            *connection,
            [&](const std::string& token) {
                dialog.options["handle_token"] = sdbus::Variant(token);
                sdbus::ObjectPath handle;
                desktop->callMethod(dialog.method)
                    .onInterface(FILE_CHOOSER)
                    .withArguments(dialog.parentWindow, dialog.title, dialog.options)
                    .storeResultsTo(handle);
                return handle;
            },
            std::move(stop), "The file chooser");
    } catch (const sdbus::Error& error) {
        throw FileChooserFailed(std::string("The file chooser could not be opened: ") + error.what());
    }
    if (!answer || (answer->response != PortalAnswer::DONE && answer->response != PortalAnswer::CANCELLED))
        throw FileChooserFailed("The file chooser failed");
    if (answer->response == PortalAnswer::CANCELLED)
        return {};
    std::vector<std::filesystem::path> paths;
    for (const auto& uri : answer->uris)
        if (auto path = pathOfFileAddress(uri))
            paths.push_back(std::move(*path));
    return paths;
}

}  // namespace orv::platform::portal
