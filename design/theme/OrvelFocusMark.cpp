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

ui::input::FocusMark orvelFocusMark(ui::graphics::Color outer, ui::graphics::Color inner) {
    return [outer, inner](ui::layout::DrawScope& scope) {
        const int cell = std::max(1, scope.roundToPx(ui::unit::Dp{1.f}));
        const int left = INSET_CELLS * cell;
        const int top = INSET_CELLS * cell;
        const int right = scope.size().width - INSET_CELLS * cell;
        const int bottom = scope.size().height - INSET_CELLS * cell;
        if (right - left < 4 * cell || bottom - top < 4 * cell)
            return;
        // Both lines dashed alike along the edges, the inner one a cell in and drawn first: the outer covers where
        // they cross, so each corner is two nested Ls.
        const auto ring = [&](ui::graphics::Color color, int in) {
            dashes(left, right, cell, [&](int a, int b) {
                scope.drawRect(color, {a, top + in, b, top + in + cell});
                scope.drawRect(color, {a, bottom - in - cell, b, bottom - in});
            });
            dashes(top, bottom, cell, [&](int a, int b) {
                scope.drawRect(color, {left + in, a, left + in + cell, b});
                scope.drawRect(color, {right - in - cell, a, right - in, b});
            });
        };
        ring(inner, cell);
        ring(outer, 0);
    };
}

}  // namespace orv::design::theme
