#pragma once

#include "ui/graphics/Color.hpp"
#include "ui/runtime/CompositionLocal.hpp"

namespace orv::design::theme {

// One of the app's two fixed colour schemes. `onAccent` is what is drawn on `accent`; `textDim` is dimmed text.
struct OrvelColors {
    ui::graphics::Color background;
    ui::graphics::Color surface;
    ui::graphics::Color border;
    ui::graphics::Color text;
    ui::graphics::Color textDim;
    ui::graphics::Color accent;
    ui::graphics::Color onAccent;
    bool isDark = false;

    bool operator==(const OrvelColors&) const = default;
};

inline constexpr OrvelColors DarkOrvelColors{ui::graphics::Color(0xFF000000), ui::graphics::Color(0xFF000000),
                                             ui::graphics::Color(0xFFFCFCFC), ui::graphics::Color(0xFFFCFCFC),
                                             ui::graphics::Color(0xFFBCBCBC), ui::graphics::Color(0xFFF8B800),
                                             ui::graphics::Color(0xFF000000), true};

inline constexpr OrvelColors LightOrvelColors{ui::graphics::Color(0xFFECE6DA), ui::graphics::Color(0xFFFCFCFC),
                                              ui::graphics::Color(0xFF181818), ui::graphics::Color(0xFF181818),
                                              ui::graphics::Color(0xFF5C5C5C), ui::graphics::Color(0xFFC02000),
                                              ui::graphics::Color(0xFFFCFCFC), false};

// The colours to draw with at this point of the tree: the root theme's scheme, or a painted window's own palette.
inline const ui::runtime::CompositionLocal<OrvelColors> LocalOrvelColors =
    ui::runtime::staticCompositionLocalOf<OrvelColors>([] { return DarkOrvelColors; });

// The app-wide scheme, provided by the root theme only; windows never change it.
inline const ui::runtime::CompositionLocal<OrvelColors> LocalOrvelScheme =
    ui::runtime::staticCompositionLocalOf<OrvelColors>([] { return DarkOrvelColors; });

}  // namespace orv::design::theme
