#pragma once

#include <functional>

#include "ui/layout/Alignment.hpp"
#include "ui/layout/Layout.hpp"

namespace orv::ui::overlay {

struct PopupProperties {
    // A focusable popup takes presses outside it (they reach nothing below) and back presses.
    bool focusable = false;
    bool dismissOnBackPress = true;
    bool dismissOnClickOutside = true;
};

// Content above everything composed before it, placed against the window bounds of the layout node around this
// call site: aligned to them by `alignment` (TOP_END: the popup's top-right corner on the anchor's), moved by
// `offset` (pixels), then moved inside the window. A focusable popup consumes a press outside its content, asking
// for dismissal when allowed, and handles back in the popup layer; a popup that is not focusable lets presses
// outside it through to what lies below, and asks for dismissal too when allowed.
void Popup(layout::Alignment alignment, unit::IntOffset offset, std::function<void()> onDismissRequest,
           const PopupProperties& properties, const layout::Content& content,
           const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::overlay
