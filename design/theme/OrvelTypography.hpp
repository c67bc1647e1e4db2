#pragma once

#include <string>

#include "ui/foundation/TextStyle.hpp"
#include "ui/runtime/CompositionLocal.hpp"

namespace orv::design::theme {

// The app's five text styles, all in the base pixel font; each sets only its family, size and line height.
struct OrvelTypography {
    ui::foundation::TextStyle title;
    ui::foundation::TextStyle heading;
    ui::foundation::TextStyle body;
    ui::foundation::TextStyle label;
    ui::foundation::TextStyle caption;

    bool operator==(const OrvelTypography&) const = default;

    // The five styles on `family` (a font key; empty for the collection's fallbacks).
    static OrvelTypography of(const std::string& family);
};

// Provided by the root theme only; reading it elsewhere is a programming error.
inline const ui::runtime::CompositionLocal<OrvelTypography> LocalOrvelTypography =
    ui::runtime::compositionLocalWithError<OrvelTypography>("OrvelTypography is only available inside OrveltideTheme");

// Loads the base font into the window's fonts and gives the typography on it, remembered until its family changes.
// Composable.
OrvelTypography rememberOrvelTypography();

}  // namespace orv::design::theme
