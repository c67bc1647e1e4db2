#include "ui/foundation/Canvas.hpp"

#include "ui/layout/Box.hpp"

namespace orv::ui::foundation {

void Canvas(const layout::Modifier& modifier, std::function<void(layout::DrawScope&)> onDraw,
            const runtime::Site& site) {
    layout::Spacer(modifier.drawBehind([onDraw = std::move(onDraw)](layout::DrawScope& scope) {
        graphics::Canvas& canvas = scope.canvas();
        canvas.save();
        canvas.clipRect({0, 0, scope.size().width, scope.size().height});
        onDraw(scope);
        canvas.restore();
    }),
                   site);
}

}  // namespace orv::ui::foundation
