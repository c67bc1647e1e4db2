#pragma once

#include <array>
#include <string_view>

#include "ui/resources/LocalizedResource.hpp"

namespace orv::app::frame {

// The home screen's tabs, in declaration order: the order the tab row shows them in and indexes them by.
enum class HomeTab { CONSOLES, GAMES, TRACKS, FAVORITES, PLAYLIST };

inline constexpr std::array<HomeTab, 5> HOME_TABS{HomeTab::CONSOLES, HomeTab::GAMES, HomeTab::TRACKS,
                                                  HomeTab::FAVORITES, HomeTab::PLAYLIST};

constexpr int ordinal(HomeTab tab) {
    return static_cast<int>(tab);
}
// "CONSOLES", "GAMES", ...
std::string_view nameOf(HomeTab tab);
// The tab's title in the app frame's string table.
const ui::resources::TextResource& titleOf(HomeTab tab);

}  // namespace orv::app::frame
