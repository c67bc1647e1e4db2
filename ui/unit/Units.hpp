#pragma once

#include <cmath>
#include <compare>
#include <cstdint>

namespace orv::ui::unit {

// Device-independent length. NaN means "unspecified" and, as in the comparisons the screens rely on, orders above
// every number (so an unknown width reads as wide); NaN equals NaN.
struct Dp {
    float value = 0.f;

    friend std::partial_ordering operator<=>(Dp a, Dp b) { return order(a.value, b.value); }
    friend bool operator==(Dp a, Dp b) { return order(a.value, b.value) == std::partial_ordering::equivalent; }
    friend Dp operator+(Dp a, Dp b) { return {a.value + b.value}; }
    friend Dp operator-(Dp a, Dp b) { return {a.value - b.value}; }
    friend Dp operator-(Dp a) { return {-a.value}; }
    friend Dp operator*(Dp a, float f) { return {a.value * f}; }
    friend Dp operator*(float f, Dp a) { return {a.value * f}; }
    friend Dp operator/(Dp a, float f) { return {a.value / f}; }
    bool isUnspecified() const { return std::isnan(value); }

    static constexpr float UNSPECIFIED = NAN;
    static constexpr float INFINITE = INFINITY;

  private:
    // Total order with NaN above +infinity; the result is never `unordered`.
    static std::partial_ordering order(float a, float b) {
        bool aNan = std::isnan(a), bNan = std::isnan(b);
        if (aNan || bNan) {
            if (aNan && bNan)
                return std::partial_ordering::equivalent;
            return aNan ? std::partial_ordering::greater : std::partial_ordering::less;
        }
        return a <=> b;
    }
};

// Scaled length for text: dp times the user's font scale.
struct Sp {
    float value = 0.f;
    auto operator<=>(const Sp&) const = default;
};

// A length in (possibly fractional) physical pixels.
struct Px {
    float value = 0.f;
    auto operator<=>(const Px&) const = default;
};

namespace literals {
constexpr Dp operator""_dp(long double v) {
    return Dp{static_cast<float>(v)};
}
constexpr Dp operator""_dp(unsigned long long v) {
    return Dp{static_cast<float>(v)};
}
constexpr Sp operator""_sp(long double v) {
    return Sp{static_cast<float>(v)};
}
constexpr Sp operator""_sp(unsigned long long v) {
    return Sp{static_cast<float>(v)};
}
}  // namespace literals

// Rounds to the nearest whole pixel, halves up (2.5 -> 3, -2.5 -> -2). NaN rounds to 0; infinities saturate.
int roundHalfUp(float px);

// Pixels per dp (a whole number from the display, overridable) and the user's font scale for sp.
struct Density {
    int density = 1;
    float fontScale = 1.f;

    Px toPx(Dp dp) const { return {dp.value * static_cast<float>(density)}; }
    Px toPx(Sp sp) const { return {sp.value * static_cast<float>(density) * fontScale}; }
    int roundToPx(Dp dp) const { return roundHalfUp(toPx(dp).value); }
    int roundToPx(Sp sp) const { return roundHalfUp(toPx(sp).value); }
    Dp toDp(int px) const { return {static_cast<float>(px) / static_cast<float>(density)}; }
    bool operator==(const Density&) const = default;
};

}  // namespace orv::ui::unit
