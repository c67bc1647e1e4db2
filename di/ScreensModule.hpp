#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/frame/FrameScreens.hpp"
#include "app/notices/UserDataNotices.hpp"
#include "core/apps/AppActions.hpp"
#include "core/apps/MorvaneAppsRepository.hpp"
#include "di/LinuxModule.hpp"
#include "di/Single.hpp"
#include "feature/apps/AppIcons.hpp"
#include "feature/apps/AppUpdates.hpp"
#include "feature/apps/AppsViewModel.hpp"
#include "feature/credits/CreditsViewModel.hpp"
#include "feature/credits/LicensesViewModel.hpp"
#include "feature/favorites/FavoritesViewModel.hpp"
#include "feature/library/ConsolesViewModel.hpp"
#include "feature/library/GameDetailViewModel.hpp"
#include "feature/library/LibraryViewModel.hpp"
#include "feature/library/SearchViewModel.hpp"
#include "feature/library/TracksViewModel.hpp"
#include "feature/player/PlayerViewModel.hpp"
#include "feature/playlist/PlaylistViewModel.hpp"
#include "feature/settings/SettingsViewModel.hpp"
#include "platform/concurrent/Dispatcher.hpp"

namespace orv::di {

// What the screens ask the container for: the context the list screens compute their states on, and (as the
// screens exist) their view-model factories and the app-wide objects they share. Singles are built once; a
// factory makes a new object on every call.
// Thread affinity: the main thread (composition), "list-workers" from any thread.
struct ScreensModuleOptions {
    // The maker's apps list and the authority its server is trusted by in place of the system's; none: the build
    // settings' address and the system's authorities (tests serve the list from 127.0.0.1).
    std::optional<std::string> appsListAddress{};
    std::optional<std::string> appsAuthorityPem{};
};

class ScreensModule {
  public:
    explicit ScreensModule(LinuxModule& services, ScreensModuleOptions options = {})
        : services_(services), options_(std::move(options)) {}
    ScreensModule(const ScreensModule&) = delete;
    ScreensModule& operator=(const ScreensModule&) = delete;

    // "list-workers": the shared background pool, where the heavy list states are combined.
    platform::concurrent::DispatcherPtr listWorkers() const;

    // A new playlist tab view model on every call.
    std::shared_ptr<feature::playlist::PlaylistViewModel> playlistViewModel() const;
    // A new settings view model over the container's preferences, imports, add-on packs and favourites backup.
    std::shared_ptr<feature::settings::SettingsViewModel> settingsViewModel() const;
    // The frame's slots of the screens that exist: each draws its route over its view model from the current
    // store (the navigation entry's; the window's for the dialogs, the snackbars and the mini player). A screen
    // that does not exist leaves its slot empty, so nothing opens it.
    app::frame::FrameScreens frameScreens();

    LinuxModule& services() const { return services_; }

    // The games library: all games (no console) or one console's.
    std::shared_ptr<feature::library::LibraryViewModel> libraryViewModel(
        std::optional<core::model::Console> console) const;
    // The consoles tab.
    std::shared_ptr<feature::library::ConsolesViewModel> consolesViewModel() const;
    // A game's page.
    std::shared_ptr<feature::library::GameDetailViewModel> gameDetailViewModel(const std::string& gameId) const;
    // The Tracks tab and the search; their states are built on listWorkers().
    std::shared_ptr<feature::library::TracksViewModel> tracksViewModel() const;
    std::shared_ptr<feature::library::SearchViewModel> searchViewModel() const;
    // A new player view model over the controller, the favourites and the playlist (main thread).
    std::shared_ptr<feature::player::PlayerViewModel> playerViewModel() const;
    // Factories: a new view model on every call. Main thread (the controller's first request happens there).
    std::shared_ptr<feature::favorites::FavoritesViewModel> favoritesViewModel() const;
    // The credits over the desktop's app actions, showing version "1.00".
    std::shared_ptr<feature::credits::CreditsViewModel> creditsViewModel();
    // The licences from the bundle, with the included notices the build wrote there; `main` is the store's.
    std::shared_ptr<feature::credits::LicensesViewModel> licensesViewModel(
        platform::concurrent::DispatcherPtr main) const;

    // The user-data notices, one for the process.
    std::shared_ptr<app::notices::UserDataNotices> userDataNotices();

    // A new apps screen view model; it pauses the player when another app starts. Main thread.
    std::shared_ptr<feature::apps::AppsViewModel> appsViewModel();

    // Singles: the maker's apps list (its address and domain are build settings; empty sends nothing), this app's
    // desktop actions, the apps' icon cache and the update check.
    std::shared_ptr<core::apps::MorvaneAppsRepository> appsRepository();
    std::shared_ptr<core::apps::AppActions> appActions();
    std::shared_ptr<feature::apps::AppIcons> appIcons();
    std::shared_ptr<feature::apps::AppUpdates> appUpdates();

  private:
    LinuxModule& services_;
    ScreensModuleOptions options_;
    Single<core::apps::MorvaneAppsRepository> appsRepository_;
    Single<core::apps::AppActions> appActions_;
    Single<feature::apps::AppIcons> appIcons_;
    Single<feature::apps::AppUpdates> appUpdates_;
    Single<app::notices::UserDataNotices> userDataNotices_;
};

}  // namespace orv::di
