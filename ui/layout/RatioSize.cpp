#include "ui/layout/RatioSize.hpp"

#include <bit>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace orv::ui::layout {

using unit::Constraints;
using unit::IntSize;

namespace {

constexpr int INF = Constraints::INFINITE;
// Value-key type of this element (apart from Modifier.cpp's, which stay below 100).
constexpr uint32_t ASPECT_RATIO_KEY = 101;

bool fits(const Constraints& c, IntSize s) {
    return s.width >= c.minWidth && s.width <= c.maxWidth && s.height >= c.minHeight && s.height <= c.maxHeight;
}

class AspectRatioElement final : public LayoutModifierElement {
  public:
    AspectRatioElement(float ratio, bool heightFirst) : ratio_(ratio), heightFirst_(heightFirst) {}

    MeasureResult measure(MeasureScope& s, Measurable& inner, const Constraints& c) const override {
        std::optional<IntSize> size = find(c);
        Placeable& p = inner.measure(size ? Constraints::fixed(size->width, size->height) : c);
        return s.layout(p.width(), p.height(), [&](PlacementScope& at) { at.place(p, 0, 0); });
    }
    int minIntrinsicWidth(MeasureScope&, Measurable& inner, int h) const override {
        return h != INF ? widthFor(h) : inner.minIntrinsicWidth(h);
    }
    int maxIntrinsicWidth(MeasureScope&, Measurable& inner, int h) const override {
        return h != INF ? widthFor(h) : inner.maxIntrinsicWidth(h);
    }
    int minIntrinsicHeight(MeasureScope&, Measurable& inner, int w) const override {
        return w != INF ? heightFor(w) : inner.minIntrinsicHeight(w);
    }
    int maxIntrinsicHeight(MeasureScope&, Measurable& inner, int w) const override {
        return w != INF ? heightFor(w) : inner.maxIntrinsicHeight(w);
    }

  private:
    int widthFor(int height) const { return unit::roundHalfUp(static_cast<float>(height) * ratio_); }
    int heightFor(int width) const { return unit::roundHalfUp(static_cast<float>(width) / ratio_); }

    std::optional<IntSize> fromWidth(const Constraints& c, int width, bool enforce) const {
        if (width == INF)
            return std::nullopt;
        IntSize size{width, heightFor(width)};
        if (size.height <= 0 || (enforce && !fits(c, size)))
            return std::nullopt;
        return size;
    }
    std::optional<IntSize> fromHeight(const Constraints& c, int height, bool enforce) const {
        if (height == INF)
            return std::nullopt;
        IntSize size{widthFor(height), height};
        if (size.width <= 0 || (enforce && !fits(c, size)))
            return std::nullopt;
        return size;
    }
    std::optional<IntSize> find(const Constraints& c) const {
        // Attempts: 0 max width, 1 max height, 2 min width, 3 min height.
        static constexpr int WIDTH_FIRST[] = {0, 1, 2, 3};
        static constexpr int HEIGHT_FIRST[] = {1, 0, 3, 2};
        for (bool enforce : {true, false}) {
            const std::optional<IntSize> attempts[] = {
                fromWidth(c, c.maxWidth, enforce), fromHeight(c, c.maxHeight, enforce),
                fromWidth(c, c.minWidth, enforce), fromHeight(c, c.minHeight, enforce)};
            for (int i : heightFirst_ ? HEIGHT_FIRST : WIDTH_FIRST) {
                if (attempts[i])
                    return attempts[i];
            }
        }
        return std::nullopt;
    }

    float ratio_;
    bool heightFirst_;
};

}  // namespace

Modifier aspectRatio(float ratio, bool matchHeightConstraintsFirst) {
    if (!(ratio > 0.f) || std::isinf(ratio))
        throw std::invalid_argument("aspectRatio must be greater than zero");
    auto element = std::make_shared<AspectRatioElement>(ratio, matchHeightConstraintsFirst);
    element->setValueKey({ASPECT_RATIO_KEY, {std::bit_cast<uint32_t>(ratio), matchHeightConstraintsFirst ? 1u : 0u}});
    return Modifier().then(std::move(element));
}

}  // namespace orv::ui::layout
