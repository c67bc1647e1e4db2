#pragma once

#include <functional>

#include "app/frame/FrameScreens.hpp"
#include "app/frame/HomeTab.hpp"

namespace orv::app::frame {

// The host's file callbacks, as the screens get them.
struct Pickers {
    Action pickMusicFiles;
    Action pickMusicFolder;
    Action backUpFavorites;
    Action restoreFavorites;
    Action exportPlaylist;
    Action importPlaylist;
    // Empty: the playlist offers no share action.
    Action sharePlaylist;
};

// The selected home tab and how to select another.
struct HomeTabs {
    HomeTab tab = HomeTab::GAMES;
    std::function<void(HomeTab)> select;
};

}  // namespace orv::app::frame
