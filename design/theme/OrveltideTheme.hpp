#pragma once

#include <functional>
#include <optional>

#include "design/theme/OrvelColors.hpp"
#include "design/theme/OrvelFontStyle.hpp"
#include "design/theme/OrvelFrameStyle.hpp"
#include "design/theme/OrvelTextFace.hpp"
#include "design/theme/OrvelTypography.hpp"

namespace orv::design::theme {

// Sets up the pixel-art look for `content`: the scheme (dark, or the desktop's appearance when `dark` is none, so
// a change of it recomposes), the typography on the base font, the frame style, the font style's text face and the
// mark of the element the keyboard has reached (orvelFocusMark in the accent).
// Composable.
void OrveltideTheme(std::optional<bool> dark, const OrvelFrameStyle& frameStyle, const OrvelFontStyle& fontStyle,
                    const std::function<void()>& content);
void OrveltideTheme(const std::function<void()>& content);

// What every screen reads of the theme at the point where it is read. Composable.
struct OrvelTheme {
    // The colours to draw with here (a painted window's own inside it).
    static OrvelColors colors() { return LocalOrvelColors.current(); }
    // The app-wide scheme, which no window changes.
    static OrvelColors scheme() { return LocalOrvelScheme.current(); }
    // Throws StateError outside OrveltideTheme.
    static OrvelTypography typography() { return LocalOrvelTypography.current(); }
    static OrvelFrameStyle frameStyle() { return LocalOrvelFrameStyle.current(); }
    static OrvelTextFace textFace() { return LocalOrvelTextFace.current(); }
};

}  // namespace orv::design::theme
