#include "ui/foundation/Canvas.hpp"

#include <memory>

#include "ui/layout/Box.hpp"

namespace orv::ui::foundation {

namespace {
// Clipped to its size: a new drawing function damages only the canvas's own area.
class CanvasDrawElement final : public layout::DrawModifierElement {
  public:
    explicit CanvasDrawElement(std::function<void(layout::DrawScope&)> onDraw) : onDraw_(std::move(onDraw)) {}
    void draw(layout::ContentDrawScope& scope) const override {
        graphics::Canvas& canvas = scope.canvas();
        canvas.save();
        canvas.clipRect({0, 0, scope.size().width, scope.size().height});
        onDraw_(scope);
        canvas.restore();
        scope.drawContent();
    }
    bool paintsWithinBounds() const override { return true; }

  private:
    std::function<void(layout::DrawScope&)> onDraw_;
};
}  // namespace

void Canvas(const layout::Modifier& modifier, std::function<void(layout::DrawScope&)> onDraw,
            const runtime::Site& site) {
    layout::Spacer(modifier.then(std::make_shared<const CanvasDrawElement>(std::move(onDraw))), site);
}

}  // namespace orv::ui::foundation
