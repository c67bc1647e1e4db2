/*
 * Turns a bias into a pixel offset, for one axis or for both. The two single-axis types pass their
 * bias to alignOffset, and Alignment holds a bias for each axis and hands out the matching
 * single-axis type, so a caller aligns x and y separately. The named constants are only declared
 * inside the structs, since a struct is still incomplete in its own body, and are defined at the
 * end.
 */
#pragma once

namespace orv::ui::layout {

// Position of content of one size inside a space of another, as a bias from -1 (start/top) to 1 (end/bottom).
// The offset is round((space - size) / 2 * (1 + bias)), halves up.
int alignOffset(int size, int space, float bias);

// A separate type from VerticalAlignment, so one cannot be passed as the other. For size 20 in
// space 100 the constants give 0, 40 and 80.
struct HorizontalAlignment {
    float bias = -1.f;
    int align(int size, int space) const { return alignOffset(size, space, bias); }
    bool operator==(const HorizontalAlignment&) const = default;
    static const HorizontalAlignment START, CENTER_HORIZONTALLY, END;
};

struct VerticalAlignment {
    float bias = -1.f;
    int align(int size, int space) const { return alignOffset(size, space, bias); }
    bool operator==(const VerticalAlignment&) const = default;
    static const VerticalAlignment TOP, CENTER_VERTICALLY, BOTTOM;
};

// The axes are independent: BOTTOM_CENTER puts a 20x10 child in a 100x60 space at x 40, y 50.
struct Alignment {
    float horizontalBias = -1.f;
    float verticalBias = -1.f;
    HorizontalAlignment horizontal() const { return {horizontalBias}; }
    VerticalAlignment vertical() const { return {verticalBias}; }
    bool operator==(const Alignment&) const = default;
    static const Alignment TOP_START, TOP_CENTER, TOP_END, CENTER_START, CENTER, CENTER_END, BOTTOM_START,
        BOTTOM_CENTER, BOTTOM_END;
};

// Being inline, these definitions can be included in many source files without clashing at link
// time.
inline constexpr HorizontalAlignment HorizontalAlignment::START{-1.f};
inline constexpr HorizontalAlignment HorizontalAlignment::CENTER_HORIZONTALLY{0.f};
inline constexpr HorizontalAlignment HorizontalAlignment::END{1.f};
inline constexpr VerticalAlignment VerticalAlignment::TOP{-1.f};
inline constexpr VerticalAlignment VerticalAlignment::CENTER_VERTICALLY{0.f};
inline constexpr VerticalAlignment VerticalAlignment::BOTTOM{1.f};
inline constexpr Alignment Alignment::TOP_START{-1.f, -1.f};
inline constexpr Alignment Alignment::TOP_CENTER{0.f, -1.f};
inline constexpr Alignment Alignment::TOP_END{1.f, -1.f};
inline constexpr Alignment Alignment::CENTER_START{-1.f, 0.f};
inline constexpr Alignment Alignment::CENTER{0.f, 0.f};
inline constexpr Alignment Alignment::CENTER_END{1.f, 0.f};
inline constexpr Alignment Alignment::BOTTOM_START{-1.f, 1.f};
inline constexpr Alignment Alignment::BOTTOM_CENTER{0.f, 1.f};
inline constexpr Alignment Alignment::BOTTOM_END{1.f, 1.f};

}  // namespace orv::ui::layout
