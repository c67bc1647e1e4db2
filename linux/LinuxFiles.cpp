#include "linux/LinuxFiles.hpp"

#include "linux/MusicFolderWalk.hpp"
#include "linux/PickedFile.hpp"
#include "linux/Res.hpp"
#include "platform/portal/FirstAvailableChooser.hpp"

namespace orv::linux {

namespace {

namespace portal = platform::portal;

// Marks the chooser closed when the asking ends, however it ends.
struct ChooserOpen {
    std::shared_ptr<std::atomic<bool>> choosing;
    ~ChooserOpen() { choosing->store(false); }
};

}  // namespace

LinuxFiles::LinuxFiles(Collaborators collaborators) : c_(std::move(collaborators)) {}

std::function<void(const catalog::MusicImporter::Pick&, std::stop_token)> LinuxFiles::importInto(
    std::shared_ptr<catalog::MusicImporter> importer) {
    return [importer = std::move(importer)](const catalog::MusicImporter::Pick& pick, std::stop_token stop) {
        importer->import(pick, std::move(stop));
    };
}

portal::OpenRequest LinuxFiles::openRequest(const ui::resources::TextResource& title, bool multiple,
                                            bool directory) const {
    return {c_.text(title), multiple, directory, portal::parentWindowOf(c_.x11Window ? c_.x11Window() : std::nullopt)};
}

platform::concurrent::JobPtr LinuxFiles::pickMusicFiles() {
    return choose(
        openRequest(Res::string::picker_music_files(), true, false),
        [this](std::vector<std::filesystem::path> paths, std::stop_token stop) {
            catalog::MusicImporter::PickedFiles picked;
            for (auto& path : paths)
                picked.push_back(std::make_shared<PickedFile>(std::move(path), "", c_.files));
            c_.importMusic([&picked](std::stop_token) { return picked; }, stop);
        },
        [this](std::stop_token) { c_.log->warn(portal::FirstAvailableChooser::NO_CHOOSER); });
}

platform::concurrent::JobPtr LinuxFiles::pickMusicFolder() {
    return choose(
        openRequest(Res::string::picker_music_folder(), false, true),
        [this](std::vector<std::filesystem::path> paths, std::stop_token stop) {
            const std::filesystem::path folder = paths.front();
            c_.importMusic(
                [this, &folder](std::stop_token walkStop) { return walkMusicFolder(c_.files, folder, walkStop); },
                stop);
        },
        [this](std::stop_token) { c_.log->warn(portal::FirstAvailableChooser::NO_CHOOSER); });
}

platform::concurrent::JobPtr LinuxFiles::pickOne(const ui::resources::TextResource& title, OnePick onPicked) {
    return choose(
        openRequest(title, false, false),
        [onPicked](std::vector<std::filesystem::path> paths, std::stop_token stop) {
            onPicked(std::move(paths.front()), stop);
        },
        [onPicked](std::stop_token stop) { onPicked(std::nullopt, stop); });
}

void LinuxFiles::styleWindows(bool dark) {
    if (c_.styleWindow)
        c_.styleWindow(dark);
}

platform::concurrent::JobPtr LinuxFiles::choose(portal::OpenRequest request, Chosen chosen,
                                                std::function<void(std::stop_token)> noChooser) {
    if (choosing_->exchange(true))
        return nullptr;
    return c_.scope->launchBlocking(
        c_.io, [this, choosing = choosing_, request = std::move(request), chosen = std::move(chosen),
                noChooser = std::move(noChooser)](std::stop_token stop) {
            std::vector<std::filesystem::path> paths;
            bool available = true;
            {
                const ChooserOpen open{choosing};
                try {
                    paths = c_.chooser->open(request, stop);
                } catch (const portal::FileChooserUnavailable&) {
                    available = false;
                } catch (const portal::FileChooserFailed& error) {
                    c_.log->error("The file chooser failed", error);
                    return;
                }
            }
            if (!available) {
                noChooser(stop);
                return;
            }
            if (paths.empty())
                return;
            try {
                chosen(std::move(paths), stop);
            } catch (const std::exception& error) {
                c_.log->error("Could not take the picked files", error);
            }
        });
}

}  // namespace orv::linux
