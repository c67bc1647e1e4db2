#pragma once

#include <functional>
#include <vector>

#include "app/frame/HomeTab.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::app::frame {

struct HomeBarOptions {
    HomeTab selectedTab = HomeTab::GAMES;
    // The tabs offered, in declaration order; none: no tab row.
    std::vector<HomeTab> tabs{HOME_TABS.begin(), HOME_TABS.end()};
    // Called with the tapped tab, also when it is the selected one.
    std::function<void(HomeTab)> onTabSelected{};
    // A button whose callback is empty is not shown.
    std::function<void()> onSearch{};
    std::function<void()> onApps{};
    std::function<void()> onSettings{};
    std::function<void()> onCredits{};
};

// The strip on top of the home screen: the tab row and the search, apps, settings and credits buttons. From
// OrvelBreakpoints' medium width up (also for an unbounded width) one row, the tabs taking what the buttons leave;
// narrower, the app's name (one line, only the room the buttons leave) and the buttons above the tab row. 4 dp
// below it. At every width Tab reaches the buttons before the tabs. Holds no state: the caller passes the
// selection back in. Composable.
void HomeBar(const HomeBarOptions& options, const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::app::frame
