#include "ui/foundation/Canvas.hpp"

#include <memory>

#include "ui/layout/Box.hpp"

namespace orv::ui::foundation {

namespace {
// Clipped to its size: a new drawing function damages only the canvas's own area, and none when it is keyed by
// what it draws and the key is the one of the element it follows.
class CanvasDrawElement final : public layout::DrawModifierElement {
  public:
    CanvasDrawElement(std::function<void(layout::DrawScope&)> onDraw, runtime::AnyKey drawsBy,
                      ChangedArea changedArea = {})
        : onDraw_(std::move(onDraw)), drawsBy_(std::move(drawsBy)), changedArea_(std::move(changedArea)) {}
    void draw(layout::ContentDrawScope& scope) const override {
        graphics::Canvas& canvas = scope.canvas();
        canvas.save();
        canvas.clipRect({0, 0, scope.size().width, scope.size().height});
        onDraw_(scope);
        canvas.restore();
        scope.drawContent();
    }
    bool paintsWithinBounds() const override { return true; }
    std::optional<unit::IntRect> changedArea(unit::IntSize size) const override {
        return changedArea_ ? changedArea_(size) : std::nullopt;
    }

  protected:
    bool actsLike(const layout::ModifierElement& other) const override {
        const auto* canvas = dynamic_cast<const CanvasDrawElement*>(&other);
        return canvas && !drawsBy_.isEmpty() && drawsBy_ == canvas->drawsBy_;
    }

  private:
    std::function<void(layout::DrawScope&)> onDraw_;
    runtime::AnyKey drawsBy_;
    ChangedArea changedArea_;
};
}  // namespace

void Canvas(const layout::Modifier& modifier, std::function<void(layout::DrawScope&)> onDraw,
            const runtime::Site& site) {
    layout::Spacer(modifier.then(std::make_shared<const CanvasDrawElement>(std::move(onDraw), runtime::AnyKey())),
                   site);
}

void Canvas(const layout::Modifier& modifier, runtime::AnyKey drawsBy, std::function<void(layout::DrawScope&)> onDraw,
            const runtime::Site& site) {
    Canvas(modifier, std::move(drawsBy), std::move(onDraw), ChangedArea{}, site);
}

void Canvas(const layout::Modifier& modifier, runtime::AnyKey drawsBy, std::function<void(layout::DrawScope&)> onDraw,
            ChangedArea changedArea, const runtime::Site& site) {
    layout::Spacer(modifier.then(std::make_shared<const CanvasDrawElement>(std::move(onDraw), std::move(drawsBy),
                                                                           std::move(changedArea))),
                   site);
}

}  // namespace orv::ui::foundation
