#include "platform/portal/FirstAvailableChooser.hpp"

#include "platform/portal/DialogProgramChooser.hpp"
#include "platform/portal/PortalFileChooser.hpp"

namespace orv::platform::portal {

namespace {

// What the first available chooser answers to `ask`.
template <typename Ask>
auto firstAnswer(const std::vector<std::shared_ptr<FileChooser>>& choosers, const Ask& ask) {
    for (const auto& chooser : choosers) {
        try {
            return ask(*chooser);
        } catch (const FileChooserUnavailable&) {
            // The next one may do.
        }
    }
    throw FileChooserUnavailable(FirstAvailableChooser::NO_CHOOSER);
}

}  // namespace

FirstAvailableChooser::FirstAvailableChooser(std::vector<std::shared_ptr<FileChooser>> choosers)
    : choosers_(std::move(choosers)) {}

std::vector<std::filesystem::path> FirstAvailableChooser::open(const OpenRequest& request, std::stop_token stop) {
    return firstAnswer(choosers_, [&](FileChooser& chooser) { return chooser.open(request, stop); });
}

std::optional<std::filesystem::path> FirstAvailableChooser::save(const SaveRequest& request, std::stop_token stop) {
    return firstAnswer(choosers_, [&](FileChooser& chooser) { return chooser.save(request, stop); });
}

std::shared_ptr<FileChooser> desktopFileChooser() {
    return std::make_shared<FirstAvailableChooser>(std::vector<std::shared_ptr<FileChooser>>{
        std::make_shared<PortalFileChooser>(), std::make_shared<DialogProgramChooser>(DialogProgram::ZENITY),
        std::make_shared<DialogProgramChooser>(DialogProgram::KDIALOG)});
}

}  // namespace orv::platform::portal
