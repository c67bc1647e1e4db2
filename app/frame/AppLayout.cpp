// The screen entries: what each navigation key draws, with the callbacks that turn its route's requests into
// changes of the back stack, and what sits around and over the screens.
#include "app/frame/AppLayout.hpp"

#include <algorithm>

#include "app/frame/HomeBar.hpp"
#include "app/frame/ListDetailScene.hpp"
#include "design/component/OrvelTextField.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/layout/OrvelBreakpoints.hpp"
#include "platform/errors/StateError.hpp"
#include "platform/lang/Overloaded.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/navigation/NavDisplay.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::app::frame {

using design::layout::OrvelBreakpoints;
using ui::layout::Alignment;
using ui::layout::Box;
using ui::layout::Modifier;
using ui::unit::Dp;

namespace {

constexpr Dp SCREEN_PADDING{12.f};
constexpr Dp SNACKBAR_PADDING{8.f};
constexpr Dp MINI_PLAYER_GAP{8.f};
// How far below the top the snackbars sit while the now-playing screen is on top.
constexpr Dp SNACKBAR_TOP_OFFSET{48.f};

Modifier atMostWide(Modifier modifier, Dp width) {
    return modifier.sizeIn(Dp{0}, Dp{0}, width, Dp{Dp::INFINITE});
}

// Pushes `Key` when `slot` is filled; empty (not offered) otherwise.
template <typename Key, typename Slot>
Action pushing(const BackStack& backStack, const Slot& slot) {
    if (!slot)
        return {};
    return [backStack] { backStack.add(Key{}); };
}

void HomeEntry(const AppLayoutState& state, const FrameScreens& screens) {
    const BackStack& backStack = state.backStack;
    const std::vector<HomeTab> tabs = availableTabs(screens);
    std::optional<HomeTab> shown;
    if (std::find(tabs.begin(), tabs.end(), state.homeTabs.tab) != tabs.end())
        shown = state.homeTabs.tab;
    else if (!tabs.empty())
        shown = tabs.front();
    const Action search = pushing<SearchKey>(backStack, screens.search);
    // The desktop's keys for search open the search screen, whose field takes the focus.
    if (search) {
        ui::input::WindowKeyHandler([search](const ui::input::KeyEvent& event) {
            if (!design::component::isSearchShortcut(event))
                return false;
            if (event.isDown() && !event.repeat)
                search();
            return true;
        });
    }
    ui::layout::Column(Modifier().fillMaxSize(), [&] {
        HomeBar({.selectedTab = shown.value_or(state.homeTabs.tab),
                 .tabs = tabs,
                 .onTabSelected = state.homeTabs.select,
                 .onSearch = search,
                 .onApps = pushing<AppsKey>(backStack, screens.apps),
                 .onSettings = pushing<SettingsKey>(backStack, screens.settings),
                 .onCredits = pushing<CreditsKey>(backStack, screens.credits)});
        if (!shown)
            return;
        const Modifier weighted = Modifier().weight(1.f);
        // Each tab in a group of its own, so that its remembered state stays its own.
        ui::runtime::key(ordinal(*shown), [&] {
            switch (*shown) {
                case HomeTab::CONSOLES:
                    screens.consoles(
                        {.modifier = weighted,
                         .onOpenConsole =
                             [backStack, offered = bool(screens.consoleGames)](core::model::Console console) {
                                 if (offered)
                                     backStack.add(ConsoleKey{std::string(core::model::nameOf(console))});
                             },
                         .onAddConsoles = state.onAddConsoles});
                    break;
                case HomeTab::GAMES:
                    screens.games({.modifier = weighted, .onOpenGame = state.onOpenGame, .tall = state.tall});
                    break;
                case HomeTab::TRACKS:
                    screens.tracks({.modifier = weighted, .tall = state.tall});
                    break;
                case HomeTab::FAVORITES:
                    screens.favorites({.modifier = weighted, .onOpenGame = state.onOpenGame});
                    break;
                case HomeTab::PLAYLIST:
                    screens.playlist({.modifier = weighted,
                                      .onExport = state.pickers.exportPlaylist,
                                      .onImport = state.pickers.importPlaylist,
                                      .onShare = state.pickers.sharePlaylist});
                    break;
            }
        });
    });
}

[[noreturn]] void unknownScreen(const NavKey& key) {
    throw platform::errors::StateError("Unknown screen " + toString(key));
}

// The entry of `key`: its role and its content (the slot inside OneScreen).
Entry entryOf(const NavKey& key, const AppLayoutState& state, const FrameScreens& screens) {
    const BackStack backStack = state.backStack;
    auto closing = [backStack](const NavKey& own) { return [backStack, own] { close(backStack, own); }; };
    auto entry = [&](const ui::navigation::NavMetadata& metadata, auto&& draw) {
        return Entry{.key = key,
                     .metadata = metadata,
                     .content = [draw = std::forward<decltype(draw)>(draw)](const NavKey&) { OneScreen(draw); }};
    };
    static const ui::navigation::NavMetadata none{};
    // A screen whose only way out is the app's back.
    auto backOnly = [&](const Slot<BackOnlyScreen>& slot) {
        if (!slot)
            unknownScreen(key);
        return entry(none, [slot, back = state.onBack] { slot({.onBack = back}); });
    };
    return std::visit(
        platform::lang::Overloaded{
            [&](const LibraryKey&) {
                return entry(ListDetail::listPane(), [state, screens] { HomeEntry(state, screens); });
            },
            [&](const ConsoleKey& console) {
                if (!screens.consoleGames)
                    unknownScreen(key);
                ConsoleGamesScreen screen{
                    .console = core::model::consoleNamed(console.console).value_or(core::model::Console::NES),
                    .onOpenGame = state.onOpenGame,
                    .onBack = closing(key),
                    .tall = state.tall};
                return entry(ListDetail::listPane(), [slot = screens.consoleGames, screen] { slot(screen); });
            },
            [&](const GameDetailKey& game) {
                if (!screens.gameDetail)
                    unknownScreen(key);
                GameDetailScreen screen{.gameId = game.gameId, .onBack = closing(key)};
                return entry(ListDetail::detailPane(), [slot = screens.gameDetail, screen] { slot(screen); });
            },
            [&](const NowPlayingKey&) { return backOnly(screens.nowPlaying); },
            [&](const SearchKey&) {
                if (!screens.search)
                    unknownScreen(key);
                SearchScreen screen{.onOpenGame = state.onOpenGame, .onBack = closing(key)};
                return entry(ListDetail::listPane(), [slot = screens.search, screen] { slot(screen); });
            },
            [&](const AppsKey&) { return backOnly(screens.apps); },
            [&](const CreditsKey&) {
                if (!screens.credits)
                    unknownScreen(key);
                CreditsScreen screen{.onBack = state.onBack,
                                     .onOpenLicenses = pushing<LicensesKey>(backStack, screens.licenses)};
                return entry(none, [slot = screens.credits, screen] { slot(screen); });
            },
            [&](const LicensesKey&) { return backOnly(screens.licenses); },
            [&](const SettingsKey&) {
                if (!screens.settings)
                    unknownScreen(key);
                SettingsScreen screen{.onBack = state.onBack,
                                      .onAddMusicFiles = state.pickers.pickMusicFiles,
                                      .onAddMusicFolder = state.pickers.pickMusicFolder,
                                      .onBackUpFavorites = state.pickers.backUpFavorites,
                                      .onRestoreFavorites = state.pickers.restoreFavorites};
                return entry(none, [slot = screens.settings, screen] { slot(screen); });
            },
        },
        key);
}

bool nowPlayingOnTop(const BackStack& backStack) {
    return !backStack.empty() && std::holds_alternative<NowPlayingKey>(backStack.back());
}

}  // namespace

