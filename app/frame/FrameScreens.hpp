#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/addons/AddOnRepository.hpp"
#include "core/model/Console.hpp"
#include "ui/layout/Modifier.hpp"

namespace orv::app::frame {

// What the frame hands a screen's slot: the route's callbacks, built by the frame from the back stack. A
// callback the route must have is always callable (it does nothing when what it opens has no slot); an optional
// one (onAddConsoles, onShare, onOpenLicenses) is empty when its action is not offered.
using Action = std::function<void()>;
using GameOpener = std::function<void(const std::string& gameId)>;

struct ConsolesTab {
    ui::layout::Modifier modifier;
    std::function<void(core::model::Console)> onOpenConsole;
    Action onAddConsoles;
};
struct GamesTab {
    ui::layout::Modifier modifier;
    GameOpener onOpenGame;
    // The window is at least OrvelBreakpoints::listDetailMinHeight high.
    bool tall = true;
};
struct TracksTab {
    ui::layout::Modifier modifier;
    bool tall = true;
};
struct FavoritesTab {
    ui::layout::Modifier modifier;
    GameOpener onOpenGame;
};
struct PlaylistTab {
    ui::layout::Modifier modifier;
    Action onExport;
    Action onImport;
    Action onShare;
};
struct ConsoleGamesScreen {
    core::model::Console console = core::model::Console::NES;
    GameOpener onOpenGame;
    Action onBack;
    bool tall = true;
};
struct GameDetailScreen {
    std::string gameId;
    Action onBack;
};
struct SearchScreen {
    GameOpener onOpenGame;
    Action onBack;
};
// Now playing, the maker's apps, the licences.
struct BackOnlyScreen {
    Action onBack;
};
struct CreditsScreen {
    Action onBack;
    Action onOpenLicenses;
};
struct SettingsScreen {
    Action onBack;
    Action onAddMusicFiles;
    Action onAddMusicFolder;
    Action onBackUpFavorites;
    Action onRestoreFavorites;
};
struct WelcomeDialog {
    std::shared_ptr<core::addons::AddOnRepository> addOns;
    Action onPickMusicFiles;
    Action onPickMusicFolder;
};
struct AddOnsDialog {
    std::shared_ptr<core::addons::AddOnRepository> addOns;
    Action onDismiss;
};
struct AddOnSnackbarSlot {
    std::shared_ptr<core::addons::AddOnRepository> addOns;
};
struct MiniPlayerSlot {
    ui::layout::Modifier modifier;
    Action onOpen;
};
// The update prompt's place below the navigation display.
struct UpdatePromptSlot {
    ui::layout::Modifier modifier;
};
struct NoArguments {};

// A screen's slot: composes its route (taking its view model from the current view-model store) with what the
// frame hands it. Empty: the screen does not exist, so nothing opens it.
template <typename Arguments>
using Slot = std::function<void(const Arguments&)>;

// The screens the frame can show: one slot per home tab, per navigation key and per overlay. The frame shows the
// tabs, buttons and overlays whose slots are filled; a key that reaches the display without a slot fails.
struct FrameScreens {
    // Home tabs.
    Slot<ConsolesTab> consoles;
    Slot<GamesTab> games;
    Slot<TracksTab> tracks;
    Slot<FavoritesTab> favorites;
    Slot<PlaylistTab> playlist;
    // Screens on the back stack.
    Slot<ConsoleGamesScreen> consoleGames;
    Slot<GameDetailScreen> gameDetail;
    Slot<BackOnlyScreen> nowPlaying;
    Slot<SearchScreen> search;
    Slot<BackOnlyScreen> apps;
    Slot<CreditsScreen> credits;
    Slot<BackOnlyScreen> licenses;
    Slot<SettingsScreen> settings;
    // Around and over the screens. The dialogs and the mini player take their view models from the window's store.
    Slot<WelcomeDialog> welcome;
    Slot<AddOnsDialog> addOnsDialog;
    Slot<AddOnSnackbarSlot> addOnSnackbar;
    Slot<NoArguments> playlistSnackbar;
    Slot<MiniPlayerSlot> miniPlayer;
    Slot<UpdatePromptSlot> updatePrompt;
    Slot<NoArguments> userDataNotice;
};

}  // namespace orv::app::frame
