/*
 * Builds the view models and shared objects behind the screens and wires them into the slots that
 * the frame draws. When the frame calls a slot, its lambda asks the current view-model store for a
 * view model; the store runs the factory if it holds none, the factory collects what it needs from
 * services_, and the result goes to the screen's route with the slot's callbacks. Objects that
 * must outlive one screen, such as the apps list and the update check, come from Single entries
 * instead. Most slots capture this, so the module must live longer than the FrameScreens it hands
 * out.
 */
#include "di/ScreensModule.hpp"

#include "app/notices/UserDataNoticeDialogs.hpp"
#include "core/apps/AppsHttpClient.hpp"
#include "core/apps/AppsListJson.hpp"
#include "core/apps/RemoteMorvaneApps.hpp"
#include "feature/apps/AppUpdatePrompt.hpp"
#include "feature/apps/AppsScreen.hpp"
#include "feature/credits/BundledIncludedNotices.hpp"
#include "feature/credits/CreditsScreen.hpp"
#include "feature/favorites/FavoritesScreen.hpp"
#include "feature/library/LibraryRoutes.hpp"
#include "feature/library/SearchScreen.hpp"
#include "feature/library/TracksScreen.hpp"
#include "feature/player/PlayerRoutes.hpp"
#include "feature/playlist/PlaylistScreen.hpp"
#include "feature/playlist/PlaylistSnackbar.hpp"
#include "feature/settings/AddOnSnackbar.hpp"
#include "feature/settings/AddOnsDialog.hpp"
#include "feature/settings/SettingsScreen.hpp"
#include "feature/settings/WelcomeDialog.hpp"
#include "linux/LinuxAppActions.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/lifecycle/ViewModel.hpp"

