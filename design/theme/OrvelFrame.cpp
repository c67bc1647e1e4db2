#include "design/theme/OrvelFrame.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "ui/graphics/ColorLerp.hpp"

// The frame is worked out in two steps. First the layers a painter would draw, in drawing order: the plain
// background or each ring as a stepped shape, the lines, shades, gradient bands and corner glyph cells. Then, when
// every colour is opaque, those layers are cut into disjoint rectangles: the area is split into strips at every
// layer's top and bottom, each strip is painted layer by layer as a list of spans, and strips with the same spans
// are joined. The result has the painter's pixels, but the window's area is written once instead of once per ring.

namespace orv::design::theme {

using ui::graphics::Color;
using ui::unit::Constraints;
using ui::unit::Density;
using ui::unit::Dp;
using ui::unit::IntRect;
using ui::unit::IntSize;

namespace {

class Layers {
  public:
    explicit Layers(IntSize size) : w_(size.width), h_(size.height) {}

    void rect(Color color, int left, int top, int right, int bottom) {
        if (right > left && bottom > top)
            list_.push_back({{left, top, right, bottom}, color});
    }
    void square(Color color, int left, int top, int unit) { rect(color, left, top, left + unit, top + unit); }

    // The area inset by `inset` on every side, with `steps` staircase steps of `step` pixels cut into each corner:
    // the union of the rectangles j = 0..steps inset (steps - j) x step sideways and j x step vertically. Each row
    // belongs to the widest of them that holds it, so the shape is written as disjoint rows.
    void stepped(Color color, int inset, int steps, int step) {
        for (int j = 0; j <= steps; ++j) {
            int left = inset + (steps - j) * step, top = inset + j * step;
            int right = w_ - left, bottom = h_ - top;
            int innerTop = top + step, innerBottom = bottom - step;
            if (j == steps || innerTop >= innerBottom) {
                rect(color, left, top, right, bottom);
            } else {
                rect(color, left, top, right, innerTop);
                rect(color, left, innerBottom, right, bottom);
            }
        }
    }

    int width() const { return w_; }
    int height() const { return h_; }
    std::vector<FrameRect> take() { return std::move(list_); }

