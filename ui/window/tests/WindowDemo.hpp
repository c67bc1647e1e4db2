#pragma once

#include "ui/graphics/Color.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/scroll/ScrollState.hpp"
#include "ui/unit/Geometry.hpp"

namespace orv::ui::window::demo {

// The demo's layout in dp (scene pixels at density 1): two buttons side by side, a drag area under them.
inline constexpr unit::IntRect FIRST_BUTTON{8, 8, 68, 38};
inline constexpr unit::IntRect SECOND_BUTTON{76, 8, 136, 38};
inline constexpr unit::IntRect DRAG_AREA{8, 46, 208, 86};
// A column of ROW_COUNT rows, ROW_HEIGHT high, scrolling in this viewport.
inline constexpr unit::IntRect COLUMN{144, 8, 208, 38};
inline constexpr int ROW_COUNT = 30;
inline constexpr int ROW_HEIGHT = 10;

inline constexpr graphics::Color BACKGROUND = graphics::Color::rgba(16, 16, 32);
inline constexpr graphics::Color BUTTON = graphics::Color::rgba(96, 96, 96);
inline constexpr graphics::Color CLICKED = graphics::Color::rgba(32, 192, 64);
inline constexpr graphics::Color PRESSED = graphics::Color::rgba(200, 200, 200);
inline constexpr graphics::Color TRACK = graphics::Color::rgba(48, 48, 80);
inline constexpr graphics::Color KNOB = graphics::Color::rgba(240, 160, 32);
inline constexpr graphics::Color EVEN_ROW = graphics::Color::rgba(64, 96, 160);
inline constexpr graphics::Color ODD_ROW = graphics::Color::rgba(160, 64, 96);

struct DemoState {
    runtime::MutableState<int> firstClicks{0};
    runtime::MutableState<int> secondClicks{0};
    // The knob's left edge in the drag area, in dp.
    runtime::MutableState<float> knobX{0.f};
    scroll::ScrollState column{0};
};

// Buttons that turn green once clicked (light grey while pressed), a knob dragged sideways and a long column that
// scrolls by the wheel and by drags.
void WindowDemo(const DemoState& state);

}  // namespace orv::ui::window::demo
