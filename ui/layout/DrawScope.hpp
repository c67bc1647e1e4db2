#pragma once

#include <functional>

#include "ui/graphics/Canvas.hpp"
#include "ui/unit/Geometry.hpp"
#include "ui/unit/Units.hpp"

namespace orv::ui::layout {

// Drawing of one modifier: the canvas is translated to the top-left of `size`.
class DrawScope {
  public:
    DrawScope(graphics::Canvas& canvas, unit::IntSize size, unit::Density density)
        : canvas_(canvas), size_(size), density_(density) {}
    graphics::Canvas& canvas() { return canvas_; }
    unit::IntSize size() const { return size_; }
    const unit::Density& density() const { return density_; }
    int roundToPx(unit::Dp dp) const { return density_.roundToPx(dp); }
    void drawRect(graphics::Color color, unit::IntRect rect) { canvas_.fillRect(rect, color); }
    void drawRect(graphics::Color color) { canvas_.fillRect({0, 0, size_.width, size_.height}, color); }

  private:
    graphics::Canvas& canvas_;
    unit::IntSize size_;
    unit::Density density_;
};

// A DrawScope that also draws what comes after it in the chain (and the node's content).
class ContentDrawScope : public DrawScope {
  public:
    ContentDrawScope(graphics::Canvas& canvas, unit::IntSize size, unit::Density density, std::function<void()> content)
        : DrawScope(canvas, size, density), content_(std::move(content)) {}
    void drawContent() { content_(); }

  private:
    std::function<void()> content_;
};

}  // namespace orv::ui::layout