namespace orv::di {

namespace {

// How long the apps list and its icons may take, for the connection, between bytes and in all.
constexpr std::int64_t APPS_TIMEOUT_MS = 10'000;

}  // namespace

// Hands out the process-wide pool and creates nothing, so two calls return the same dispatcher,
// which is also the one the app scope runs on.
platform::concurrent::DispatcherPtr ScreensModule::listWorkers() const {
    return platform::concurrent::Dispatchers::background();
}

std::shared_ptr<feature::library::LibraryViewModel> ScreensModule::libraryViewModel(
    std::optional<core::model::Console> console) const {
    // Two dispatchers go in, and their order matters because both have the same type: first the
    // one that list states are computed on, then the one for blocking input and output. Swapping
    // them would still compile.
    return std::make_shared<feature::library::LibraryViewModel>(
        services_.catalogRepository(), services_.favoritesRepository(), services_.playlistRepository(), console,
        listWorkers(), platform::concurrent::Dispatchers::io());
}

std::shared_ptr<feature::library::ConsolesViewModel> ScreensModule::consolesViewModel() const {
    return std::make_shared<feature::library::ConsolesViewModel>(services_.catalogRepository(), listWorkers());
}

std::shared_ptr<feature::library::GameDetailViewModel> ScreensModule::gameDetailViewModel(
    const std::string& gameId) const {
    // No dispatcher is passed here, unlike the list screens: this view model deals with the one
    // game named by gameId.
    return std::make_shared<feature::library::GameDetailViewModel>(
        gameId, services_.catalogRepository(), services_.playbackController(), services_.favoritesRepository(),
        services_.playlistRepository());
}

std::shared_ptr<feature::library::TracksViewModel> ScreensModule::tracksViewModel() const {
    return std::make_shared<feature::library::TracksViewModel>(
        services_.catalogRepository(), services_.playbackController(), services_.favoritesRepository(),
        services_.playlistRepository(), listWorkers());
}

std::shared_ptr<feature::library::SearchViewModel> ScreensModule::searchViewModel() const {
    return std::make_shared<feature::library::SearchViewModel>(services_.catalogRepository(),
                                                               services_.playbackController(), listWorkers());
}

std::shared_ptr<feature::player::PlayerViewModel> ScreensModule::playerViewModel() const {
    // The player takes the IO dispatcher alone, since it has no large list state to combine on
    // listWorkers().
    return std::make_shared<feature::player::PlayerViewModel>(
        services_.playbackController(), services_.favoritesRepository(), services_.playlistRepository(),
        platform::concurrent::Dispatchers::io());
}

std::shared_ptr<feature::favorites::FavoritesViewModel> ScreensModule::favoritesViewModel() const {
    return std::make_shared<feature::favorites::FavoritesViewModel>(
        services_.favoritesRepository(), services_.catalogRepository(), services_.playbackController(),
        services_.playlistRepository(), listWorkers());
}

std::shared_ptr<feature::playlist::PlaylistViewModel> ScreensModule::playlistViewModel() const {
    return std::make_shared<feature::playlist::PlaylistViewModel>(
        services_.playlistRepository(), services_.catalogRepository(), services_.favoritesRepository(),
        services_.playbackController(), services_.playlistTransfer(), listWorkers());
}

std::shared_ptr<feature::settings::SettingsViewModel> ScreensModule::settingsViewModel() const {
    // currentPreferences() is dereferenced because the constructor is given the object itself and
    // not the shared pointer.
    return std::make_shared<feature::settings::SettingsViewModel>(
        services_.preferencesRepository(), services_.importedMusicRepository(), services_.addOnRepository(),
        services_.favoritesBackupRepository(), *services_.currentPreferences(),
        platform::concurrent::Dispatchers::io());
}

// Not const, unlike most factories here: appActions() may have to build its Single on the first
// request, and Single::get() locks a mutex and may store a value.
std::shared_ptr<feature::credits::CreditsViewModel> ScreensModule::creditsViewModel() {
    return std::make_shared<feature::credits::CreditsViewModel>(appActions(), "1.00");
}

std::shared_ptr<feature::credits::LicensesViewModel> ScreensModule::licensesViewModel(
    platform::concurrent::DispatcherPtr main) const {
    // One file system object serves both the licence and the included notices, which are looked up
    // in the same bundle.
    const auto files = std::make_shared<platform::files::PosixFileSystem>();
    return std::make_shared<feature::credits::LicensesViewModel>(
        feature::credits::bundledLicense(files, services_.bundle()),
        std::make_shared<feature::credits::BundledIncludedNotices>(files, services_.bundle()), std::move(main),
        platform::concurrent::Dispatchers::io());
}

// The creator runs on the first request only. Later calls return the kept pointer, so what the
// user has acknowledged is the same wherever the notices are asked for.
std::shared_ptr<app::notices::UserDataNotices> ScreensModule::userDataNotices() {
    return userDataNotices_.get(
        [this] { return std::make_shared<app::notices::UserDataNotices>(services_.userData()); });
}

// The options are read once, when the entry is built. An address in the options wins over the
// build's, for example a loopback server's in a test, and the PEM text goes to the HTTP client
// along with the ten-second limit. Note that value_or evaluates its argument first, so the build's
// address is worked out even when it is not used.
std::shared_ptr<core::apps::MorvaneAppsRepository> ScreensModule::appsRepository() {
    return appsRepository_.get([this] {
        return std::make_shared<core::apps::RemoteMorvaneApps>(
            core::apps::appsHttpClient(APPS_TIMEOUT_MS, {.trustedCertificatesPem = options_.appsAuthorityPem}),
            options_.appsListAddress.value_or(core::apps::appsListAddress()), std::string(core::apps::makerDomain()));
    });
}

std::shared_ptr<core::apps::AppActions> ScreensModule::appActions() {
    return appActions_.get([] { return std::make_shared<linux::LinuxAppActions>(); });
}

std::shared_ptr<feature::apps::AppIcons> ScreensModule::appIcons() {
    // The creator asks for appsRepository() while this entry's mutex is held, so the locks are
    // taken in the order icons, then repository. The repository's creator must never ask for the
    // icons: two threads could then wait for each other, and a single thread would lock the same
    // mutex twice.
    return appIcons_.get([this] { return std::make_shared<feature::apps::AppIcons>(appsRepository(), listWorkers()); });
}

std::shared_ptr<feature::apps::AppUpdates> ScreensModule::appUpdates() {
    return appUpdates_.get([this] {
        // Runs in the app scope and not in a screen's, so leaving a screen does not end an update
        // check. As with the icons, the repository and the actions are requested under this
        // entry's mutex and must not ask for the updates in turn.
        return std::make_shared<feature::apps::AppUpdates>(appsRepository(), appActions(), services_.appScope(),
                                                           platform::concurrent::Dispatchers::io());
    });
}

std::shared_ptr<feature::apps::AppsViewModel> ScreensModule::appsViewModel() {
    // The controller is fetched here, when the view model is made, and not when the callback
    // fires. The callback holds a shared pointer, so the controller stays alive for as long as the
    // callback does.
    return std::make_shared<feature::apps::AppsViewModel>(
        appsRepository(), appActions(), [controller = services_.playbackController()] { controller->pause(); },
        services_.mainScope().dispatcher(), platform::concurrent::Dispatchers::io());
}

// Call it on the main thread. Most slots do no work until they are drawn, but userDataNotice and
// updatePrompt request their shared objects right here, so this call already builds the user-data
// notices, the update check, the apps repository and the app actions.
app::frame::FrameScreens ScreensModule::frameScreens() {
    using namespace app::frame;
    FrameScreens screens;
    // A build that offers no packs has no consoles to add: the tab shows no add button.
    screens.consoles = [this](const ConsolesTab& tab) {
        // Asked again on each draw. The empty std::function is spelled out below because a bare {}
        // cannot be a branch of the conditional operator.
        const bool offered = services_.addOnRepository()->offered();
        feature::library::ConsolesRoute(
            ui::lifecycle::viewModel<feature::library::ConsolesViewModel>([this] { return consolesViewModel(); }),
            tab.onOpenConsole, tab.modifier, offered ? tab.onAddConsoles : std::function<void()>{});
    };
    screens.games = [this](const GamesTab& tab) {
        // No key is given, so a store holds one such view model for all games; the per-console
        // slot below uses the same type and tells its own apart by key.
        feature::library::LibraryRoute(ui::lifecycle::viewModel<feature::library::LibraryViewModel>(
                                           [this] { return libraryViewModel(std::nullopt); }),
                                       tab.onOpenGame, tab.modifier, tab.tall);
    };
    screens.tracks = [this](const TracksTab& tab) {
        feature::library::TracksRoute(
            ui::lifecycle::viewModel<feature::library::TracksViewModel>([this] { return tracksViewModel(); }),
            tab.modifier, tab.tall);
    };
    // The console's name is the store key. Without it, a store that already held a
    // LibraryViewModel for one console would return it for the next, and the wrong games would
    // show. The factory copies the console, so it does not refer to the slot's argument.
    screens.consoleGames = [this](const ConsoleGamesScreen& screen) {
        feature::library::ConsoleGamesRoute(screen.console,
                                            ui::lifecycle::viewModel<feature::library::LibraryViewModel>(
                                                [this, console = screen.console] { return libraryViewModel(console); },
                                                std::string(core::model::nameOf(screen.console))),
                                            screen.onOpenGame, screen.onBack, {}, screen.tall);
    };
    screens.search = [this](const SearchScreen& search) {
        feature::library::SearchRoute(
            ui::lifecycle::viewModel<feature::library::SearchViewModel>([this] { return searchViewModel(); }),
            search.onOpenGame, search.onBack);
    };
    screens.credits = [this](const CreditsScreen& arguments) {
        feature::credits::CreditsRoute(
            ui::lifecycle::viewModel<feature::credits::CreditsViewModel>([this] { return creditsViewModel(); }),
            arguments.onBack, arguments.onOpenLicenses);
    };
    screens.licenses = [this](const BackOnlyScreen& arguments) {
        feature::credits::LicensesRoute(ui::lifecycle::viewModel<feature::credits::LicensesViewModel>([this] {
                                            // The composer is read inside the factory, which runs
                                            // during composition and only when the store has no
                                            // view model yet, so the dispatcher is that of the
                                            // composer drawing the screen.
                                            return licensesViewModel(ui::runtime::currentComposer().mainDispatcher());
                                        }),
                                        arguments.onBack);
    };
    // Captures the notices and not this: the slot shares ownership of them and draws without going
    // through the Single's lock.
    screens.userDataNotice = [notices = userDataNotices()](const NoArguments&) {
        app::notices::UserDataNotice(notices);
    };
    screens.favorites = [this](const FavoritesTab& tab) {
        feature::favorites::FavoritesRoute(
            ui::lifecycle::viewModel<feature::favorites::FavoritesViewModel>([this] { return favoritesViewModel(); }),
            tab.onOpenGame, tab.modifier);
    };
    screens.playlist = [this](const PlaylistTab& tab) {
        feature::playlist::PlaylistRoute(
            ui::lifecycle::viewModel<feature::playlist::PlaylistViewModel>([this] { return playlistViewModel(); }),
            tab.onExport, tab.onImport, tab.onShare, tab.modifier);
    };
    // Has no view model: the snackbar works directly on the playlist repository and the transfer,
    // the same objects that the playlist tab's view model is given.
    screens.playlistSnackbar = [this](const NoArguments&) {
        feature::playlist::PlaylistSnackbar(services_.playlistRepository(), services_.playlistTransfer());
    };
    // The game id is both the factory's input and the store key, so one game gets its view model
    // back while another gets a new one.
    screens.gameDetail = [this](const GameDetailScreen& screen) {
        feature::library::GameDetailRoute(
            ui::lifecycle::viewModel<feature::library::GameDetailViewModel>(
                [this, gameId = screen.gameId] { return gameDetailViewModel(gameId); }, screen.gameId),
            screen.onBack);
    };
    screens.nowPlaying = [this](const BackOnlyScreen& screen) {
        feature::player::NowPlayingRoute(
            ui::lifecycle::viewModel<feature::player::PlayerViewModel>([this] { return playerViewModel(); }),
            screen.onBack);
    };
    // Same type as the now-playing slot and also without a key, but drawn from the window's store
    // and not from a navigation entry's. That makes two view models over one playback controller,
    // so both follow the same playback.
    screens.miniPlayer = [this](const MiniPlayerSlot& slot) {
        feature::player::MiniPlayerRoute(
            ui::lifecycle::viewModel<feature::player::PlayerViewModel>([this] { return playerViewModel(); }),
            slot.onOpen, slot.modifier);
    };
    screens.settings = [this](const SettingsScreen& screen) {
        feature::settings::SettingsRoute(
            ui::lifecycle::viewModel<feature::settings::SettingsViewModel>([this] { return settingsViewModel(); }),
            screen.onBack, {}, screen.onAddMusicFiles, screen.onAddMusicFolder, screen.onBackUpFavorites,
            screen.onRestoreFavorites);
    };
    // Shares its view model with the add-ons dialog: both ask the window's store for a
    // SettingsViewModel without a key, so the first one drawn makes it and the other finds it. The
    // settings screen has its own, from its navigation entry's store.
    screens.welcome = [this](const WelcomeDialog& dialog) {
        feature::settings::WelcomeRoute(
            ui::lifecycle::viewModel<feature::settings::SettingsViewModel>([this] { return settingsViewModel(); }),
            dialog.addOns, dialog.onPickMusicFiles, dialog.onPickMusicFolder);
    };
    screens.addOnsDialog = [this](const AddOnsDialog& dialog) {
        feature::settings::AddOnsRoute(
            ui::lifecycle::viewModel<feature::settings::SettingsViewModel>([this] { return settingsViewModel(); }),
            dialog.addOns, dialog.onDismiss);
    };
    // Needs nothing from the module, as its add-on state arrives with the slot.
    screens.addOnSnackbar = [](const AddOnSnackbarSlot& slot) { feature::settings::AddOnSnackbar(slot.addOns); };
    screens.apps = [this](const BackOnlyScreen& screen) {
        // The route gets a plain reference to the icons. The temporary shared pointer is gone
        // after this statement, but the Single keeps the cache alive, and downloaded icons outlast
        // the screen.
        feature::apps::AppsRoute(
            ui::lifecycle::viewModel<feature::apps::AppsViewModel>([this] { return appsViewModel(); }), *appIcons(),
            screen.onBack);
    };
    // The captured pointer keeps the update check alive with the slot, so redraws show the same
    // check and do not start from a new object.
    screens.updatePrompt = [updates = appUpdates()](const UpdatePromptSlot& slot) {
        feature::apps::AppUpdatePrompt(*updates, slot.modifier);
    };
    return screens;
}

}  // namespace orv::di
