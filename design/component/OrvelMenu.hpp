#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "design/component/OrvelButton.hpp"
#include "design/component/PixelIcon.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// The menu window's smallest width.
inline constexpr ui::unit::Dp MenuMinWidth{144.f};

// One row of a menu: its text (already in the user's language), what it does, and whether it can be chosen (a
// disabled row shows dimmed and ignores clicks). A row with `selected` is one of a set of choices (a radio
// button to assistive technology) and shows a check mark at its end while selected. Rows are told apart by their
// place in the list.
struct OrvelMenuItem {
    std::string label;
    std::function<void()> action;
    bool enabled = true;
    std::optional<bool> selected{};
};

// An overflow menu: an icon button (`icon`, three dots by default) `buttonSize` wide that opens a framed window of
// `items` under itself, right-aligned with it and MinTouchSize lower. Choosing a row closes the menu, then runs the
// row's action; back or a click outside closes it. By keyboard the open menu has the focus on its first row: Up and
// Down move between the rows, Home and End go to the first and the last, Enter picks, and Escape closes it and
// gives the focus back to the button. Whether it is open is saved with the screen's saved state;
// `initiallyOpen` counts only when that state is first made. `iconSelected` draws the icon in the accent colour (a
// choice other than the usual one is in force). `modifier` goes on the box holding the button. Composable.
void OrvelMenu(const std::string& contentDescription, const std::vector<OrvelMenuItem>& items,
               const ui::layout::Modifier& modifier = {}, bool initiallyOpen = false,
               ui::unit::Dp buttonSize = MinTouchSize, const PixelIcon& icon = PixelIcons::More(),
               bool iconSelected = false, const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
