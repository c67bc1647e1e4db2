#pragma once

#include <optional>
#include <string>

#include "ui/graphics/Color.hpp"
#include "ui/text/TextAlign.hpp"
#include "ui/unit/Units.hpp"

namespace orv::ui::foundation {

// How a composable's text looks. Sizes are sp (scaled by the density and the font scale when laid out);
// `fontFamily` is a font key of the text services' collection (empty: the collection's fallbacks only).
struct TextStyle {
    graphics::Color color = graphics::Color::BLACK;
    unit::Sp fontSize{14.f};
    std::string fontFamily{};
    // The height of every line; none for the fonts' own ascent + descent.
    std::optional<unit::Sp> lineHeight{};
    // Where each line sits across the composable's final width (not the text's own).
    text::TextAlign textAlign = text::TextAlign::START;

    bool operator==(const TextStyle&) const = default;
};

}  // namespace orv::ui::foundation
