// BasicText: one layout node whose measure policy lays the text out and whose draw element paints it.
//
// Each composition makes a fresh TextNode (the input, colour and services) shared by the policy and the draw
// element; what must outlive a composition sits in a remembered TextMemory: the layout last measured (the one
// drawn), the layout last passed to onTextLayout and the coverage mask of the layout last drawn. measure() lays
// out at the constraints' maximum width through the services' cache, moves its lines across the node's final
// width unless the style aligns them to the start (the aligned copy is kept in TextMemory), and keeps that layout
// as the one to draw; the intrinsic queries lay out too but never replace it. draw() rasterizes a layout once
// (while it stays the drawn one) and paints the mask. The policy measures from values only (the text, its
// options and the services), so a node composed again with equal ones keeps its measurement, and with it the
// layout in TextMemory.
#include "ui/foundation/BasicText.hpp"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "ui/foundation/TextServices.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/text/TextAlign.hpp"

namespace orv::ui::foundation {

text::TextLayoutInput basicTextLayoutInput(const text::AnnotatedString& text, const BasicTextOptions& options,
                                           const unit::Density& density, int maxWidth) {
    text::TextLayoutInput input;
    input.text = text;
    const float spToPx = density.toPx(unit::Sp{1.f}).value;
    for (text::SpanRange& span : input.text.spans) {
        if (span.style.fontSize)
            *span.style.fontSize *= spToPx;
    }
    input.style.fontFamily = options.style.fontFamily;
    input.style.fontSize = density.toPx(options.style.fontSize).value;
    if (options.style.lineHeight)
        input.style.lineHeight = density.toPx(*options.style.lineHeight).value;
    input.maxWidth = maxWidth;
    input.maxLines = options.maxLines;
    input.overflow = options.overflow;
    input.softWrap = options.softWrap;
    return input;
}

namespace {

struct TextMemory {
    // The layout of the last measurement: the one drawn.
    std::shared_ptr<const text::TextLayoutResult> measured;
    std::shared_ptr<const text::TextLayoutResult> reported;
    std::shared_ptr<const text::TextLayoutResult> masked;
    text::CoverageMask mask;
    // The last aligned layout and what it was made from, kept while those stay the same (so it is masked once).
    struct Aligned {
        std::shared_ptr<const text::TextLayoutResult> from;
        text::TextAlign align = text::TextAlign::START;
        int width = 0;
        std::shared_ptr<const text::TextLayoutResult> layout;
    } aligned;

    std::shared_ptr<const text::TextLayoutResult> alignedLayout(std::shared_ptr<const text::TextLayoutResult> from,
                                                                text::TextAlign align, int width) {
        if (align == text::TextAlign::START)
            return from;
        if (aligned.from != from || aligned.align != align || aligned.width != width)
            aligned = {from, align, width,
                       std::make_shared<const text::TextLayoutResult>(alignLines(*from, align, width))};
        return aligned.layout;
    }
};

struct TextNode {
    std::shared_ptr<TextServices> services;
    std::shared_ptr<TextMemory> memory;
    text::AnnotatedString text;
    BasicTextOptions options;

    // Whether `other` lays out and paints as this one does (the same text, fonts and style).
    bool sameAs(const TextNode& other) const {
        const BasicTextOptions& a = options;
        const BasicTextOptions& b = other.options;
        return services == other.services && text == other.text && a.style == b.style && a.overflow == b.overflow &&
               a.softWrap == b.softWrap && a.maxLines == b.maxLines;
    }

    std::shared_ptr<const text::TextLayoutResult> layoutAt(const unit::Density& density, int maxWidth) const {
        return services->measurer().measure(basicTextLayoutInput(text, options, density, maxWidth));
    }
};

class TextMeasurePolicy final : public layout::MeasurePolicy {
  public:
    explicit TextMeasurePolicy(std::shared_ptr<TextNode> node) : node_(std::move(node)) {}

    layout::MeasureResult measure(layout::MeasureScope& scope, std::span<layout::Measurable* const>,
                                  const unit::Constraints& constraints) override {
        auto laidOut = node_->layoutAt(scope.density(), constraints.maxWidth);
        TextMemory& memory = *node_->memory;
        memory.measured =
            memory.alignedLayout(laidOut, node_->options.style.textAlign, constraints.constrainWidth(laidOut->width));
        const text::TextLayoutResult& result = *memory.measured;
        if (node_->options.onTextLayout && memory.reported != memory.measured) {
            memory.reported = memory.measured;
            node_->options.onTextLayout(result);
        }
        return scope.layout(constraints.constrainWidth(result.width), constraints.constrainHeight(result.height), {},
                            result.firstBaseline());
    }
    int minIntrinsicWidth(layout::MeasureScope& scope, std::span<layout::Measurable* const>, int) override {
        return node_->layoutAt(scope.density(), unit::Constraints::INFINITE)->minIntrinsicWidth;
    }
    int maxIntrinsicWidth(layout::MeasureScope& scope, std::span<layout::Measurable* const>, int) override {
        return node_->layoutAt(scope.density(), unit::Constraints::INFINITE)->maxIntrinsicWidth;
    }
    int minIntrinsicHeight(layout::MeasureScope& scope, std::span<layout::Measurable* const>, int width) override {
        return node_->layoutAt(scope.density(), width)->height;
    }
    int maxIntrinsicHeight(layout::MeasureScope& scope, std::span<layout::Measurable* const>, int width) override {
        return node_->layoutAt(scope.density(), width)->height;
    }
    // The same text of the same group (one TextMemory): its kept measurement and layout stay right.
    bool sameAs(const layout::MeasurePolicy& other) const override {
        auto* o = dynamic_cast<const TextMeasurePolicy*>(&other);
        return o && o->node_->memory == node_->memory && o->node_->sameAs(*node_);
    }

