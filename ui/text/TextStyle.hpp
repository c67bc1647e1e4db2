#pragma once

#include <optional>
#include <string>

namespace orv::ui::text {

// What a text is set in. Sizes are pixels: the caller converts sp with its density and font scale.
// `fontFamily` is a font key of the FontCollection.
struct TextStyle {
    std::string fontFamily{};
    float fontSize = 14.0f;
    // The height of every line; none for the fonts' own ascent + descent.
    std::optional<float> lineHeight{};

    bool operator==(const TextStyle&) const = default;
};

// A change of font or size over part of a text; unset fields keep the style's.
struct SpanStyle {
    std::optional<std::string> fontFamily{};
    std::optional<float> fontSize{};

    bool operator==(const SpanStyle&) const = default;
};

enum class TextOverflow { CLIP, ELLIPSIS, VISIBLE };

}  // namespace orv::ui::text
