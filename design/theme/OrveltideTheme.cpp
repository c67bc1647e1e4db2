#include "design/theme/OrveltideTheme.hpp"

#include "design/theme/OrvelFocusMark.hpp"
#include "ui/foundation/SystemTheme.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::theme {

void OrveltideTheme(std::optional<bool> dark, const OrvelFrameStyle& frameStyle, const OrvelFontStyle& fontStyle,
                    const std::function<void()>& content) {
    const bool isDark = dark.value_or(ui::foundation::isSystemInDarkTheme());
    const OrvelColors scheme = isDark ? DarkOrvelColors : LightOrvelColors;
    OrvelTypography typography = rememberOrvelTypography();
    OrvelTextFace face = rememberOrvelTextFace(fontStyle);
    // A function has no ==: only the same provided object counts as the same mark, and a mark made anew would make
    // every skippable group under the theme run again whenever the theme is composed.
    const ui::runtime::detail::ProvidedLocal& focusMark = ui::runtime::remember(
        ui::runtime::Keys(scheme.text, scheme.surface),
        [&] { return ui::input::LocalFocusMark.provides(orvelFocusMark(scheme.text, scheme.surface)); });
    ui::runtime::CompositionLocalProvider(
        {LocalOrvelColors.provides(scheme), LocalOrvelScheme.provides(scheme),
         LocalOrvelTypography.provides(std::move(typography)), LocalOrvelFrameStyle.provides(frameStyle),
         LocalOrvelTextFace.provides(std::move(face)), focusMark},
        content);
}

void OrveltideTheme(const std::function<void()>& content) {
    OrveltideTheme(std::nullopt, OrvelFrameStyle::Classic(), OrvelFontStyle::Classic(), content);
}

}  // namespace orv::design::theme
