#pragma once

#include <functional>
#include <optional>

#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// The width of each of a row's two action buttons; the playlist's reorder strip is twice it.
inline constexpr ui::unit::Dp RowActionWidth{40.f};

// What a row's playlist button offers: ADD (the item is not in the playlist), TAKE_OUT (it is), REMOVE (a row of
// the playlist itself).
enum class OrvelPlaylistAction { ADD, TAKE_OUT, REMOVE };

// The playlist button: Plus (16 dp), Minus in the accent colour (16 dp) or Close (20 dp), described "Add to
// playlist" or "Remove from playlist". A given `iconSize` replaces the action's own. Composable.
void OrvelPlaylistButton(OrvelPlaylistAction action, std::function<void()> onClick,
                         const ui::layout::Modifier& modifier = {}, std::optional<ui::unit::Dp> iconSize = {},
                         const ui::runtime::Site& site = ui::runtime::Site::current());

// The heart and the playlist button side by side, each RowActionWidth x MinTouchSize. Composable.
void OrvelRowActions(bool isFavorite, std::function<void()> onToggleFavorite, OrvelPlaylistAction playlistAction,
                     std::function<void()> onPlaylistClick, const ui::layout::Modifier& modifier = {},
                     const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
