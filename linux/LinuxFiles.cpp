/*
 * Connects the desktop's file dialogs to the music importer, the favorites backup and the playlist
 * jobs. Picks go through choose(), which lets one open dialog exist at a time, waits for the
 * answer in a blocking job and hands non-empty answers to a callback in that same job. Saving
 * takes another path: a coroutine gives the service a file object that holds the save request and
 * the chooser, outside the one-dialog flag. A missing chooser travels as an empty pick, which
 * becomes a file object that throws, so the service itself meets the problem.
 */
#include "linux/LinuxFiles.hpp"

#include "core/userdata/FavoritesBackupException.hpp"
#include "linux/ExportNames.hpp"
#include "linux/ExportedFile.hpp"
#include "linux/MusicFolderWalk.hpp"
#include "linux/PickedFile.hpp"
#include "linux/Res.hpp"
#include "platform/concurrent/WithContext.hpp"
#include "platform/files/IoError.hpp"
#include "platform/portal/FileManager.hpp"
#include "platform/portal/FirstAvailableChooser.hpp"

namespace orv::linux {

namespace {

namespace portal = platform::portal;

// Marks the chooser closed when the asking ends, however it ends.
struct ChooserOpen {
    // Shared with the LinuxFiles object whose choose() set it to true; the job's own reference
    // keeps the flag alive until it is cleared.
    std::shared_ptr<std::atomic<bool>> choosing;
    ~ChooserOpen() { choosing->store(false); }
};

// The picked file when there is no chooser on this desktop: its read fails as the saving does.
class NoChooserFile final : public core::userdata::BackupFile {
  public:
    std::vector<std::uint8_t> read(std::size_t, std::stop_token) override { throw noChooser(); }
    void write(std::span<const std::uint8_t>, std::stop_token) override { throw noChooser(); }

