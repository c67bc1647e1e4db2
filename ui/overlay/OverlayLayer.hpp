#pragma once

#include <memory>

#include "ui/layout/Layout.hpp"

namespace orv::ui::overlay {

// Emits `content` into a layer root of the scene above the main content (later layers above earlier ones), while
// the content stays at this call site in the composition (its remembered state and composition locals). The root
// fills the window and lays its children out with `policy`, again on every layout pass.
//
// A layer that `takesFocus` (a dialog, a focusable popup) takes the keyboard focus from the element below that has
// it when it enters the composition and gives it to its first focusable element, before the content's own effects
// run (so they may focus another); when it leaves, the element it took the focus from gets it back, if that is
// still there and the focus was in the layer or nowhere.
void OverlayLayer(std::shared_ptr<layout::MeasurePolicy> policy, const layout::Content& content,
                  bool takesFocus = false, const runtime::Site& site = runtime::Site::current());

// A gesture that receives every event without consuming any: on a layer's content it keeps presses inside from
// reaching the layer's outside-press catcher, while the content's own gestures work as usual.
layout::Modifier pointerSink();

}  // namespace orv::ui::overlay
