#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "design/theme/OrvelFontStyle.hpp"
#include "ui/foundation/TextStyle.hpp"
#include "ui/runtime/CompositionLocal.hpp"
#include "ui/text/AnnotatedString.hpp"

namespace orv::design::theme {

// A font style's per-character fallback: the parts of a text its pixel font can draw get spans in that font
// (`family`, a font key), the rest stays in the text style's base font. Words are never split between fonts
// because of their letters.
struct OrvelTextFace {
    const OrvelFontStyle* style = &OrvelFontStyle::Classic();
    // None when the style has no font of its own or its font could not be loaded.
    std::optional<std::string> family{};

    bool operator==(const OrvelTextFace&) const = default;

    // The text with a span (the family at the style's size times the scale, in sp) over each pixel-font part, and a
    // size-only span over the signs of its words that the pixel font lacks (they keep the base font).
    ui::text::AnnotatedString styled(std::string_view text, const ui::foundation::TextStyle& textStyle) const;
};

// The face of the font style chosen at this point; Classic without family, leaving every text unchanged, by default.
inline const ui::runtime::CompositionLocal<OrvelTextFace> LocalOrvelTextFace =
    ui::runtime::staticCompositionLocalOf<OrvelTextFace>([] { return OrvelTextFace{}; });

// Loads the style's own font (if any) into the window's fonts and gives its face, remembered until the style or
// the family changes. Composable.
OrvelTextFace rememberOrvelTextFace(const OrvelFontStyle& style);

// Provides the face of `style` to `content`. Composable.
void ProvideOrvelFontStyle(const OrvelFontStyle& style, const std::function<void()>& content);

}  // namespace orv::design::theme
