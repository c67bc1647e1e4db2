// verticalScroll and horizontalScroll: semantics, the scrollable gesture, the container mark and the clip, all on
// the viewport (they attach to the size of the layout element that ends the chain), then that element: it measures
// the content unbounded along the axis, sizes the viewport to the content within the incoming maximum, reports
// the range to the state and places the content at minus the value, reading the value only there.
#include "ui/scroll/ScrollModifiers.hpp"

#include <algorithm>

#include "ui/scroll/BringIntoView.hpp"
#include "ui/scroll/Scrollable.hpp"

namespace orv::ui::scroll {

namespace {

using unit::Constraints;

class ScrollLayoutElement final : public layout::LayoutModifierElement {
  public:
    ScrollLayoutElement(ScrollState state, Orientation orientation) : state_(std::move(state)), o_(orientation) {}

    layout::MeasureResult measure(layout::MeasureScope& s, layout::Measurable& inner,
                                  const Constraints& c) const override {
        bool vertical = o_ == Orientation::VERTICAL;
        Constraints content = c;
        if (vertical)
            content.maxHeight = Constraints::INFINITE;
        else
            content.maxWidth = Constraints::INFINITE;
        layout::Placeable& p = inner.measure(content);
        int width = std::min(p.width(), c.maxWidth), height = std::min(p.height(), c.maxHeight);
        int beyond = vertical ? p.height() - height : p.width() - width;
        state_.setLayout(beyond, vertical ? height : width);
        return s.layout(width, height, [&](layout::PlacementScope& at) {
            int value = state_.value();
            at.place(p, vertical ? 0 : -value, vertical ? -value : 0);
        });
    }

  private:
    ScrollState state_;
    Orientation o_;
};

layout::Modifier scrollModifier(const ScrollState& state, Orientation orientation, ScrollOptions options) {
    bool vertical = orientation == Orientation::VERTICAL;
    auto semantics = [state, vertical](layout::SemanticsConfiguration& c) {
        layout::ScrollAxisRange range{[state] { return static_cast<float>(state.value()); },
                                      [state] { return static_cast<float>(state.maxValue()); }};
        (vertical ? c.verticalScrollAxisRange : c.horizontalScrollAxisRange) = range;
        c.scrollBy = [state, vertical](float x, float y) { return state.scrollBy(vertical ? y : x) != 0.f; };
    };
    return layout::Modifier()
        .semantics(std::move(semantics))
        .then(scrollable(state.scrollableState(), orientation,
                         {.enabled = options.enabled, .interactionSource = state.interactionSource()}))
        .then(scrollContainer(state.scrollableState(), orientation))
        .clip()
        .then(std::make_shared<const ScrollLayoutElement>(state, orientation));
}

}  // namespace

layout::Modifier verticalScroll(const ScrollState& state, ScrollOptions options) {
    return scrollModifier(state, Orientation::VERTICAL, options);
}

layout::Modifier horizontalScroll(const ScrollState& state, ScrollOptions options) {
    return scrollModifier(state, Orientation::HORIZONTAL, options);
}

}  // namespace orv::ui::scroll