std::vector<HomeTab> availableTabs(const FrameScreens& screens) {
    std::vector<HomeTab> tabs;
    const bool filled[] = {bool(screens.consoles), bool(screens.games), bool(screens.tracks), bool(screens.favorites),
                           bool(screens.playlist)};
    for (HomeTab tab : HOME_TABS) {
        if (filled[ordinal(tab)])
            tabs.push_back(tab);
    }
    return tabs;
}

void OneScreen(const ui::layout::Content& content, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        Box(Modifier().fillMaxSize(), {.contentAlignment = Alignment::TOP_CENTER},
            [&] { Box(atMostWide(Modifier(), OrvelBreakpoints::contentMaxWidth).fillMaxSize(), content); });
    });
}

void AppLayout(const AppLayoutState& state, const FrameScreens& screens, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const BackStack& backStack = state.backStack;
        const bool nowPlaying = nowPlayingOnTop(backStack);
        const ui::layout::PaddingValues padding{SCREEN_PADDING, SCREEN_PADDING, SCREEN_PADDING, SCREEN_PADDING};
        design::component::OrvelScreen(Modifier(), padding, [&] {
            Box(Modifier().weight(1.f).fillMaxWidth(), [&] {
                auto& strategy = ui::runtime::remember(ui::runtime::Keys(state.twoPane), [&] {
                    return std::shared_ptr<const ui::navigation::SceneStrategy<NavKey>>(
                        std::make_shared<ListDetailSceneStrategy>(state.twoPane));
                });
                std::vector<ui::navigation::NavEntryDecorator> decorators{
                    ui::navigation::rememberSaveableStateNavEntryDecorator(),
                    ui::navigation::rememberViewModelStoreNavEntryDecorator()};
                ui::navigation::NavDisplay(backStack,
                                           ui::navigation::NavDisplayOptions<NavKey>{
                                               .modifier = atMostWide(Modifier(), OrvelBreakpoints::appMaxWidth)
                                                               .fillMaxSize()
                                                               .align(Alignment::TOP_CENTER),
                                               .onBack = state.onBack,
                                               .entryDecorators = std::move(decorators),
                                               .sceneStrategies = {strategy},
                                               .entryProvider = [&state, &screens](const NavKey& key) {
                                                   return entryOf(key, state, screens);
                                               }});
                const bool addOnSnackbar = state.addOns && screens.addOnSnackbar;
                if (!addOnSnackbar && !screens.playlistSnackbar)
                    return;
                ui::layout::Column(
                    atMostWide(Modifier().align(nowPlaying ? Alignment::TOP_CENTER : Alignment::BOTTOM_CENTER),
                               OrvelBreakpoints::contentMaxWidth)
                        .padding(Dp{0}, nowPlaying ? SNACKBAR_TOP_OFFSET : Dp{0}, Dp{0}, Dp{0})
                        .padding(SNACKBAR_PADDING)
                        .testTag("snackbars"),
                    {.verticalArrangement = ui::layout::Arrangement::spacedBy(SNACKBAR_PADDING)}, [&] {
                        if (addOnSnackbar)
                            screens.addOnSnackbar({.addOns = state.addOns});
                        if (screens.playlistSnackbar)
                            screens.playlistSnackbar({});
                    });
            });
            const Modifier below = atMostWide(Modifier(), OrvelBreakpoints::contentMaxWidth)
                                       .align(ui::layout::HorizontalAlignment::CENTER_HORIZONTALLY);
            if (screens.updatePrompt)
                screens.updatePrompt({.modifier = below});
            if (nowPlaying || !screens.miniPlayer)
                return;
            ui::layout::Spacer(Modifier().height(MINI_PLAYER_GAP));
            screens.miniPlayer({.modifier = below, .onOpen = [backStack, offered = bool(screens.nowPlaying)] {
                                    if (offered && !nowPlayingOnTop(backStack))
                                        backStack.add(NowPlayingKey{});
                                }});
        });
    });
}

}  // namespace orv::app::frame
