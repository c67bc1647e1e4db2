#include "design/theme/OrvelFocusMark.hpp"

#include <algorithm>

namespace orv::design::theme {

namespace {
constexpr int INSET_CELLS = 2;
constexpr int DASH_CELLS = 2;

// Dashes along one edge from `from` to `to` (pixels), starting and ending on a dash so the corners are drawn.
template <typename DrawCell>
void dashes(int from, int to, int cell, DrawCell drawCell) {
    const int period = 2 * DASH_CELLS * cell;
    for (int at = from; at < to; at += period)
        drawCell(at, std::min(at + DASH_CELLS * cell, to));
    drawCell(std::max(from, to - DASH_CELLS * cell), to);
}
}  // namespace

ui::input::FocusMark orvelFocusMark(ui::graphics::Color color) {
    return [color](ui::layout::DrawScope& scope) {
        const int cell = std::max(1, scope.roundToPx(ui::unit::Dp{1.f}));
        const int left = INSET_CELLS * cell;
        const int top = INSET_CELLS * cell;
        const int right = scope.size().width - INSET_CELLS * cell;
        const int bottom = scope.size().height - INSET_CELLS * cell;
        if (right - left < 2 * cell || bottom - top < 2 * cell)
            return;
        dashes(left, right, cell, [&](int a, int b) {
            scope.drawRect(color, {a, top, b, top + cell});
            scope.drawRect(color, {a, bottom - cell, b, bottom});
        });
        dashes(top, bottom, cell, [&](int a, int b) {
            scope.drawRect(color, {left, a, left + cell, b});
            scope.drawRect(color, {right - cell, a, right, b});
        });
    };
}

}  // namespace orv::design::theme
