#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/graphics/Color.hpp"
#include "ui/layout/ModifierElements.hpp"
#include "ui/unit/Units.hpp"

namespace orv::ui::layout {

enum class IntrinsicSize { MIN, MAX };
enum class Fill { NO, YES };

// Padding on each side; negative values are refused by padding().
struct PaddingValues {
    unit::Dp start{};
    unit::Dp top{};
    unit::Dp end{};
    unit::Dp bottom{};
    bool operator==(const PaddingValues&) const = default;
};

// An immutable, ordered chain of elements, applied from the outside in: Modifier().padding(4_dp).background(c)
// paints inside the padding, Modifier().background(c).padding(4_dp) under it. Extensions add their elements with
// then(). Sizes: a size given earlier in the chain (the caller's) wins over one given later (the component's).
class Modifier {
  public:
    Modifier() = default;

    Modifier then(std::shared_ptr<const ModifierElement> element) const;
    Modifier then(const Modifier& other) const;
    const std::vector<std::shared_ptr<const ModifierElement>>& elements() const { return elements_; }
    bool empty() const { return elements_.empty(); }

    // Sizes (NaN = unspecified).
    Modifier size(unit::Dp size) const { return this->size(size, size); }
    Modifier size(unit::Dp width, unit::Dp height) const;
    Modifier width(unit::Dp width) const;
    Modifier height(unit::Dp height) const;
    Modifier width(IntrinsicSize intrinsic) const;
    Modifier height(IntrinsicSize intrinsic) const;
    Modifier sizeIn(unit::Dp minWidth, unit::Dp minHeight, unit::Dp maxWidth, unit::Dp maxHeight) const;
    Modifier defaultMinSize(unit::Dp minWidth, unit::Dp minHeight) const;
    Modifier fillMaxWidth(float fraction = 1.f) const;
    Modifier fillMaxHeight(float fraction = 1.f) const;
    Modifier fillMaxSize(float fraction = 1.f) const;

    // Spacing and placement. Negative padding throws std::invalid_argument("Padding must be non-negative").
    Modifier padding(unit::Dp all) const { return padding(PaddingValues{all, all, all, all}); }
    Modifier padding(unit::Dp horizontal, unit::Dp vertical) const {
        return padding(PaddingValues{horizontal, vertical, horizontal, vertical});
    }
    Modifier padding(unit::Dp start, unit::Dp top, unit::Dp end, unit::Dp bottom) const {
        return padding(PaddingValues{start, top, end, bottom});
    }
    Modifier padding(PaddingValues values) const;
    Modifier offset(unit::Dp x, unit::Dp y) const;
    // An offset read while placing: state read inside relayouts without recomposing.
    Modifier offset(std::function<unit::IntOffset(const unit::Density&)> offset) const;
    Modifier layout(std::function<MeasureResult(MeasureScope&, Measurable&, const unit::Constraints&)> measure) const;

    // Parent data.
    Modifier align(Alignment alignment) const;
    Modifier align(HorizontalAlignment alignment) const;
    Modifier align(VerticalAlignment alignment) const;
    Modifier alignByBaseline() const;
    Modifier weight(float weight, Fill fill = Fill::YES) const;
    Modifier zIndex(float zIndex) const;

    // Drawing.
    Modifier background(graphics::Color color) const;
    Modifier border(unit::Dp width, graphics::Color color) const;
    Modifier drawBehind(std::function<void(DrawScope&)> draw) const;
    Modifier drawWithContent(std::function<void(ContentDrawScope&)> draw) const;
    // Draws the content moved by an offset read only while drawing (state read in it redraws, never lays out);
    // hit testing and semantics keep the laid-out bounds.
    Modifier drawOffset(std::function<unit::IntOffset(const unit::Density&)> offset) const;
    Modifier clip() const;
    Modifier alpha(float alpha) const;

    // Observation.
    Modifier onSizeChanged(std::function<void(unit::IntSize)> onSizeChanged) const;
    Modifier testTag(std::string tag) const;
    Modifier semantics(std::function<void(SemanticsConfiguration&)> properties) const;

  private:
    std::vector<std::shared_ptr<const ModifierElement>> elements_;
};

}  // namespace orv::ui::layout
