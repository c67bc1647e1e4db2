#include "design/theme/OrveltideTheme.hpp"

#include "design/theme/OrvelFocusMark.hpp"
#include "ui/foundation/SystemTheme.hpp"

namespace orv::design::theme {

void OrveltideTheme(std::optional<bool> dark, const OrvelFrameStyle& frameStyle, const OrvelFontStyle& fontStyle,
                    const std::function<void()>& content) {
    const bool isDark = dark.value_or(ui::foundation::isSystemInDarkTheme());
    const OrvelColors scheme = isDark ? DarkOrvelColors : LightOrvelColors;
    OrvelTypography typography = rememberOrvelTypography();
    OrvelTextFace face = rememberOrvelTextFace(fontStyle);
    ui::runtime::CompositionLocalProvider(
        {LocalOrvelColors.provides(scheme), LocalOrvelScheme.provides(scheme),
         LocalOrvelTypography.provides(std::move(typography)), LocalOrvelFrameStyle.provides(frameStyle),
         LocalOrvelTextFace.provides(std::move(face)),
         ui::input::LocalFocusMark.provides(orvelFocusMark(scheme.accent))},
        content);
}

void OrveltideTheme(const std::function<void()>& content) {
    OrveltideTheme(std::nullopt, OrvelFrameStyle::Classic(), OrvelFontStyle::Classic(), content);
}

}  // namespace orv::design::theme