  private:
    int w_, h_;
    std::vector<FrameRect> list_;
};

void plainFrame(Layers& out, const OrvelFrameStyle& style, Color background, Color border, int u) {
    const int w = out.width(), h = out.height();
    int s = std::min(w, h) < (2 * style.cornerSteps + 2) * u ? 0 : style.cornerSteps;
    int inset = s * u;
    out.stepped(background, 0, s, u);
    out.rect(border, inset, 0, w - inset, u);
    out.rect(border, inset, h - u, w - inset, h);
    out.rect(border, 0, inset, u, h - inset);
    out.rect(border, w - u, inset, w, h - inset);
    // The diagonal from the end of the top line (column s, row 0) to the end of the side line (column 0, row s).
    for (int k = 1; k < s; ++k) {
        int near = (s - k) * u, far = w - (s - k) * u - u;
        out.square(border, near, k * u, u);
        out.square(border, far, k * u, u);
        out.square(border, near, h - k * u - u, u);
        out.square(border, far, h - k * u - u, u);
    }
    if (style.innerLine && 7 * u <= w && 7 * u <= h) {
        out.rect(border, 2 * u, 2 * u, w - 2 * u, 3 * u);
        out.rect(border, 2 * u, h - 3 * u, w - 2 * u, h - 2 * u);
        out.rect(border, 2 * u, 2 * u, 3 * u, h - 2 * u);
        out.rect(border, w - 3 * u, 2 * u, w - 2 * u, h - 2 * u);
    }
}

// floor(period * k / count + 0.5): a band edge k / count of the way down a period, on a whole pixel.
int bandEdge(int period, int k, int count) {
    return static_cast<int>((2 * int64_t{period} * k + count) / (2 * int64_t{count}));
}

Color bandColor(const FramePaint& paint, int k, int count) {
    float t = count == 1 ? 0.f : static_cast<float>(k) / static_cast<float>(count - 1);
    if (!paint.fillMiddle)
        return ui::graphics::lerp(paint.fillTop, paint.fillBottom, t);
    if (t <= 0.5f)
        return ui::graphics::lerp(paint.fillTop, *paint.fillMiddle, 2 * t);
    return ui::graphics::lerp(*paint.fillMiddle, paint.fillBottom, 2 * (t - 0.5f));
}

// The banded gradient inside the rings (rows `top`..`bottom`, `bw` in from each side), repeated every period,
// with the rows near the fill's top and bottom edge cut in by its corner steps.
void fill(Layers& out, const FramePaint& paint, int bw, int u, const Density& density) {
    const int w = out.width(), top = bw, bottom = out.height() - bw;
    int period = bottom - top;
    if (paint.fillPeriod) {
        int px = density.roundToPx(*paint.fillPeriod);
        if (px >= u)
            period = px;
    }
    const int count = std::min(paint.bands, std::max(1, period / u));
    std::vector<Color> colors;
    for (int k = 0; k < count; ++k)
        colors.push_back(bandColor(paint, k, count));
    std::vector<int> cuts;
    for (int j = 1; j <= paint.fillCorners; ++j) {
        cuts.push_back(top + j * u);
        cuts.push_back(bottom - j * u);
    }
    std::sort(cuts.begin(), cuts.end());
    auto row = [&](Color color, int a, int b) {
        double mid = (a + b) / 2.0;
        int r = static_cast<int>(std::min(mid - top, bottom - mid) / u);
        int steps = std::max(0, paint.fillCorners - r);
        out.rect(color, bw + steps * u, a, w - bw - steps * u, b);
    };
    for (int y0 = top; y0 < bottom; y0 += period) {
        for (int k = 0; k < count; ++k) {
            int bandTop = y0 + bandEdge(period, k, count);
            if (bandTop >= bottom)
                return;
            int bandBottom = std::min(bottom, k == count - 1 ? y0 + period : y0 + bandEdge(period, k + 1, count));
            int a = bandTop;
            for (int cut : cuts) {
                if (cut > a && cut < bandBottom) {
                    row(colors[k], a, cut);
                    a = cut;
                }
            }
            row(colors[k], a, bandBottom);
        }
    }
}

// The top-left glyph, mirrored into the other corners; only where four copies fit.
void cornerGlyph(Layers& out, const FrameCorner& corner, int u) {
    const int w = out.width(), h = out.height();
    const int columns = static_cast<int>(corner.rows.front().size()), rows = static_cast<int>(corner.rows.size());
    if (2 * columns * u > w || 2 * rows * u > h)
        return;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto color = corner.colors.find(corner.rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
            if (color == corner.colors.end())
                continue;
            out.square(color->second, c * u, r * u, u);
            out.square(color->second, c * u, h - r * u - u, u);
            out.square(color->second, w - c * u - u, r * u, u);
            out.square(color->second, w - c * u - u, h - r * u - u, u);
        }
    }
}

void paintedFrame(Layers& out, const OrvelFrameStyle& style, int u, const Density& density) {
    const FramePaint& paint = *style.paint;
    const int w = out.width(), h = out.height();
    const int n = static_cast<int>(paint.rings.size()), bw = n * u;
    if (2 * bw >= w || 2 * bw >= h) {
        out.rect(paint.fillTop, 0, 0, w, h);
        return;
    }
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<size_t>(i);
        int inset = i * u;
        int c = paint.ringCorners ? (*paint.ringCorners)[at] : style.cornerSteps;
        int step = paint.ringCornerSizes ? (*paint.ringCornerSizes)[at] * u : u;
        out.stepped(paint.rings[at], inset, c, step);
        if (paint.ringShades && (*paint.ringShades)[at]) {
            Color shade = *(*paint.ringShades)[at];
            out.rect(shade, inset, inset + c * step, inset + u, h - inset - c * step);
            out.rect(shade, inset + c * step, h - inset - u, w - inset - c * step, h - inset);
        }
    }
    fill(out, paint, bw, u, density);
    if (paint.corner)
        cornerGlyph(out, *paint.corner, u);
}

struct Span {
    int left, right;
    Color color;
    bool operator==(const Span&) const = default;
};

