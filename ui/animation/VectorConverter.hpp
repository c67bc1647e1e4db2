#pragma once

#include <array>

#include "ui/input/PointerEvent.hpp"
#include "ui/unit/Geometry.hpp"
#include "ui/unit/Units.hpp"

namespace orv::ui::animation {

// An animated value as up to two floats, animated one by one.
using AnimationVector = std::array<float, 2>;

template <typename T>
struct VectorConverter;

template <>
struct VectorConverter<float> {
    static constexpr int DIMENSIONS = 1;
    static AnimationVector to(float v) { return {v, 0.f}; }
    static float from(const AnimationVector& v) { return v[0]; }
};

template <>
struct VectorConverter<input::Offset> {
    static constexpr int DIMENSIONS = 2;
    static AnimationVector to(input::Offset v) { return {v.x, v.y}; }
    static input::Offset from(const AnimationVector& v) { return {v[0], v[1]}; }
};

// Whole pixels: the value is the animated position rounded (halves up).
template <>
struct VectorConverter<unit::IntOffset> {
    static constexpr int DIMENSIONS = 2;
    static AnimationVector to(unit::IntOffset v) { return {static_cast<float>(v.x), static_cast<float>(v.y)}; }
    static unit::IntOffset from(const AnimationVector& v) { return {unit::roundHalfUp(v[0]), unit::roundHalfUp(v[1])}; }
};

}  // namespace orv::ui::animation
