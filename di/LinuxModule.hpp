#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/addons/AddOnDownloader.hpp"
#include "core/catalog/CatalogLog.hpp"
#include "core/catalogdata/CatalogRepository.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/localization/AppLanguageFlow.hpp"
#include "core/preferences/CurrentPreferences.hpp"
#include "core/preferences/PreferencesRepository.hpp"
#include "core/userdata/UserData.hpp"
#include "design/component/OrvelArtwork.hpp"
#include "di/Single.hpp"
#include "linux/AppFolders.hpp"
#include "linux/EmblemPictures.hpp"
#include "linux/Environment.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "linux/LinuxArtwork.hpp"
#include "linux/LinuxBundledMusic.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "linux/LinuxFiles.hpp"
#include "linux/LinuxLanguage.hpp"
#include "linux/LinuxMusicFolder.hpp"
#include "platform/concurrent/Flow.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/Subscription.hpp"
#include "playback/api/AudioDecoderFactory.hpp"
#include "playback/api/PlaybackController.hpp"
#include "playback/api/PlaybackItemResolver.hpp"
#include "playback/api/PlaybackModeStore.hpp"
#include "playback/api/TimingPolicy.hpp"
#include "playback/linux/DecoderPump.hpp"
#include "playback/linux/LinuxAudioEngine.hpp"
#include "services/addons/AddOnInstaller.hpp"
#include "services/favoritesbackup/FavoritesBackup.hpp"
#include "services/library/CatalogRefresher.hpp"
#include "services/library/LibrarySoundtrackStore.hpp"
#include "services/library/MusicImporter.hpp"
#include "services/pictures/PictureFetcher.hpp"
#include "services/playlistfiles/PlaylistFileJobs.hpp"

namespace orv::di {

struct LinuxModuleOptions {
    // The bundle (share/orveltide): the built-in music lies in its "nsf" folder.
    std::filesystem::path bundle{};
    // The decoder helper program (orveltide-decoder): every file is decoded and probed in a process of it, so a
    // decoder that crashes or hangs fails its track instead of ending the app. Empty: the decoders run in this
    // process (the container's own tests).
    std::filesystem::path decoderHelper{};
    // The program's version; part of the built-in music's content version.
    std::string buildVersion{};
    // Where the app's folder is found (ORVELTIDE_HOME, XDG_DATA_HOME, HOME).
    linux::EnvironmentLookup environment = linux::systemEnvironment();
    // The main thread's dispatcher: the main scope, the controller and the audio engine run there.
    std::shared_ptr<platform::concurrent::MainDispatcher> main{};
    // The log of the catalog, library and backup code; LinuxLog on standard output when none.
    std::shared_ptr<core::catalog::CatalogLog> log{};
    // The system's preferred language, the app language while the preferences hold no pick; one of its own over
    // `environment` when none.
    std::shared_ptr<linux::LinuxLanguage> language{};
    // The language the app runs in (the frame's texts, the catalog's names, the queue's titles and the pictures'
    // search follow it); when none, the container's own over the current preferences and `language`.
    std::shared_ptr<core::localization::AppLanguageFlow> appLanguage{};
    // The title of a track without one, from its position in its game.
    std::function<std::string(std::int32_t position)> untitledTrackTitle{};
    // A text of a string table in the app's language (the file choosers' titles).
    std::function<std::string(const ui::resources::TextResource&)> text{};
    // Where the add-on packs are listed, and the authority their server is trusted by in place of the system's;
    // none: the build setting's index and the system's authorities (tests serve packs from 127.0.0.1).
    std::optional<std::string> addOnIndexUrl{};
    std::optional<std::string> addOnAuthorityPem{};
};

// The services of the app, each built once on its first request, from the entries it needs, on the asking thread
// (see Single). Nothing is built before it is asked for; nothing is ever closed or dropped: the module lives as
// long as the process. Accessors of one object under several types give that same object.
// Thread affinity: any thread; the controller, the engine and the main scope belong to the main thread, and their
// first request must come from there.
class LinuxModule {
  public:
    explicit LinuxModule(LinuxModuleOptions options);
    // The app never ends the module (its services live as long as the process); tests do: both scopes are
    // cancelled first, the app scope's jobs are waited for, and, on the main thread, what the cancellation leaves
    // to unwind runs before the services go.
    ~LinuxModule();
    LinuxModule(const LinuxModule&) = delete;
    LinuxModule& operator=(const LinuxModule&) = delete;

