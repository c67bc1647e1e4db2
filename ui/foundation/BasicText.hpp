#pragma once

#include <climits>
#include <functional>

#include "ui/foundation/TextStyle.hpp"
#include "ui/layout/Layout.hpp"
#include "ui/text/AnnotatedString.hpp"
#include "ui/text/TextLayout.hpp"

namespace orv::ui::foundation {

struct BasicTextOptions {
    TextStyle style{};
    text::TextOverflow overflow = text::TextOverflow::CLIP;
    // False: lines break only at line feeds.
    bool softWrap = true;
    // At least 1 (std::invalid_argument otherwise); with ELLIPSIS the last line kept ends in an ellipsis.
    int maxLines = INT_MAX;
    // Called during layout with each new layout of the text (not again for an equal one).
    std::function<void(const text::TextLayoutResult&)> onTextLayout{};
};

// What BasicText lays out for `text` at `density` within `maxWidth` pixels: sp sizes (the style's and the spans')
// in pixels. Also for laying a text out ahead of its screen, so the layout and glyph caches hold what it will draw.
text::TextLayoutInput basicTextLayoutInput(const text::AnnotatedString& text, const BasicTextOptions& options,
                                           const unit::Density& density, int maxWidth);

// Text set in the text services' fonts (LocalTextServices) and drawn in the style's colour. Sized to the laid-out
// text within the constraints, wrapping at the maximum width; its first baseline is the first line's, so a Row
// can align it by baseline; its intrinsic widths are the widest word (min) and the widest unbroken paragraph
// (max). Span font sizes of an AnnotatedString are sp, like the style's. Unless the overflow is VISIBLE, drawing
// is clipped to the node. The node's semantics carry the text.
void BasicText(const text::AnnotatedString& text, const layout::Modifier& modifier = {},
               const BasicTextOptions& options = {}, const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::foundation
