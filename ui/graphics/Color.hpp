#pragma once

#include <cstdint>

namespace orv::ui::graphics {

// A straight-alpha sRGB colour, written 0xAARRGGBB like the screens write it.
struct Color {
    uint32_t argb = 0;

    constexpr Color() = default;
    constexpr explicit Color(uint32_t value) : argb(value) {}
    static constexpr Color rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        return Color((uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b);
    }
    constexpr uint8_t alpha() const { return static_cast<uint8_t>(argb >> 24); }
    constexpr uint8_t red() const { return static_cast<uint8_t>(argb >> 16); }
    constexpr uint8_t green() const { return static_cast<uint8_t>(argb >> 8); }
    constexpr uint8_t blue() const { return static_cast<uint8_t>(argb); }
    // The same colour with its alpha multiplied by `factor` (0..1).
    Color withAlphaFactor(float factor) const;
    bool operator==(const Color&) const = default;

    static const Color TRANSPARENT;
    static const Color BLACK;
    static const Color WHITE;
    static const Color RED;
    static const Color GREEN;
    static const Color BLUE;
};

inline constexpr Color Color::TRANSPARENT{0x00000000};
inline constexpr Color Color::BLACK{0xFF000000};
inline constexpr Color Color::WHITE{0xFFFFFFFF};
inline constexpr Color Color::RED{0xFFFF0000};
inline constexpr Color Color::GREEN{0xFF00FF00};
inline constexpr Color Color::BLUE{0xFF0000FF};

}  // namespace orv::ui::graphics
