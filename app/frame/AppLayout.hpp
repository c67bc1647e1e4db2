#pragma once

#include <memory>

#include "app/frame/FrameActions.hpp"
#include "app/frame/FrameScreens.hpp"
#include "app/frame/NavKeys.hpp"
#include "core/addons/AddOnRepository.hpp"
#include "ui/layout/Layout.hpp"
#include "ui/navigation/NavBackStack.hpp"

namespace orv::app::frame {

using BackStack = ui::navigation::NavBackStack<NavKey>;

struct AppLayoutState {
    BackStack backStack;
    bool twoPane = false;
    bool tall = true;
    Action onBack;
    GameOpener onOpenGame;
    Pickers pickers;
    HomeTabs homeTabs;
    // None: no add-on snackbar.
    std::shared_ptr<core::addons::AddOnRepository> addOns;
    // Empty: the consoles tab offers no add action.
    Action onAddConsoles;
};

// The window below the root: the navigation display (at most OrvelBreakpoints' app width, centred) with the
// snackbars over it, the update prompt and the mini player below it, every key drawn by its slot inside OneScreen.
// Throws StateError "Unknown screen <key>" for a key without a slot. Composable.
void AppLayout(const AppLayoutState& state, const FrameScreens& screens,
               const ui::runtime::Site& site = ui::runtime::Site::current());

// One screen's frame: its content at most OrvelBreakpoints::contentMaxWidth wide, centred at the top. Composable.
void OneScreen(const ui::layout::Content& content, const ui::runtime::Site& site = ui::runtime::Site::current());

// The tabs whose slots are filled, in declaration order.
std::vector<HomeTab> availableTabs(const FrameScreens& screens);

}  // namespace orv::app::frame
