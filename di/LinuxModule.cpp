// The service container: one accessor per service, each a Single built from the entries it asks for.
#include "di/LinuxModule.hpp"

#include <exception>
#include <utility>

#include "core/addons/AddOnIndexAddress.hpp"
#include "core/addons/AddOnsHttpClient.hpp"
#include "core/addons/KnownAddOns.hpp"
#include "core/archive/ZlibGlue.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "di/CatalogPlayableTracks.hpp"
#include "di/CrashReports.hpp"
#include "linux/LinuxLanguage.hpp"
#include "linux/LinuxLog.hpp"
#include "linux/LinuxQueueStore.hpp"
#include "linux/NowMs.hpp"
#include "platform/concurrent/CancelledJobs.hpp"
#include "platform/concurrent/FlowOperators.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/http/CurlHttpClient.hpp"
#include "platform/portal/FirstAvailableChooser.hpp"
#include "playback/api/SourceBundle.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"
#include "playback/player/CatalogPlaybackItemResolver.hpp"
#include "playback/player/EnginePlaybackController.hpp"
#include "playback/player/PlaybackHooks.hpp"
#include "playback/player/PreferencesPlaybackModeStore.hpp"
#include "services/library/DecoderProbe.hpp"
#include "services/library/UserGameMarks.hpp"