    const std::shared_ptr<core::catalog::CatalogLog>& log() const { return options_.log; }
    const std::filesystem::path& bundle() const { return options_.bundle; }

    // A supervisor scope on the background pool, never cancelled by the app.
    platform::concurrent::Scope& appScope();
    // A supervisor scope on the main thread.
    platform::concurrent::Scope& mainScope();

    std::shared_ptr<core::preferences::PreferencesRepository> preferencesRepository();
    // Holds none until the preferences file was read, then the stored values (or the defaults).
    std::shared_ptr<core::preferences::CurrentPreferences> currentPreferences();
    // The app language: the module's one instance.
    std::shared_ptr<core::localization::AppLanguageFlow> appLanguage();
    // catalog.db, excluded from the backup.
    std::shared_ptr<core::database::CatalogDatabase> catalogDatabase();
    std::shared_ptr<core::catalogdata::CatalogRepository> catalogRepository();
    std::shared_ptr<linux::LinuxBundledMusic> bundledMusic();
    // imported-music: neither made nor marked here (it stays in the user's backups).
    std::shared_ptr<linux::LinuxMusicFolder> musicFolder();
    // add-ons and add-on-downloads, made and excluded from the backup.
    std::shared_ptr<linux::LinuxAddOnStorage> addOnStorage();
    // fetched-artwork, made and excluded from the backup.
    std::shared_ptr<linux::LinuxFetchedPictures> fetchedPictures();
    std::shared_ptr<services::library::LibrarySoundtrackStore> librarySoundtrackStore();
    std::shared_ptr<core::catalog::SoundtrackFileStore> soundtrackFileStore();
    // GSF, then KSS, then game-music-emu, which takes any bytes.
    std::shared_ptr<playback::api::AudioDecoderFactory> audioDecoderFactory();
    // The decoders' probe, with what an import learnt of the files it stored.
    std::shared_ptr<services::library::RememberedProbes> soundtrackFileInspector();
    std::shared_ptr<core::catalogdata::CatalogSeeder> catalogSeeder();
    std::shared_ptr<services::library::CatalogRefresher> catalogRefresher();
    std::shared_ptr<services::library::MusicImporter> musicImporter();
    std::shared_ptr<core::userdata::ImportedMusicRepository> importedMusicRepository();
    // Title pictures for imported games; its collector starts on the app scope when it is built.
    std::shared_ptr<services::pictures::PictureFetcher> pictureFetcher();
    std::shared_ptr<linux::LinuxArtwork> artwork();
    // The emblems as pictures for the desktop's media controls, in the cache's "emblems".
    std::shared_ptr<linux::EmblemPictures> emblemPictures();
    // user.db, never marked: the user's own data goes into backups.
    std::shared_ptr<core::userdata::UserData> userData();
    std::shared_ptr<core::userdata::UserDataStatus> userDataStatus();
    std::shared_ptr<core::userdata::FavoritesRepository> favoritesRepository();
    std::shared_ptr<services::favoritesbackup::FavoritesBackup> favoritesBackup();
    std::shared_ptr<services::favoritesbackup::FavoritesBackupRepository> favoritesBackupRepository();
    std::shared_ptr<core::userdata::PlayHistoryRepository> playHistoryRepository();
    std::shared_ptr<core::userdata::PlaylistRepository> playlistRepository();
    std::shared_ptr<services::playlistfiles::PlaylistFileJobs> playlistFiles();
    std::shared_ptr<services::playlistfiles::PlaylistTransfer> playlistTransfer();
    std::shared_ptr<playback::api::PlaybackItemResolver> playbackItemResolver();
    std::shared_ptr<playback::api::PlaybackModeStore> playbackModeStore();
    // Main thread. Throws StateError "No memory for the audio ring" (the entry stays unbuilt).
    std::shared_ptr<playback::linux::LinuxAudioEngine> audioEngine();
    // Main thread.
    std::shared_ptr<playback::api::PlaybackController> playbackController();
    std::shared_ptr<core::addons::AddOnDownloader> addOnDownloader();
    // Its first load of the installed packs starts on the app scope when it is built.
    std::shared_ptr<services::addons::AddOnInstaller> addOnInstaller();
    std::shared_ptr<core::addons::AddOnRepository> addOnRepository();
    // The screens' picture cache over LinuxArtwork, its loads on the background pool. Main thread.
    std::shared_ptr<design::component::ArtworkImages> artworkImages();
    // The music pickers (and the chooser for one file), importing on the app scope. Main thread.
    std::shared_ptr<linux::LinuxFiles> files();
    // Who marks the app's window dark or light, and the X11 id the choosers sit on; the host sets them once it has
    // its window (before, both do nothing).
    void setWindow(std::function<void(bool dark)> styleWindow, std::function<std::optional<std::uint64_t>()> x11Window);

