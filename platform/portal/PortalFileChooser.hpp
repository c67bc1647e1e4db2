#pragma once

#include "platform/portal/FileChooser.hpp"
#include "platform/portal/PortalRequest.hpp"

namespace orv::platform::portal {

// The desktop portal's file chooser ("org.freedesktop.portal.FileChooser" of "org.freedesktop.portal.Desktop")
// over the session bus. Each dialog gets a connection of its own: the answer (the Request's Response signal) is
// subscribed on the path the portal will use, predicted from a "handle_token", before the dialog is asked for.
// Only file:// addresses are taken from an answer. Folders need version 3 of the interface; an older portal, no
// session bus or no portal at all is FileChooserUnavailable, so a caller can try another chooser.
// Thread affinity: any thread; dialogs may be open from several threads at once.
class PortalFileChooser final : public FileChooser {
  public:
    static constexpr const char* DESKTOP_NAME = PORTAL_NAME;
    static constexpr const char* DESKTOP_PATH = PORTAL_PATH;
    static constexpr const char* FILE_CHOOSER = "org.freedesktop.portal.FileChooser";
    static constexpr const char* REQUEST = PORTAL_REQUEST;

    std::vector<std::filesystem::path> open(const OpenRequest& request, std::stop_token stop) override;
    std::optional<std::filesystem::path> save(const SaveRequest& request, std::stop_token stop) override;

  private:
    struct Dialog;
    std::vector<std::filesystem::path> ask(Dialog dialog, std::stop_token stop);
};

}  // namespace orv::platform::portal