  private:
    static core::userdata::FavoritesBackupException noChooser() {
        return {core::userdata::BackupProblem::NO_FILE_MANAGER, portal::FirstAvailableChooser::NO_CHOOSER};
    }
};

}  // namespace

LinuxFiles::LinuxFiles(Collaborators collaborators) : c_(std::move(collaborators)) {
    // Filled in once here, so share() can call showFile without a check. sharedFolder has no such
    // default and must be given wherever playlists are to be shared.
    if (!c_.showFile)
        c_.showFile = portal::showInFileManager;
}

std::function<void(const services::library::MusicImporter::Pick&, std::stop_token)> LinuxFiles::importInto(
    std::shared_ptr<services::library::MusicImporter> importer) {
    // The closure shares ownership of the importer, which therefore lives as long as the returned
    // function or a copy of it.
    return [importer = std::move(importer)](const services::library::MusicImporter::Pick& pick, std::stop_token stop) {
        importer->import(pick, std::move(stop));
    };
}

std::string LinuxFiles::parentWindow() const {
    // An unset lookup is treated like a lookup that finds no window.
    return portal::parentWindowOf(c_.x11Window ? c_.x11Window() : std::nullopt);
}

portal::OpenRequest LinuxFiles::openRequest(const ui::resources::TextResource& title, bool multiple,
                                            bool directory) const {
    // The title and the parent window are read here, on the caller's thread before the job starts,
    // so the job works with plain values.
    return {c_.text(title), multiple, directory, parentWindow()};
}

void LinuxFiles::noMusicChooser() const {
    c_.log->warn(portal::FirstAvailableChooser::NO_CHOOSER);
    if (c_.noMusicChooser)
        c_.noMusicChooser();
}

platform::concurrent::JobPtr LinuxFiles::pickMusicFiles() {
    return choose(
        openRequest(Res::string::picker_music_files(), true, false),
        [this](std::vector<std::filesystem::path> paths, std::stop_token stop) {
            // The list may be lent to the import by reference, because importMusic blocks until
            // the import is over; it must not keep the callback beyond its return.
            services::library::MusicImporter::PickedFiles picked;
            for (auto& path : paths)
                picked.push_back(std::make_shared<PickedFile>(std::move(path), "", c_.files));
            c_.importMusic([&picked](std::stop_token) { return picked; }, stop);
        },
        [this](std::stop_token) { noMusicChooser(); });
}

platform::concurrent::JobPtr LinuxFiles::pickMusicFolder() {
    return choose(
        openRequest(Res::string::picker_music_folder(), false, true),
        [this](std::vector<std::filesystem::path> paths, std::stop_token stop) {
            // front() is valid because choose() never passes on an empty answer. The folder is
            // walked only when the importer calls the callback, under the stop token the importer
            // gives it, and the borrowed `folder` again relies on importMusic blocking.
            const std::filesystem::path folder = paths.front();
            c_.importMusic(
                [this, &folder](std::stop_token walkStop) { return walkMusicFolder(c_.files, folder, walkStop); },
                stop);
        },
        [this](std::stop_token) { noMusicChooser(); });
}

// The callback is copied into both outcomes: the first path when a file was picked, none when
// there is no chooser. A cancel reaches neither.
platform::concurrent::JobPtr LinuxFiles::pickOne(const ui::resources::TextResource& title, OnePick onPicked) {
    return choose(
        openRequest(title, false, false),
        [onPicked](std::vector<std::filesystem::path> paths, std::stop_token stop) {
            onPicked(std::move(paths.front()), stop);
        },
        [onPicked](std::stop_token stop) { onPicked(std::nullopt, stop); });
}

std::shared_ptr<core::userdata::BackupFile> LinuxFiles::fileToSave(const ui::resources::TextResource& title,
                                                                   std::string name) const {
    return std::make_shared<ExportedFile>(portal::SaveRequest{c_.text(title), std::move(name), parentWindow()},
                                          c_.chooser, c_.files);
}

// None becomes a file that throws on use rather than an early return, so the service is still
// started and runs into NO_FILE_MANAGER itself.
std::shared_ptr<core::userdata::BackupFile> LinuxFiles::pickedFile(std::optional<std::filesystem::path> picked) const {
    if (!picked)
        return std::make_shared<NoChooserFile>();
    return std::make_shared<PickedBackupFile>(std::move(*picked), c_.files);
}

platform::concurrent::JobPtr LinuxFiles::backUpFavorites() {
    if (!c_.backup)
        return nullptr;
    // The date is read as the job starts, before the service's turn.
    return c_.scope->launch([](LinuxFiles& self) -> platform::concurrent::Task<void> {
        // A reference of its own keeps the service alive across the co_await.
        auto backup = self.c_.backup;
        co_await backup->backUp(
            self.fileToSave(Res::string::picker_save_backup(), favoritesBackupName(backup->now()())));
    }(*this));
}

platform::concurrent::JobPtr LinuxFiles::exportPlaylist() {
    if (!c_.playlists)
        return nullptr;
    // The object is passed as a parameter, not captured: the lambda is a temporary that is gone
    // once launch() returns, while parameters are kept in the coroutine's frame. A capture would
    // dangle after the first suspension.
    return c_.scope->launch([](LinuxFiles& self) -> platform::concurrent::Task<void> {
        auto playlists = self.c_.playlists;
        co_await playlists->exportTo(
            self.fileToSave(Res::string::picker_export_playlist(), playlistExportName(playlists->now()())));
    }(*this));
}

platform::concurrent::JobPtr LinuxFiles::restoreFavorites() {
    if (!c_.backup)
        return nullptr;
    return pickOne(Res::string::picker_restore_favorites(),
                   [this](std::optional<std::filesystem::path> picked, std::stop_token) {
                       // The pick's job lasts until the restore has ended (one chooser at a time).
                       c_.scope->launch(c_.backup->restore(pickedFile(std::move(picked))))->joinBlocking();
                   });
}

platform::concurrent::JobPtr LinuxFiles::importPlaylist() {
    if (!c_.playlists)
        return nullptr;
    return pickOne(Res::string::picker_import_playlist(),
                   [this](std::optional<std::filesystem::path> picked, std::stop_token) {
                       // Runs inside the pick's job, on an IO thread, so it may block until the
                       // import has ended.
                       c_.scope->launch(c_.playlists->importFrom(pickedFile(std::move(picked))))->joinBlocking();
                   });
}

platform::concurrent::JobPtr LinuxFiles::sharePlaylist() {
    if (!c_.playlists)
        return nullptr;
    return c_.scope->launch(share());
}

platform::concurrent::Task<void> LinuxFiles::share() {
    // The parent window is read as the coroutine runs, before the service calls back with the
    // text. The callback's answer is none when the file was shown, otherwise the path to tell the
    // user.
    co_await c_.playlists->share([this, parent = parentWindow()](const std::vector<std::uint8_t>& text,
                                                                 std::stop_token stop) -> std::optional<std::string> {
        const std::filesystem::path folder = c_.sharedFolder();
        const std::filesystem::path file = folder / SHARED_PLAYLIST;
        c_.files->createDirectories(folder);
        // The folder must exist first, and the file must be complete before the file manager is
        // pointed at it. The name is fixed, so each share replaces the file of the one before.
        c_.files->writeAtomically(file, text, ".part");
        if (c_.showFile(file, parent, std::move(stop)))
            return std::nullopt;
        return file.string();
    });
}

void LinuxFiles::styleWindows(bool dark) {
    if (c_.styleWindow)
        c_.styleWindow(dark);
}

platform::concurrent::JobPtr LinuxFiles::choose(portal::OpenRequest request, Chosen chosen,
                                                std::function<void(std::stop_token)> noChooser) {
    // exchange() tests and sets in one step, so of two requests at once only one sees false and
    // goes on.
    if (choosing_->exchange(true))
        return nullptr;
    // The job uses `this`, so this object must outlive the jobs it starts in the scope.
    return c_.scope->launchBlocking(
        c_.io, [this, choosing = choosing_, request = std::move(request), chosen = std::move(chosen),
                noChooser = std::move(noChooser)](std::stop_token stop) {
            std::vector<std::filesystem::path> paths;
            bool available = true;
            {
                // The block ends the guard as soon as the dialog is done, also on a return or an
                // exception. Callbacks run after it, so a long import does not keep the next
                // dialog from opening.
                const ChooserOpen open{choosing};
                try {
                    paths = c_.chooser->open(request, stop);
                } catch (const portal::FileChooserUnavailable&) {
                    // Only noted here and handled below the block, so that noChooser also runs
                    // with the flag already cleared.
                    available = false;
                } catch (const portal::FileChooserFailed& error) {
                    // A chooser that exists but failed is logged and ends the job; neither
                    // callback runs.
                    c_.log->error("The file chooser failed", error);
                    return;
                }
            }
            if (!available) {
                noChooser(stop);
                return;
            }
            // An empty answer is a cancel.
            if (paths.empty())
                return;
            try {
                chosen(std::move(paths), stop);
            } catch (const std::exception& error) {
                // Failures of the callback, such as an import that throws, end here in the log and
                // do not leave the job.
                c_.log->error("Could not take the picked files", error);
            }
        });
}

}  // namespace orv::linux