    // The count of engine commands waiting, shared by the engine's pump and the GSF and KSS decoders so that a
    // long seek stops for a newer command.
    const playback::linux::DecoderPump::CommandsWaiting& commandsWaiting() const { return commandsWaiting_; }

    // What the controller is built with, also for tests: the default length and fade of the present preferences
    // (the defaults until they are read), and the length of song `track` of source bytes (none outside the
    // file's songs or without a length of its own).
    playback::api::TimingPolicy timingPolicy();
    std::optional<std::int64_t> trackLength(std::span<const std::uint8_t> bytes, std::int32_t track);
    // Whether the catalog cannot answer for the player's kept queue: it cannot be read, or it is being built.
    platform::concurrent::Flow<bool> catalogUnready();

  private:
    std::filesystem::path childOfRoot(std::string_view name);
    std::shared_ptr<platform::concurrent::Scope> sharedAppScope();

    LinuxModuleOptions options_;
    std::shared_ptr<platform::files::FileSystem> files_;
    std::shared_ptr<linux::AppFolders> folders_;
    playback::linux::DecoderPump::CommandsWaiting commandsWaiting_;

    Single<platform::concurrent::Scope> appScope_;
    Single<platform::concurrent::Scope> mainScope_;
    Single<core::preferences::PreferencesRepository> preferencesRepository_;
    Single<core::preferences::CurrentPreferences> currentPreferences_;
    Single<core::localization::AppLanguageFlow> appLanguage_;
    Single<core::database::CatalogDatabase> catalogDatabase_;
    Single<core::catalogdata::CatalogRepository> catalogRepository_;
    Single<linux::LinuxBundledMusic> bundledMusic_;
    Single<linux::LinuxMusicFolder> musicFolder_;
    Single<linux::LinuxAddOnStorage> addOnStorage_;
    Single<linux::LinuxFetchedPictures> fetchedPictures_;
    Single<services::library::LibrarySoundtrackStore> librarySoundtrackStore_;
    Single<playback::api::AudioDecoderFactory> audioDecoderFactory_;
    Single<services::library::RememberedProbes> soundtrackFileInspector_;
    Single<core::catalogdata::CatalogSeeder> catalogSeeder_;
    Single<services::library::CatalogRefresher> catalogRefresher_;
    Single<services::library::MusicImporter> musicImporter_;
    Single<services::pictures::PictureFetcher> pictureFetcher_;
    Single<linux::LinuxArtwork> artwork_;
    Single<linux::EmblemPictures> emblemPictures_;
    Single<core::userdata::UserData> userData_;
    Single<services::favoritesbackup::FavoritesBackup> favoritesBackup_;
    Single<services::playlistfiles::PlaylistFileJobs> playlistFiles_;
    Single<playback::api::PlaybackItemResolver> playbackItemResolver_;
    Single<playback::api::PlaybackModeStore> playbackModeStore_;
    Single<playback::linux::LinuxAudioEngine> audioEngine_;
    Single<playback::api::PlaybackController> playbackController_;
    Single<core::addons::AddOnDownloader> addOnDownloader_;
    Single<services::addons::AddOnInstaller> addOnInstaller_;
    Single<design::component::ArtworkImages> artworkImages_;
    Single<linux::LinuxFiles> linuxFiles_;
    struct Window {
        std::mutex mutex;
        std::function<void(bool)> style;
        std::function<std::optional<std::uint64_t>()> x11;
    };
    std::shared_ptr<Window> window_ = std::make_shared<Window>();
    // The controller's language watcher, kept for the life of the module.
    std::shared_ptr<platform::concurrent::Subscription> languageWatcher_;
};

}  // namespace orv::di
