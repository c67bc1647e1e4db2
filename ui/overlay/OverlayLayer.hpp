#pragma once

#include <memory>

#include "ui/layout/Layout.hpp"

namespace orv::ui::overlay {

// Emits `content` into a layer root of the scene above the main content (later layers above earlier ones), while
// the content stays at this call site in the composition (its remembered state and composition locals). The root
// fills the window and lays its children out with `policy`, again on every layout pass.
void OverlayLayer(std::shared_ptr<layout::MeasurePolicy> policy, const layout::Content& content,
                  const runtime::Site& site = runtime::Site::current());

// When the call enters the composition, takes the keyboard focus from the element below that has it (a field
// under a dialog or a focusable popup stops taking keys). Called before the layer's content, so the content may
// then focus its own elements.
void takeFocusFromBelow(const runtime::Site& site = runtime::Site::current());

// A gesture that receives every event without consuming any: on a layer's content it keeps presses inside from
// reaching the layer's outside-press catcher, while the content's own gestures work as usual.
layout::Modifier pointerSink();

}  // namespace orv::ui::overlay
