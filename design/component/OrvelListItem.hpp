#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// The cursor column at a row's start, the cursor icon (it reaches 4 dp into the gap after the column) and how far
// trailing content is pulled towards the start.
inline constexpr ui::unit::Dp CursorColumnWidth{8.f};
inline constexpr ui::unit::Dp CursorSize{12.f};
inline constexpr ui::unit::Dp TrailingPullIn{12.f};

struct OrvelListItemOptions {
    // The second line, or its start part when `subtitleSuffix` is given.
    std::optional<std::string> subtitle{};
    // One line of caption text after the text column (a duration).
    std::optional<std::string> trailingText{};
    // Title and cursor in the accent colour, the cursor shown, the selected state in the semantics.
    bool selected = false;
    // Between the cursor column and the text column (artwork).
    std::function<void()> leading{};
    // Last, pulled TrailingPullIn towards the start (row actions).
    std::function<void()> trailing{};
    int titleMaxLines = 1;
    // The end part of the second line, always shown whole (" · 3:12").
    std::optional<std::string> subtitleSuffix{};
    // False leaves out the cursor column (no cursor even when selected).
    bool reserveCursor = true;
    // Drawn inverted, as while pressed, without a press (a row being dragged).
    bool highlighted = false;
};

// The row every list is made of: cursor column, leading content, title over an optional second line, an optional
// trailing text and trailing content, at least MinTouchSize high, all vertically centred. Pressed (when clickable)
// or highlighted, it is inverted: `text` behind, `surface` for every text. Without `onClick` it is one merged
// node that never inverts on touch. Composable.
void OrvelListItem(const std::string& title, std::function<void()> onClick, const ui::layout::Modifier& modifier = {},
                   const OrvelListItemOptions& options = {},
                   const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
