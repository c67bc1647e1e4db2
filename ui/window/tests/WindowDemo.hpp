#pragma once

#include <memory>

#include "ui/foundation/TextServices.hpp"
#include "ui/graphics/Color.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/textfield/TextFieldState.hpp"
#include "ui/unit/Geometry.hpp"

namespace orv::ui::window::demo {

// The demo's layout in dp (scene pixels at density 1): two buttons side by side, a drag area under them, and under
// that a text field (shown when the demo has fonts).
inline constexpr unit::IntRect FIRST_BUTTON{8, 8, 68, 38};
inline constexpr unit::IntRect SECOND_BUTTON{76, 8, 136, 38};
inline constexpr unit::IntRect DRAG_AREA{8, 46, 208, 86};
inline constexpr unit::IntRect FIELD_AREA{8, 94, 208, 118};

inline constexpr graphics::Color BACKGROUND = graphics::Color::rgba(16, 16, 32);
inline constexpr graphics::Color BUTTON = graphics::Color::rgba(96, 96, 96);
inline constexpr graphics::Color CLICKED = graphics::Color::rgba(32, 192, 64);
inline constexpr graphics::Color PRESSED = graphics::Color::rgba(200, 200, 200);
inline constexpr graphics::Color TRACK = graphics::Color::rgba(48, 48, 80);
inline constexpr graphics::Color KNOB = graphics::Color::rgba(240, 160, 32);
inline constexpr graphics::Color FIELD = graphics::Color::rgba(32, 32, 56);
inline constexpr graphics::Color FIELD_TEXT = graphics::Color::WHITE;

struct DemoState {
    runtime::MutableState<int> firstClicks{0};
    runtime::MutableState<int> secondClicks{0};
    // The knob's left edge in the drag area, in dp.
    runtime::MutableState<float> knobX{0.f};
    // The field's fonts; no field without them.
    std::shared_ptr<foundation::TextServices> text;
    textfield::TextFieldState field;
};

// Buttons that turn green once clicked (light grey while pressed), a knob dragged sideways and a text field.
void WindowDemo(const DemoState& state);

}  // namespace orv::ui::window::demo
