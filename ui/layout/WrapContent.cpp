#include "ui/layout/WrapContent.hpp"

#include <bit>

namespace orv::ui::layout {

using unit::Constraints;

namespace {

constexpr int INF = Constraints::INFINITE;
// Value-key type of this element (apart from Modifier.cpp's and aspectRatio's).
constexpr uint32_t WRAP_CONTENT_KEY = 102;

class WrapContentElement final : public LayoutModifierElement {
  public:
    WrapContentElement(bool horizontal, bool vertical, Alignment align, bool unbounded)
        : horizontal_(horizontal), vertical_(vertical), align_(align), unbounded_(unbounded) {}

    MeasureResult measure(MeasureScope& s, Measurable& inner, const Constraints& c) const override {
        Constraints wrapped{horizontal_ ? 0 : c.minWidth, horizontal_ && unbounded_ ? INF : c.maxWidth,
                            vertical_ ? 0 : c.minHeight, vertical_ && unbounded_ ? INF : c.maxHeight};
        Placeable& p = inner.measure(wrapped);
        int width = c.constrainWidth(p.width());
        int height = c.constrainHeight(p.height());
        return s.layout(width, height, [&](PlacementScope& at) {
            at.place(p, align_.horizontal().align(p.width(), width), align_.vertical().align(p.height(), height));
        });
    }

  private:
    bool horizontal_, vertical_;
    Alignment align_;
    bool unbounded_;
};

Modifier wrap(bool horizontal, bool vertical, Alignment align, bool unbounded) {
    auto element = std::make_shared<WrapContentElement>(horizontal, vertical, align, unbounded);
    uint32_t flags = (horizontal ? 1u : 0u) | (vertical ? 2u : 0u) | (unbounded ? 4u : 0u);
    element->setValueKey(
        {WRAP_CONTENT_KEY,
         {flags, std::bit_cast<uint32_t>(align.horizontalBias), std::bit_cast<uint32_t>(align.verticalBias)}});
    return Modifier().then(std::move(element));
}

}  // namespace

Modifier wrapContentWidth(HorizontalAlignment align, bool unbounded) {
    return wrap(true, false, {align.bias, 0.f}, unbounded);
}
Modifier wrapContentHeight(VerticalAlignment align, bool unbounded) {
    return wrap(false, true, {0.f, align.bias}, unbounded);
}
Modifier wrapContentSize(Alignment align, bool unbounded) {
    return wrap(true, true, align, unbounded);
}

}  // namespace orv::ui::layout
