#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/catalog/CatalogLog.hpp"
#include "core/userdata/BackupFile.hpp"
#include "platform/concurrent/Dispatcher.hpp"
#include "platform/concurrent/Job.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/Task.hpp"
#include "platform/files/FileSystem.hpp"
#include "platform/portal/FileChooser.hpp"
#include "services/favoritesbackup/FavoritesBackup.hpp"
#include "services/library/MusicImporter.hpp"
#include "services/playlistfiles/PlaylistFileJobs.hpp"
#include "ui/resources/LocalizedResource.hpp"

namespace orv::linux {

// How the user hands files to the app and takes them out: the file chooser for music files, a music folder (walked
// for what can be imported) and one file for a restore or an import; the favorites backup and the playlist saved
// where the user chooses, restored and imported from a picked file, and the playlist shared as a file shown in the
// file manager; and the light or dark style of the app's window. The
// operations run on the main thread and return at once; each starts one blocking job on the IO pool in the app
// scope, which waits for the chooser under the job's stop token and then does the work. One chooser at a time: a
// request while one is open is ignored. Without any chooser the music pickers log "No file chooser on this desktop"
// and tell the screens through `noMusicChooser`.
// Thread affinity: the main thread.
class LinuxFiles {
  public:
    struct Collaborators {
        // Imports what a pick gives, blocking (the music importer's import).
        std::function<void(const services::library::MusicImporter::Pick&, std::stop_token)> importMusic;
        std::shared_ptr<platform::portal::FileChooser> chooser;
        std::shared_ptr<platform::files::FileSystem> files;
        std::shared_ptr<platform::concurrent::Scope> scope;
        platform::concurrent::DispatcherPtr io;
        std::shared_ptr<core::catalog::CatalogLog> log;
        // A text of the linux string table in the app's language.
        std::function<std::string(const ui::resources::TextResource&)> text;
        // The X11 id of the app's window, for the dialogs to sit on; none on Wayland or without a window.
        std::function<std::optional<std::uint64_t>()> x11Window;
        // Marks the app's window dark or light for the desktop.
        std::function<void(bool)> styleWindow;
        // The services whose jobs the five file operations start; an operation whose service is missing does
        // nothing.
        std::shared_ptr<services::favoritesbackup::FavoritesBackup> backup{};
        std::shared_ptr<services::playlistfiles::PlaylistFileJobs> playlists{};
        // Where a shared playlist is written (asked in the job; it may fail): a folder of the app's own, never the
        // shared temporary folder.
        std::function<std::filesystem::path()> sharedFolder{};
        // Shows a file in the desktop's file manager (platform/portal's showInFileManager by default); false
        // when nothing could, and the playlist's notice then tells the user where the file is.
        std::function<bool(const std::filesystem::path&, const std::string& parentWindow, std::stop_token stop)>
            showFile{};
        // Tells the screens that adding music found no file chooser (the importer's noFileChooser); none: only
        // the warning is logged.
        std::function<void()> noMusicChooser{};
    };

    // The file a shared playlist is written to, in `sharedFolder`.
    static constexpr const char* SHARED_PLAYLIST = "orveltide-playlist.m3u8";

    // Called in the job with the picked file, or with none when there is no file chooser on this desktop.
    using OnePick = std::function<void(std::optional<std::filesystem::path>, std::stop_token)>;

    explicit LinuxFiles(Collaborators collaborators);

    // The importer's import as `importMusic`.
    static std::function<void(const services::library::MusicImporter::Pick&, std::stop_token)> importInto(
        std::shared_ptr<services::library::MusicImporter> importer);

    // The job each starts; none when a chooser is already open.
    platform::concurrent::JobPtr pickMusicFiles();
    platform::concurrent::JobPtr pickMusicFolder();
    // Lets the user pick one file under `title`; a cancel calls nothing.
    platform::concurrent::JobPtr pickOne(const ui::resources::TextResource& title, OnePick onPicked);

    // The favorites backup and the playlist export: the job asks the save dialog (offering the dated name) and
    // writes the chosen file; the service's working state lasts until the user has chosen or cancelled.
    platform::concurrent::JobPtr backUpFavorites();
    platform::concurrent::JobPtr exportPlaylist();
    // Lets the user pick a backup or a playlist, then restores or imports it; a cancel starts nothing. Without a
    // chooser the service publishes NO_FILE_MANAGER (NO_APP for the playlist), as for saving.
    platform::concurrent::JobPtr restoreFavorites();
    platform::concurrent::JobPtr importPlaylist();
    // Writes the playlist's text to SHARED_PLAYLIST and shows it in the file manager, in the service's share job:
    // a text that cannot be built or written shows nothing (the service publishes why), and a file nothing could
    // show is told by its path (SharedAt).
    platform::concurrent::JobPtr sharePlaylist();

    void styleWindows(bool dark);

  private:
    using Chosen = std::function<void(std::vector<std::filesystem::path>, std::stop_token)>;
    // Starts the job that opens the chooser and hands a non-empty answer to `chosen`; `noChooser` runs instead
    // when there is none.
    platform::concurrent::JobPtr choose(platform::portal::OpenRequest request, Chosen chosen,
                                        std::function<void(std::stop_token)> noChooser);
    platform::portal::OpenRequest openRequest(const ui::resources::TextResource& title, bool multiple,
                                              bool directory) const;
    std::string parentWindow() const;
    // Without a chooser for music: the warning, and the screens are told.
    void noMusicChooser() const;
    // The file a backup or an export saves, offering `name` under the chooser title `title`.
    std::shared_ptr<core::userdata::BackupFile> fileToSave(const ui::resources::TextResource& title,
                                                           std::string name) const;
    // The picked file of a restore or import, or for none (no chooser) one whose read fails as NO_FILE_MANAGER.
    std::shared_ptr<core::userdata::BackupFile> pickedFile(std::optional<std::filesystem::path> picked) const;
    platform::concurrent::Task<void> share();

    Collaborators c_;
    std::shared_ptr<std::atomic<bool>> choosing_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace orv::linux
