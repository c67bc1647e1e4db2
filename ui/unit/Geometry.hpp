#pragma once

#include <algorithm>
#include <climits>

namespace orv::ui::unit {

// Whole-pixel geometry. Layout works in these only, so pixel art stays crisp.
struct IntOffset {
    int x = 0;
    int y = 0;
    bool operator==(const IntOffset&) const = default;
    friend IntOffset operator+(IntOffset a, IntOffset b) { return {a.x + b.x, a.y + b.y}; }
    friend IntOffset operator-(IntOffset a, IntOffset b) { return {a.x - b.x, a.y - b.y}; }
};

struct IntSize {
    int width = 0;
    int height = 0;
    bool operator==(const IntSize&) const = default;
};

// Half-open: covers x in [left, right) and y in [top, bottom).
struct IntRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const IntRect&) const = default;

    static IntRect of(IntOffset at, IntSize size) { return {at.x, at.y, at.x + size.width, at.y + size.height}; }
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    IntRect intersect(const IntRect& o) const {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    IntRect translate(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

// What a parent allows a child: min and max width and height in pixels. INFINITE stands for "unbounded" and is
// only ever a maximum.
struct Constraints {
    static constexpr int INFINITE = INT_MAX;

    int minWidth = 0;
    int maxWidth = INFINITE;
    int minHeight = 0;
    int maxHeight = INFINITE;
    bool operator==(const Constraints&) const = default;

    static Constraints fixed(int width, int height) { return {width, width, height, height}; }
    static Constraints fixedWidth(int width) { return {width, width, 0, INFINITE}; }
    static Constraints fixedHeight(int height) { return {0, INFINITE, height, height}; }

    bool hasBoundedWidth() const { return maxWidth != INFINITE; }
    bool hasBoundedHeight() const { return maxHeight != INFINITE; }
    bool hasFixedWidth() const { return minWidth == maxWidth; }
    bool hasFixedHeight() const { return minHeight == maxHeight; }

    int constrainWidth(int w) const { return std::clamp(w, minWidth, maxWidth); }
    int constrainHeight(int h) const { return std::clamp(h, minHeight, maxHeight); }
    IntSize constrain(IntSize s) const { return {constrainWidth(s.width), constrainHeight(s.height)}; }
    // The same constraints with every minimum dropped.
    Constraints loosen() const { return {0, maxWidth, 0, maxHeight}; }
    // Shrinks (or, for negative values, grows) the space by `horizontal` and `vertical` pixels; never below zero,
    // infinity stays infinity.
    Constraints offset(int horizontal, int vertical) const;
    // These constraints narrowed to fit inside `outer` (values outside it are clamped into it).
    Constraints constrain(const Constraints& outer) const;
};

}  // namespace orv::ui::unit