namespace orv::di {

namespace concurrent = platform::concurrent;
using concurrent::Dispatchers;

namespace {

// The add-on downloads wait at most this long for a connection or for the next bytes; a long download that
// keeps receiving goes on.
constexpr std::int64_t ADD_ON_TIMEOUT_MS = 30'000;
// A title picture's download waits at most this long for a connection or for the next bytes.
constexpr std::int64_t PICTURE_TIMEOUT_MS = 30'000;
// Under the cache: what the title-screen lookups keep between launches.
constexpr std::string_view TITLE_SCREENS = "title-screens";

}  // namespace

// The files, the folders and the command counter exist from the start; the services are made when
// they are asked for. folders_ is built from files_ and options_, so both must be declared before
// it in the class. The environment is read from options_, since the parameter has already been
// moved from. A missing main dispatcher is refused, while a missing log or language is replaced by
// the Linux one.
LinuxModule::LinuxModule(LinuxModuleOptions options)
    : options_(std::move(options)),
      files_(std::make_shared<platform::files::PosixFileSystem>()),
      folders_(std::make_shared<linux::AppFolders>(files_, options_.environment)),
      commandsWaiting_(std::make_shared<std::atomic<int>>(0)) {
    if (!options_.main)
        throw std::invalid_argument("The service container needs the main dispatcher");
    if (!options_.log)
        options_.log = std::make_shared<linux::LinuxLog>();
    if (!options_.language)
        options_.language = std::make_shared<linux::LinuxLanguage>(options_.environment);
}

// Shutdown goes in a fixed order: stop following the language, cancel both scopes, then wait. The
// wait has to finish before the members are destroyed, because jobs in the app scope may hold this
// and ask for services through it.
LinuxModule::~LinuxModule() {
    languageWatcher_.reset();
    // Both scopes are cancelled before the wait, which would otherwise sit out jobs that were not
    // told to stop. If nothing has used a scope yet, it is made here, and there is nothing in it
    // to wait for.
    appScope().cancel();
    mainScope().cancel();
    // Background jobs may still use the services: they stop at their next check of the cancellation.
    concurrent::waitForJobs(appScope());
    // Jobs on the main thread (ours, the screens') cancelled in a step on a pool end once they are back on it.
    if (options_.main->isCurrent())
        concurrent::finishCancelledJobs(*options_.main);
}

// The name must be relative: joining an absolute path with the / operator would replace the root
// instead of extending it.
std::filesystem::path LinuxModule::childOfRoot(std::string_view name) {
    return folders_->root() / std::filesystem::path(name);
}

// The reference is good while the module holds the scope. Code that keeps the scope for longer
// takes the pointer from sharedAppScope() instead.
concurrent::Scope& LinuxModule::appScope() {
    return *sharedAppScope();
}

std::shared_ptr<concurrent::Scope> LinuxModule::sharedAppScope() {
    return appScope_.get([] { return std::make_shared<concurrent::Scope>("app", Dispatchers::background()); });
}

// Jobs in this scope run on the main dispatcher from the options, whose presence the constructor
// has already checked.
concurrent::Scope& LinuxModule::mainScope() {
    return *mainScope_.get([this] { return std::make_shared<concurrent::Scope>("main", options_.main); });
}

std::shared_ptr<core::preferences::PreferencesRepository> LinuxModule::preferencesRepository() {
    return preferencesRepository_.get([this] {
        // The store makes the file at its first write; it is not marked.
        return core::preferences::createPreferencesRepository(
            childOfRoot(linux::AppFolders::PREFERENCES).string(),
            [log = options_.log](const std::string& warning) { log->warn(warning); });
    });
}

std::shared_ptr<core::preferences::CurrentPreferences> LinuxModule::currentPreferences() {
    return currentPreferences_.get(
        [this] { return std::make_shared<core::preferences::CurrentPreferences>(preferencesRepository()); });
}

std::shared_ptr<core::localization::AppLanguageFlow> LinuxModule::appLanguage() {
    return appLanguage_.get([this] {
        // A flow given in the options is used as it is, and the stored preferences and the
        // system's language are then not consulted for it.
        if (options_.appLanguage)
            return options_.appLanguage;
        return std::make_shared<core::localization::AppLanguageFlow>(currentPreferences()->preferences(),
                                                                     options_.language->preferred(), options_.main);
    });
}

// Making the database also makes sure that its file exists and is left out of backups. Its
// callbacks lead back into the container: a file made anew for damage starts a catalog refresh in
// the background.
std::shared_ptr<core::database::CatalogDatabase> LinuxModule::catalogDatabase() {
    return catalogDatabase_.get([this] {
        const auto path = childOfRoot(linux::AppFolders::CATALOG_DATABASE);
        auto database = std::make_shared<core::database::CatalogDatabase>(core::database::CatalogDatabaseOptions{
            .path = path,
            .io = Dispatchers::io(),
            .onWarning = [log = options_.log](const std::string& line) { log->warn(line); },
            // A file made anew for damage shows as being built until the refresh it starts has rebuilt it.
            .madeAnewMarker = std::string(core::catalogdata::CatalogSeeder::IN_PROGRESS_KEY),
            .onMadeAnew =
                [this, scope = sharedAppScope()] {
                    // The refresher depends on this same database, so it is asked for inside the
                    // job; asking outside it could request the database while it is still being
                    // made. Using this in the job relies on the destructor waiting for the app
                    // scope before the members go.
                    scope->launchBlocking(Dispatchers::background(),
                                          [this](std::stop_token stop) { catalogRefresher()->refresh(stop); });
                },
        });
        // The catalog is rebuilt from the music at any time: backups skip it. A mark needs a file, so on the first
        // launch an empty one (an empty database to SQLite) is made for it.
        if (!files_->metadata(path))
            files_->append(path, {});
        linux::AppFolders::excludeFromBackup(path);
        return database;
    });
}

// The language goes in as a flow rather than as a value, so one repository can follow later
// changes of language.
std::shared_ptr<core::catalogdata::CatalogRepository> LinuxModule::catalogRepository() {
    return catalogRepository_.get([this] {
        return core::catalogdata::createCatalogRepository(catalogDatabase(), appLanguage()->language(),
                                                          Dispatchers::background());
    });
}

std::shared_ptr<linux::LinuxBundledMusic> LinuxModule::bundledMusic() {
    return bundledMusic_.get(
        [this] { return std::make_shared<linux::LinuxBundledMusic>(options_.bundle, options_.buildVersion, files_); });
}

std::shared_ptr<linux::LinuxMusicFolder> LinuxModule::musicFolder() {
    return musicFolder_.get([this] {
        return std::make_shared<linux::LinuxMusicFolder>(childOfRoot(linux::AppFolders::IMPORTED_MUSIC), files_);
    });
}

// Free space is given as a callback, so a check sees the disk as it is at that moment and not as
// it was when the storage was made.
std::shared_ptr<linux::LinuxAddOnStorage> LinuxModule::addOnStorage() {
    return addOnStorage_.get([this] {
        return std::make_shared<linux::LinuxAddOnStorage>(
            folders_->folder(linux::AppFolders::ADD_ONS), folders_->folder(linux::AppFolders::ADD_ON_DOWNLOADS),
            [folders = folders_] { return folders->freeBytes(); }, files_);
    });
}

std::shared_ptr<linux::LinuxFetchedPictures> LinuxModule::fetchedPictures() {
    return fetchedPictures_.get([this] {
        return std::make_shared<linux::LinuxFetchedPictures>(folders_->folder(linux::AppFolders::FETCHED_ARTWORK),
                                                             files_);
    });
}

// Joins bundled music, imported music, add-ons and fetched pictures into one store. The catalog
// seeder reads from it and the player loads its sources from it, so a file that was listed is
// looked up in the same places when it is played.
std::shared_ptr<services::library::LibrarySoundtrackStore> LinuxModule::librarySoundtrackStore() {
    return librarySoundtrackStore_.get([this] {
        return std::make_shared<services::library::LibrarySoundtrackStore>(bundledMusic(), musicFolder(),
                                                                           addOnStorage(), fetchedPictures());
    });
}

// The same object under the interface the catalog needs, not a second store.
// importedMusicRepository(), userDataStatus(), favoritesBackupRepository(), playlistTransfer() and
// addOnRepository() follow the same pattern.
std::shared_ptr<core::catalog::SoundtrackFileStore> LinuxModule::soundtrackFileStore() {
    return librarySoundtrackStore();
}

// Decides where decoding runs: without a helper path the decoder chain is used directly, otherwise
// the isolated factory is given that path. Both receive a stop test built on commandsWaiting_.
// audioEngine() passes on the same counter, and the two must go on sharing it for a waiting
// command to be noticed during a seek.
std::shared_ptr<playback::api::AudioDecoderFactory> LinuxModule::audioDecoderFactory() {
    return audioDecoderFactory_.get([this]() -> std::shared_ptr<playback::api::AudioDecoderFactory> {
        auto seekStop = playback::linux::DecoderPump::newerCommandWaiting(commandsWaiting_);
        if (options_.decoderHelper.empty())
            return playback::decoders::makeDecoderChain(std::move(seekStop));
        return std::make_shared<playback::isolated::IsolatedDecoderFactory>(options_.decoderHelper,
                                                                            std::move(seekStop));
    });
}

// The seeder and the importer share this one inspector, and the importer receives it twice, as its
// inspector and as its remembered results. The probe callback holds the decoder factory, so the
// factory lives at least as long as the inspector.
std::shared_ptr<services::library::RememberedProbes> LinuxModule::soundtrackFileInspector() {
    return soundtrackFileInspector_.get([this] {
        return std::make_shared<services::library::RememberedProbes>(services::library::probeInspector(
            [factory = audioDecoderFactory()](std::span<const std::uint8_t> bytes) { return factory->probe(bytes); }));
    });
}

// The marks come from the favourites and the fetched pictures, so asking for the seeder also
// creates the user data service.
std::shared_ptr<core::catalogdata::CatalogSeeder> LinuxModule::catalogSeeder() {
    return catalogSeeder_.get([this] {
        return std::make_shared<core::catalogdata::CatalogSeeder>(
            catalogDatabase(), soundtrackFileStore(), soundtrackFileInspector(),
            std::make_shared<services::library::UserGameMarks>(favoritesRepository(), fetchedPictures()));
    });
}

// The importer, the picture fetcher, the add-on installer and a database made anew all refresh
// through this one object, so refreshes started from different places meet in it.
std::shared_ptr<services::library::CatalogRefresher> LinuxModule::catalogRefresher() {
    return catalogRefresher_.get([this] {
        return std::make_shared<services::library::CatalogRefresher>(catalogSeeder(), options_.log, Dispatchers::io());
    });
}

// Asking for the importer also builds the playback controller, because removing music has to reach
// the queue. The services are fetched into locals first and the callbacks capture those, so none
// of them needs this.
std::shared_ptr<services::library::MusicImporter> LinuxModule::musicImporter() {
    return musicImporter_.get([this] {
        auto store = librarySoundtrackStore();
        auto refresher = catalogRefresher();
        auto controller = playbackController();
        auto catalog = catalogRepository();
        services::library::MusicImporter::Collaborators with{
            .musicFolder = musicFolder(),
            .builtInNames = [store] { return store->bundledNames(); },
            .containsFile = [catalog](const std::string& sha256) { return catalog->containsFile(sha256); },
            .inspector = soundtrackFileInspector(),
            .refreshCatalog = [refresher](std::stop_token stop) { refresher->refresh(stop); },
            // A removed file must not stay in the queue.
            .dropQueueOf =
                [controller, main = options_.main](const std::string& prefix) {
                    // Matching by the start of the id lets one call cover several queued tracks.
                    // The main dispatcher goes along because the controller works in the main
                    // scope, whichever thread the importer calls from.
                    playback::player::dropQueueIfAnyIdStartsWith(controller, prefix, *main);
                },
            .log = options_.log,
            .remembered = soundtrackFileInspector(),
        };
        return std::make_shared<services::library::MusicImporter>(std::move(with));
    });
}

std::shared_ptr<core::userdata::ImportedMusicRepository> LinuxModule::importedMusicRepository() {
    return musicImporter();
}

// The app scope is passed as a plain pointer, so the fetcher must not start work once the module
// is gone. The file of unmatched titles is given as a callback, which asks for the cache folder
// when the file is needed and not while the fetcher is built.
std::shared_ptr<services::pictures::PictureFetcher> LinuxModule::pictureFetcher() {
    return pictureFetcher_.get([this] {
        auto refresher = catalogRefresher();
        return std::make_shared<services::pictures::PictureFetcher>(services::pictures::PictureFetcher::Collaborators{
            .catalog = catalogRepository(),
            .preferences = preferencesRepository(),
            .pictures = fetchedPictures(),
            .finder = std::make_shared<services::pictures::TitleScreenFinder>(
                services::pictures::TitleScreenFinder::bundledList(files_, options_.bundle),
                services::pictures::TitleScreenFinder::configuredBaseUrl()),
            .unmatched = std::make_shared<services::pictures::UnmatchedTitles>(
                files_, [folders = folders_] { return folders->cacheFolder(TITLE_SCREENS) / "unmatched-titles.txt"; }),
            .downloader = std::make_shared<services::pictures::PictureDownloader>(
                core::addons::addOnsHttpClient(PICTURE_TIMEOUT_MS)),
            .language = appLanguage()->language(),
            .refresh = [refresher](std::stop_token stop) { refresher->refresh(stop); },
            .log = options_.log,
            .scope = &appScope(),
            .io = Dispatchers::io(),
        });
    });
}

std::shared_ptr<linux::LinuxArtwork> LinuxModule::artwork() {
    return artwork_.get([this] { return std::make_shared<linux::LinuxArtwork>(addOnStorage(), fetchedPictures()); });
}

// The cache folder is asked for through a callback at the time of use, so building this service
// does not touch it.
std::shared_ptr<linux::EmblemPictures> LinuxModule::emblemPictures() {
    return emblemPictures_.get([this] {
        return std::make_shared<linux::EmblemPictures>(
            files_, [folders = folders_] { return folders->cacheFolder(linux::AppFolders::EMBLEM_PICTURES); });
    });
}

// One object over the user's database, from which the accessors for favourites, play history and
// playlists take their parts. Unlike the catalog, this file is not excluded from backups here: the
// user's own entries cannot be rebuilt from the music.
std::shared_ptr<core::userdata::UserData> LinuxModule::userData() {
    return userData_.get([this] {
        return core::userdata::createUserData({
            .databasePath = childOfRoot(linux::AppFolders::USER_DATABASE),
            .files = files_,
            .io = Dispatchers::io(),
            .now = linux::nowMs,
            .logError =
                [log = options_.log](std::string_view message, std::exception_ptr error) {
                    // An exception_ptr can be examined only by throwing it again, and it must not
                    // be null for that. What is not a std::exception has no text of its own, so a
                    // runtime_error is logged in its place.
                    try {
                        std::rethrow_exception(error);
                    } catch (const std::exception& e) {
                        log->error(message, e);
                    } catch (...) {
                        log->error(message, std::runtime_error("an unknown failure"));
                    }
                },
            .logWarning = [log = options_.log](std::string_view line) { log->warn(line); },
            .recordCrash = [](std::string_view text) { CrashReports::record(text); },
        });
    });
}

std::shared_ptr<core::userdata::UserDataStatus> LinuxModule::userDataStatus() {
    return userData();
}

// Taken from userData() at each call, so there is no entry of its own to keep in step. The play
// history and the playlists work the same way.
std::shared_ptr<core::userdata::FavoritesRepository> LinuxModule::favoritesRepository() {
    return userData()->favorites();
}

// The clock is passed as a function, so the time can be read when a backup needs it and not when
// the service is made. playlistFiles() does the same.
std::shared_ptr<services::favoritesbackup::FavoritesBackup> LinuxModule::favoritesBackup() {
    return favoritesBackup_.get([this] {
        return std::make_shared<services::favoritesbackup::FavoritesBackup>(
            favoritesRepository(), catalogRepository(), linux::nowMs, options_.log, Dispatchers::io());
    });
}

std::shared_ptr<services::favoritesbackup::FavoritesBackupRepository> LinuxModule::favoritesBackupRepository() {
    return favoritesBackup();
}

std::shared_ptr<core::userdata::PlayHistoryRepository> LinuxModule::playHistoryRepository() {
    return userData()->playHistory();
}

std::shared_ptr<core::userdata::PlaylistRepository> LinuxModule::playlistRepository() {
    return userData()->playlist();
}

std::shared_ptr<services::playlistfiles::PlaylistFileJobs> LinuxModule::playlistFiles() {
    return playlistFiles_.get([this] {
        return std::make_shared<services::playlistfiles::PlaylistFileJobs>(
            playlistRepository(), catalogRepository(), linux::nowMs, options_.log, Dispatchers::io());
    });
}

std::shared_ptr<services::playlistfiles::PlaylistTransfer> LinuxModule::playlistTransfer() {
    return playlistFiles();
}

// The resolver knows the playback side's interface and not the repository, so
// CatalogPlayableTracks stands between them. The title for untitled tracks comes from the options,
// which leaves its wording to the host.
std::shared_ptr<playback::api::PlaybackItemResolver> LinuxModule::playbackItemResolver() {
    return playbackItemResolver_.get([this] {
        return std::make_shared<playback::player::CatalogPlaybackItemResolver>(
            std::make_shared<CatalogPlayableTracks>(catalogRepository()), options_.untitledTrackTitle);
    });
}

std::shared_ptr<playback::api::PlaybackModeStore> LinuxModule::playbackModeStore() {
    return playbackModeStore_.get(
        [this] { return std::make_shared<playback::player::PreferencesPlaybackModeStore>(preferencesRepository()); });
}

std::shared_ptr<playback::linux::LinuxAudioEngine> LinuxModule::audioEngine() {
    return audioEngine_.get([this] {
        auto factory = audioDecoderFactory();
        // The result is not needed: the call makes sure that the main scope exists before the
        // engine does.
        mainScope();
        return std::make_shared<playback::linux::LinuxAudioEngine>(options_.main, factory, commandsWaiting_,
                                                                   options_.log);
    });
}

// Reads the preferences as they stand at the call; while none are present, the defaults of
// UserPreferences are used. The controller gets this as a callback, so a changed track length or
// fade is seen at its next call.
playback::api::TimingPolicy LinuxModule::timingPolicy() {
    const auto present = currentPreferences()->preferences().value().value_or(core::preferences::UserPreferences{});
    return playback::api::TimingPolicy(present.defaultTrackLengthMs, present.defaultFadeMs);
}

// True while the catalog cannot be read or is being built. A readable catalog under construction
// gives false and true, hence true; the result turns false once both are false.
concurrent::Flow<bool> LinuxModule::catalogUnready() {
    auto catalog = catalogRepository();
    return concurrent::combine(catalog->observeCannotRead(), catalog->observeIsBuilding(),
                               [](bool cannotRead, bool building) { return cannotRead || building; });
}

// Tracks count from 0: in a file with three tracks, 2 is the last one, while 3 and -1 give no
// value. The bytes go through the same decoder factory as playback, so the length comes from the
// decoders that will play the song.
std::optional<std::int64_t> LinuxModule::trackLength(std::span<const std::uint8_t> bytes, std::int32_t track) {
    const auto tracks = audioDecoderFactory()->probe(playback::api::SourceBundle::songOf(bytes)).tracks;
    if (track < 0 || static_cast<std::size_t>(track) >= tracks.size())
        return std::nullopt;
    return tracks[static_cast<std::size_t>(track)].lengthMs;
}

// Besides building the controller, this starts the watcher that renews the queue's titles when the
// language changes. Some callbacks capture this, so the controller must not call them after the
// module is destroyed.
std::shared_ptr<playback::api::PlaybackController> LinuxModule::playbackController() {
    return playbackController_.get([this] {
        // The timing and track length callbacks ask for these two services later. Asking now means
        // they are already built when the controller first calls back.
        currentPreferences();
        audioDecoderFactory();
        auto& scope = mainScope();
        auto engine = audioEngine();
        auto controller = std::make_shared<playback::player::EnginePlaybackController>(
            scope, playback::player::EnginePlaybackController::Collaborators{
                       .engineProvider = [engine] { return engine; },
                       .resolver = playbackItemResolver(),
                       .sourceLoader = librarySoundtrackStore(),
                       .timingPolicy = [this] { return timingPolicy(); },
                       .trackLength = [this](std::span<const std::uint8_t> bytes,
                                             std::int32_t track) { return trackLength(bytes, track); },
                       .modeStore = playbackModeStore(),
                       .queueStore = std::make_shared<linux::LinuxQueueStore>(
                           childOfRoot(linux::AppFolders::PLAYBACK_QUEUE), files_),
                       .catalogUnready = catalogUnready(),
                       .random = {},
                       .io = Dispatchers::io(),
                       .log = options_.log,
                   });
        // The queue's titles follow the app language: every value after the present one describes it anew.
        auto language = appLanguage()->language();
        // Holds the language the controller was built in until the first value has arrived. It
        // sits behind a shared pointer so that the callback, which is not mutable, can clear it
        // and copies of the callback see the same state.
        auto skipped = std::make_shared<std::optional<std::string>>(language.value());
        // Weak, so the subscription kept by the module does not keep the controller alive.
        std::weak_ptr<playback::player::EnginePlaybackController> weak = controller;
        languageWatcher_ = std::make_shared<concurrent::Subscription>(
            language.collect(options_.main, [weak, skipped](const std::string& code) {
                // This runs for the first value alone. Built in "en", a first "en" is dropped and
                // a later "ja" renews the titles; going back to "en" renews them again, since
                // skipped is empty by then. If the language changed before the first value came,
                // that value differs and is acted on at once.
                if (*skipped) {
                    const bool first = **skipped == code;
                    skipped->reset();
                    if (first)
                        return;
                }
                if (auto alive = weak.lock())
                    alive->describeAnew();
            }));
        return std::shared_ptr<playback::api::PlaybackController>(controller);
    });
}

// The client is built here, not through addOnsHttpClient() as for the pictures, because the
// certificates given in the options have to reach it.
std::shared_ptr<core::addons::AddOnDownloader> LinuxModule::addOnDownloader() {
    return addOnDownloader_.get([this] {
        return std::make_shared<core::addons::AddOnDownloader>(std::make_shared<platform::http::CurlHttpClient>(
            platform::http::CurlHttpClientOptions{.connectTimeoutMs = ADD_ON_TIMEOUT_MS,
                                                  .inactivityTimeoutMs = ADD_ON_TIMEOUT_MS,
                                                  .trustedCertificatesPem = options_.addOnAuthorityPem}));
    });
}

// A change of packs reaches beyond the storage: the catalog is refreshed and the queue may have to
// go, so the controller and the refresher are fetched first. An index address in the options wins
// over the usual one. The app scope is a plain pointer, as in the picture fetcher, with the same
// limit on its lifetime.
std::shared_ptr<services::addons::AddOnInstaller> LinuxModule::addOnInstaller() {
    return addOnInstaller_.get([this] {
        auto controller = playbackController();
        auto refresher = catalogRefresher();
        auto tracks = std::make_shared<CatalogPlayableTracks>(catalogRepository());
        return std::make_shared<services::addons::AddOnInstaller>(services::addons::AddOnInstaller::Given{
            .storage = addOnStorage(),
            .downloader = addOnDownloader(),
            .indexUrl = options_.addOnIndexUrl.value_or(core::addons::addOnIndexAddress()),
            .refreshCatalog = [refresher](std::stop_token stop) { refresher->refresh(stop); },
            .appScope = &appScope(),
            .log = options_.log,
            .knownPacks = core::addons::KnownAddOns::all(),
            .gzip = core::archive::platformGzip,
            .background = Dispatchers::background(),
            // A pack that goes must not stay in the queue.
            .playerCallback =
                [controller, tracks, main = options_.main](const std::string& id, std::stop_token) {
                    // The queue is checked against the catalog's tracks to see whether it holds
                    // this pack. The helper takes the adapter by reference, so the callback
                    // captures the shared pointer to keep it alive.
                    playback::player::dropQueueIfItHoldsAddOn(controller, id, *tracks, *main);
                },
            .io = Dispatchers::io(),
        });
    });
}

std::shared_ptr<core::addons::AddOnRepository> LinuxModule::addOnRepository() {
    return addOnInstaller();
}

std::shared_ptr<design::component::ArtworkImages> LinuxModule::artworkImages() {
    return artworkImages_.get([this] {
        return std::make_shared<design::component::ArtworkImages>(
            artwork(), design::component::ArtworkImages::DEFAULT_CAPACITY, Dispatchers::background());
    });
}

// Ties the desktop's file chooser to music import, favourites backup and playlist files. The
// window is reached through the shared window_ record, so this service can be made before
// setWindow() is called. Without a text function in the options, a resource's key is shown in
// place of its text.
std::shared_ptr<linux::LinuxFiles> LinuxModule::files() {
    return linuxFiles_.get([this] {
        return std::make_shared<linux::LinuxFiles>(linux::LinuxFiles::Collaborators{
            .importMusic = linux::LinuxFiles::importInto(musicImporter()),
            .chooser = platform::portal::desktopFileChooser(),
            .files = files_,
            .scope = sharedAppScope(),
            .io = Dispatchers::io(),
            .log = options_.log,
            .text = options_.text ? options_.text
                                  : std::function<std::string(const ui::resources::TextResource&)>(
                                        [](const ui::resources::TextResource& text) { return text.key; }),
            .x11Window = [window = window_]() -> std::optional<std::uint64_t> {
                // The function is called while the lock is held, so it must not call setWindow(),
                // which takes the same lock. No function set and no X11 window both give an empty
                // result.
                std::lock_guard lock(window->mutex);
                return window->x11 ? window->x11() : std::nullopt;
            },
            .styleWindow =
                [window = window_](bool dark) {
                    // Copied under the lock and called after its release, so styling the window
                    // does not hold up setWindow() and may even call it.
                    std::function<void(bool)> style;
                    {
                        std::lock_guard lock(window->mutex);
                        style = window->style;
                    }
                    if (style)
                        style(dark);
                },
            .backup = favoritesBackup(),
            .playlists = playlistFiles(),
            .sharedFolder = [folders = folders_] { return folders->root() / linux::AppFolders::SHARED; },
            .noMusicChooser = [importer = musicImporter()] { importer->noFileChooser(); },
        });
    });
}

// Replaces both functions under one lock. files() looks them up when it needs them, so a window
// set later is used without making the service again. Empty functions are allowed: styling then
// does nothing and there is no X11 window to report.
void LinuxModule::setWindow(std::function<void(bool dark)> styleWindow,
                            std::function<std::optional<std::uint64_t>()> x11Window) {
    std::lock_guard lock(window_->mutex);
    window_->style = std::move(styleWindow);
    window_->x11 = std::move(x11Window);
}

}  // namespace orv::di