// Paints [left, right) in `color` over a row of sorted, disjoint spans.
void paintOver(std::vector<Span>& spans, std::vector<Span>& scratch, int left, int right, Color color) {
    scratch.clear();
    for (const Span& s : spans) {
        if (s.left < left)
            scratch.push_back({s.left, std::min(s.right, left), s.color});
    }
    scratch.push_back({left, right, color});
    for (const Span& s : spans) {
        if (s.right > right)
            scratch.push_back({std::max(s.left, right), s.right, s.color});
    }
    spans.swap(scratch);
}

std::vector<FrameRect> disjoint(std::vector<FrameRect> layers) {
    if (std::any_of(layers.begin(), layers.end(), [](const FrameRect& l) { return l.color.alpha() != 255; }))
        return layers;
    std::vector<int> ys;
    for (const FrameRect& l : layers) {
        ys.push_back(l.rect.top);
        ys.push_back(l.rect.bottom);
    }
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    std::vector<FrameRect> out;
    std::vector<Span> open, spans, scratch;
    int openTop = 0;
    auto flush = [&](int bottom) {
        for (const Span& s : open)
            out.push_back({{s.left, openTop, s.right, bottom}, s.color});
    };
    for (size_t strip = 0; strip + 1 < ys.size(); ++strip) {
        const int top = ys[strip], bottom = ys[strip + 1];
        spans.clear();
        for (const FrameRect& l : layers) {
            if (l.rect.top <= top && l.rect.bottom >= bottom)
                paintOver(spans, scratch, l.rect.left, l.rect.right, l.color);
        }
        // Neighbours of one colour become one span, so equal strips compare equal.
        size_t kept = 0;
        for (const Span& s : spans) {
            if (kept > 0 && spans[kept - 1].right == s.left && spans[kept - 1].color == s.color)
                spans[kept - 1].right = s.right;
            else
                spans[kept++] = s;
        }
        spans.resize(kept);
        if (spans != open) {
            flush(top);
            open = spans;
            openTop = top;
        }
    }
    if (!ys.empty())
        flush(ys.back());
    return out;
}

int bandUnits(const OrvelFrameStyle& style) {
    if (style.paint)
        return static_cast<int>(style.paint->rings.size());
    return style.innerLine ? 3 : 1;
}

uint32_t bitsOf(Dp dp) {
    return std::bit_cast<uint32_t>(dp.value);
}

// Value-key types of the two elements orvelFrame adds (unique among the toolkit's keyed elements).
constexpr uint32_t FRAME_INSET_KEY = 201;
constexpr uint32_t FRAME_DRAW_KEY = 202;

// The content inset by the frame's band on all four sides, in whole pixels; intrinsic sizes include it.
class FrameInset final : public ui::layout::LayoutModifierElement {
  public:
    FrameInset(int units, Dp borderWidth) : units_(units), borderWidth_(borderWidth) {
        setValueKey({FRAME_INSET_KEY, {static_cast<uint32_t>(units), bitsOf(borderWidth)}});
    }
    ui::layout::MeasureResult measure(ui::layout::MeasureScope& s, ui::layout::Measurable& inner,
                                      const Constraints& c) const override {
        int band = this->band(s);
        ui::layout::Placeable& child = inner.measure(c.offset(2 * band, 2 * band));
        int width = c.constrainWidth(child.width() + 2 * band);
        int height = c.constrainHeight(child.height() + 2 * band);
        return s.layout(width, height, [&](ui::layout::PlacementScope& at) { at.place(child, band, band); });
    }
    int minIntrinsicWidth(ui::layout::MeasureScope& s, ui::layout::Measurable& inner, int h) const override {
        int band = this->band(s);
        return inner.minIntrinsicWidth(less(h, 2 * band)) + 2 * band;
    }
    int maxIntrinsicWidth(ui::layout::MeasureScope& s, ui::layout::Measurable& inner, int h) const override {
        int band = this->band(s);
        return inner.maxIntrinsicWidth(less(h, 2 * band)) + 2 * band;
    }
    int minIntrinsicHeight(ui::layout::MeasureScope& s, ui::layout::Measurable& inner, int w) const override {
        int band = this->band(s);
        return inner.minIntrinsicHeight(less(w, 2 * band)) + 2 * band;
    }
    int maxIntrinsicHeight(ui::layout::MeasureScope& s, ui::layout::Measurable& inner, int w) const override {
        int band = this->band(s);
        return inner.maxIntrinsicHeight(less(w, 2 * band)) + 2 * band;
    }

