/*
 * Builds the five text styles on one font key and remembers them in the composition. The font is
 * loaded before `remember` on each call, because the key it returns decides whether the remembered
 * styles still hold.
 */
#include "design/theme/OrvelTypography.hpp"

#include "design/resources/Fonts.hpp"
#include "design/theme/DesignFont.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::theme {
namespace {

ui::foundation::TextStyle textStyle(const std::string& family, float size, float lineHeight) {
    ui::foundation::TextStyle style;
    style.fontFamily = family;
    style.fontSize = ui::unit::Sp{size};
    style.lineHeight = ui::unit::Sp{lineHeight};
    return style;
}

}  // namespace

OrvelTypography OrvelTypography::of(const std::string& family) {
    // Each pair is size and line height in sp, in field order from title to caption.
    return {textStyle(family, 24, 30), textStyle(family, 20, 26), textStyle(family, 16, 22), textStyle(family, 14, 18),
            textStyle(family, 12, 16)};
}

OrvelTypography rememberOrvelTypography() {
    std::string family = loadDesignFont(resources::dotgothic16_regular());
    return ui::runtime::remember(ui::runtime::Keys(family), [&] { return OrvelTypography::of(family); });
}

}  // namespace orv::design::theme
