#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::design::component {

// A one-of-many choice as a row of text segments 4 dp apart, each in a touch box of at least MinTouchSize: the
// selected one a `text` chip with `surface` letters, the others dimmed letters. Labels never wrap or shorten; a
// row too narrow for them scrolls sideways (its position is saved) and ends in an ellipsis where it is cut, as
// text that does not fit does. `selectedIndex` outside the options selects none. Composable.
void OrvelSegments(const std::vector<std::string>& options, int selectedIndex, std::function<void(int)> onSelect,
                   const ui::layout::Modifier& modifier = {},
                   const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
