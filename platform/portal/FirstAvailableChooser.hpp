#pragma once

#include <memory>
#include <vector>

#include "platform/portal/FileChooser.hpp"

namespace orv::platform::portal {

// Asks the first of its choosers that is available here: one that throws FileChooserUnavailable hands the
// request to the next. With none left it throws FileChooserUnavailable(NO_CHOOSER). Thread affinity: any thread.
class FirstAvailableChooser final : public FileChooser {
  public:
    static constexpr const char* NO_CHOOSER = "No file chooser on this desktop";

    explicit FirstAvailableChooser(std::vector<std::shared_ptr<FileChooser>> choosers);

    std::vector<std::filesystem::path> open(const OpenRequest& request, std::stop_token stop) override;
    std::optional<std::filesystem::path> save(const SaveRequest& request, std::stop_token stop) override;

  private:
    std::vector<std::shared_ptr<FileChooser>> choosers_;
};

// The desktop's choosers in the order they are tried: the portal, then zenity, then kdialog.
std::shared_ptr<FileChooser> desktopFileChooser();

}  // namespace orv::platform::portal