  private:
    std::shared_ptr<TextNode> node_;
};

void drawText(TextNode& node, layout::DrawScope& scope) {
    TextMemory& memory = *node.memory;
    if (!memory.measured)
        return;
    const text::TextLayoutResult& layout = *memory.measured;
    const bool clip = node.options.overflow != text::TextOverflow::VISIBLE;
    if (memory.masked != memory.measured) {
        if (clip) {
            memory.mask = node.services->rasterizer().mask(layout);
        } else {
            // The mask covers the layout's box only; a visible overflow needs the widest line and a glyph's
            // overhang past it (at most one em) on the right and below.
            text::TextLayoutResult wider = layout;
            int em = 0;
            for (const auto& glyph : wider.glyphs)
                em = std::max(em, glyph.pixelSize);
            for (const auto& line : wider.lines)
                wider.width = std::max(wider.width, line.width);
            wider.width += em;
            wider.height += em;
            memory.mask = node.services->rasterizer().mask(wider);
        }
        memory.masked = memory.measured;
    }
    graphics::Canvas& canvas = scope.canvas();
    if (clip) {
        canvas.save();
        canvas.clipRect({0, 0, scope.size().width, scope.size().height});
    }
    canvas.drawMask({memory.mask.width, memory.mask.height, memory.mask.coverage}, 0, 0, node.options.style.color);
    if (clip)
        canvas.restore();
}

// Draws the text of its node. What it paints stays in the node's box when the overflow is cut, else within the
// box grown by the widest line and a glyph's overhang (what the mask covers), so a recomposed text damages its
// bounds, not the window.
class TextDrawElement final : public layout::DrawModifierElement {
  public:
    explicit TextDrawElement(std::shared_ptr<TextNode> node) : node_(std::move(node)) {}
    // Whether `node` paints what this element's node painted (the same text, fonts and style): then the element
    // is kept across the recomposition, so the scene sees an unchanged drawing and damages nothing for it.
    bool drawsLike(const TextNode& node) const { return node_->sameAs(node); }
    // Draws the node of this composition (its measured layout) from now on.
    void rebind(std::shared_ptr<TextNode> node) { node_ = std::move(node); }
    void draw(layout::ContentDrawScope& scope) const override {
        drawText(*node_, scope);
        scope.drawContent();
    }
    bool paintsWithinBounds() const override { return true; }
    int overhang() const override {
        if (node_->options.overflow != text::TextOverflow::VISIBLE || !node_->memory->measured)
            return 0;
        const text::TextLayoutResult& layout = *node_->memory->measured;
        int em = 0;
        for (const auto& glyph : layout.glyphs)
            em = std::max(em, glyph.pixelSize);
        int widest = layout.width;
        for (const auto& line : layout.lines)
            widest = std::max(widest, line.width);
        // The box may be narrower than the layout (tight constraints): the whole mask past its origin.
        return std::max(widest, layout.height) + em;
    }

  private:
    std::shared_ptr<TextNode> node_;
};

}  // namespace

void BasicText(const text::AnnotatedString& text, const layout::Modifier& modifier, const BasicTextOptions& options,
               const runtime::Site& site) {
    if (options.maxLines < 1)
        throw std::invalid_argument("maxLines must be greater than zero");
    runtime::group(site, [&] {
        auto node = std::make_shared<TextNode>();
        node->services = LocalTextServices.current();
        node->memory = runtime::remember([] { return std::make_shared<TextMemory>(); });
        node->text = text;
        node->options = options;
        auto& drawElement = runtime::remember([] { return std::shared_ptr<TextDrawElement>(); });
        if (drawElement && drawElement->drawsLike(*node))
            drawElement->rebind(node);
        else
            drawElement = std::make_shared<TextDrawElement>(node);
        layout::Modifier textModifier =
            modifier.semantics([shown = text.text](layout::SemanticsConfiguration& config) { config.text = shown; })
                .then(drawElement);
        layout::Layout(textModifier, std::make_shared<TextMeasurePolicy>(node), {});
    });
}

}  // namespace orv::ui::foundation
