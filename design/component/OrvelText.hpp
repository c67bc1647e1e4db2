#pragma once

#include <climits>
#include <optional>
#include <string>

#include "ui/foundation/TextStyle.hpp"
#include "ui/graphics/Color.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/text/TextAlign.hpp"

namespace orv::design::component {

// What an OrvelText may change of the theme's defaults; none keeps the default.
struct OrvelTextOptions {
    // Default: the theme's body style. Must carry a font size (every typography style does).
    std::optional<ui::foundation::TextStyle> style{};
    // Default: the theme's text colour (a painted window's own inside it).
    std::optional<ui::graphics::Color> color{};
    // The last line shown ends in an ellipsis when the text does not fit.
    int maxLines = INT_MAX;
    // Default: the style's own alignment.
    std::optional<ui::text::TextAlign> textAlign{};
};

// The design system's text: the user's pixel font word by word (a word the font cannot draw whole stays in the
// style's base font), wrapped at word boundaries, at least one line high. The styled string is rebuilt only when
// the text, the face or the style's font size changes. Composable.
void OrvelText(const std::string& text, const ui::layout::Modifier& modifier = {}, const OrvelTextOptions& options = {},
               const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
