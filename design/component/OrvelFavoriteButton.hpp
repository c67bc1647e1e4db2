#pragma once

#include <functional>

#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// The heart toggle of rows and detail headers: the filled heart in the accent colour described "Remove from
// favorites" for a favourite, the outlined heart in the text colour described "Add to favorites" otherwise, in
// the app language. The caller flips the favourite in `onClick`. Composable.
void OrvelFavoriteButton(bool isFavorite, std::function<void()> onClick, const ui::layout::Modifier& modifier = {},
                         ui::unit::Dp iconSize = ui::unit::Dp{20.f},
                         const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
