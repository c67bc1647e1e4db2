#include "platform/portal/FileManager.hpp"

#include <fcntl.h>
#include <sdbus-c++/sdbus-c++.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <vector>

#include "platform/portal/FileAddress.hpp"
#include "platform/portal/PortalRequest.hpp"

namespace orv::platform::portal {

namespace {

constexpr const char* FILE_MANAGER_NAME = "org.freedesktop.FileManager1";
constexpr const char* FILE_MANAGER_PATH = "/org/freedesktop/FileManager1";
constexpr const char* OPEN_URI = "org.freedesktop.portal.OpenURI";

bool showItems(sdbus::IConnection& bus, const std::filesystem::path& file) {
    try {
        auto manager = sdbus::createProxy(bus, FILE_MANAGER_NAME, FILE_MANAGER_PATH);
        manager->callMethod("ShowItems")
            .onInterface(FILE_MANAGER_NAME)
            .withArguments(std::vector<std::string>{fileAddressOf(file)}, std::string());
        return true;
    } catch (const sdbus::Error&) {
        return false;
    }
}

bool openDirectory(sdbus::IConnection& bus, const std::filesystem::path& file, const std::string& parentWindow,
                   std::stop_token stop) {
    const int descriptor = ::open(file.c_str(), O_PATH | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    try {
        // The bus message keeps its own duplicate; ours is closed when the handle goes.
        const sdbus::UnixFd handle(descriptor, sdbus::adopt_fd);
        auto desktop = sdbus::createProxy(bus, PORTAL_NAME, PORTAL_PATH);
        const std::optional<PortalAnswer> answer = askPortal(
            bus,
            [&](const std::string& token) {
                sdbus::ObjectPath request;
                desktop->callMethod("OpenDirectory")
                    .onInterface(OPEN_URI)
                    .withArguments(parentWindow, handle,
                                   std::map<std::string, sdbus::Variant>{{"handle_token", sdbus::Variant(token)}})
                    .storeResultsTo(request);
                return request;
            },
            std::move(stop), "The file manager");
        return answer && answer->response == PortalAnswer::DONE;
    } catch (const sdbus::Error&) {
        return false;
    }
}

}  // namespace

bool showInFileManager(const std::filesystem::path& file, const std::string& parentWindow, std::stop_token stop) {
    std::unique_ptr<sdbus::IConnection> bus;
    try {
        bus = sdbus::createSessionBusConnection();
    } catch (const sdbus::Error&) {
        return false;
    }
    return showItems(*bus, file) || openDirectory(*bus, file, parentWindow, std::move(stop));
}

}  // namespace orv::platform::portal
