#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// One spacing level of the tab strip: `padding` on each side of a tab's title, `gap` between two tabs.
struct TabSpacing {
    ui::unit::Dp padding;
    ui::unit::Dp gap;
};

// From the roomiest to the tightest; the strip takes the first whose total width fits the row.
inline constexpr TabSpacing TabSpacings[6]{
    {ui::unit::Dp{12.f}, ui::unit::Dp{4.f}}, {ui::unit::Dp{10.f}, ui::unit::Dp{4.f}},
    {ui::unit::Dp{8.f}, ui::unit::Dp{4.f}},  {ui::unit::Dp{8.f}, ui::unit::Dp{2.f}},
    {ui::unit::Dp{6.f}, ui::unit::Dp{2.f}},  {ui::unit::Dp{4.f}, ui::unit::Dp{2.f}}};

// The height of the selected tab's accent bar.
inline constexpr ui::unit::Dp TabMarkerHeight{3.f};

// A strip of text tabs, each as wide as its title plus the level's padding (at least MinTouchSize), packed from
// the start. A narrow row first takes a tighter level; when even the tightest does not fit, the strip scrolls
// sideways (its position is saved). The selected tab has an accent bar and scrolls itself into view a frame
// after it became selected; a held tab inverts. The strip is one Tab stop whose tabs Left and Right move between
// (Enter selects the focused one). `selectedIndex` outside the titles selects none. Composable.
void OrvelTabs(const std::vector<std::string>& titles, int selectedIndex, std::function<void(int)> onSelect,
               const ui::layout::Modifier& modifier = {}, const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