  private:
    int band(const ui::layout::MeasureScope& s) const { return units_ * frameUnit(borderWidth_, s.density()); }
    static int less(int value, int by) { return value == Constraints::INFINITE ? value : std::max(0, value - by); }

    int units_;
    Dp borderWidth_;
};

class FrameDraw final : public ui::layout::DrawModifierElement {
  public:
    FrameDraw(const OrvelFrameStyle& style, Color background, Color border, Dp borderWidth)
        : background_(background), border_(border), borderWidth_(borderWidth) {
        // A built-in style is known by its place (and not copied), so a recomposition that passes the same frame
        // redraws nothing.
        const auto& builtIn = OrvelFrameStyle::builtIn();
        for (size_t k = 0; k < builtIn.size() && !style_; ++k) {
            if (&builtIn[k] == &style || builtIn[k] == style) {
                style_ = std::shared_ptr<const OrvelFrameStyle>(std::shared_ptr<void>(), &builtIn[k]);
                setValueKey(
                    {FRAME_DRAW_KEY, {static_cast<uint32_t>(k), background.argb, border.argb, bitsOf(borderWidth)}});
            }
        }
        if (!style_)
            style_ = std::make_shared<const OrvelFrameStyle>(style);
    }
    void draw(ui::layout::ContentDrawScope& scope) const override {
        // Worked out once for a size: a redraw of part of the window (the area under a moving bar) only fills.
        if (!drawn_ || drawn_->size != scope.size() || drawn_->density != scope.density())
            drawn_ = Drawn{scope.size(), scope.density(),
                           frameRects(*style_, background_, border_, borderWidth_, scope.density(), scope.size())};
        for (const FrameRect& r : drawn_->rects)
            scope.drawRect(r.color, r.rect);
        scope.drawContent();
    }
    bool paintsWithinBounds() const override { return true; }

  protected:
    // A style of the caller's own (a panel's, a button's) is compared by value: the same frame made again draws
    // the same.
    bool actsLike(const ui::layout::ModifierElement& other) const override {
        const auto* frame = dynamic_cast<const FrameDraw*>(&other);
        return frame && background_ == frame->background_ && border_ == frame->border_ &&
               borderWidth_ == frame->borderWidth_ && (style_ == frame->style_ || *style_ == *frame->style_);
    }

  private:
    struct Drawn {
        IntSize size;
        Density density;
        std::vector<FrameRect> rects;
    };

    std::shared_ptr<const OrvelFrameStyle> style_;
    Color background_;
    Color border_;
    Dp borderWidth_;
    // The rectangles of the last size drawn (drawing runs on the main thread only).
    mutable std::optional<Drawn> drawn_;
};

}  // namespace

int frameUnit(Dp borderWidth, const Density& density) {
    return std::max(1, density.roundToPx(borderWidth));
}

int frameBand(const OrvelFrameStyle& style, Dp borderWidth, const Density& density) {
    return bandUnits(style) * frameUnit(borderWidth, density);
}

std::vector<FrameRect> frameRects(const OrvelFrameStyle& style, Color background, Color border, Dp borderWidth,
                                  const Density& density, IntSize size) {
    Layers layers(size);
    int u = frameUnit(borderWidth, density);
    if (style.paint)
        paintedFrame(layers, style, u, density);
    else
        plainFrame(layers, style, background, border, u);
    return disjoint(layers.take());
}

void drawOrvelFrame(ui::layout::DrawScope& scope, const OrvelFrameStyle& style, Color background, Color border,
                    Dp borderWidth) {
    for (const FrameRect& r : frameRects(style, background, border, borderWidth, scope.density(), scope.size()))
        scope.drawRect(r.color, r.rect);
}

ui::layout::Modifier orvelFrame(const ui::layout::Modifier& modifier, const OrvelFrameStyle& style, Color background,
                                Color border, Dp borderWidth) {
    return modifier.then(std::make_shared<const FrameDraw>(style, background, border, borderWidth))
        .then(std::make_shared<const FrameInset>(bandUnits(style), borderWidth));
}

}  // namespace orv::design::theme
