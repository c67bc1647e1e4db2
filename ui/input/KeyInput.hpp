#pragma once

#include <functional>

#include "ui/input/BackHandler.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/KeyEvent.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/Modifier.hpp"

namespace orv::ui::input {

// Key events reach the focused element and the elements around it: onPreviewKeyEvent handlers from the root down
// to the focused node, then onKeyEvent handlers from the focused node back up. A handler returns true when it
// consumed the event, which ends its dispatch. Within one node's chain, previews run in chain order and handlers
// in reverse order.
layout::Modifier onKeyEvent(std::function<bool(const KeyEvent&)> onEvent);
layout::Modifier onPreviewKeyEvent(std::function<bool(const KeyEvent&)> onEvent);

// Sends the window's key and text input to the focused element. A pressed Escape or Back that no handler consumed
// goes to the back dispatcher. Thread affinity: the main thread (the scene's).
class KeyInputDispatcher {
  public:
    KeyInputDispatcher(layout::ComposeScene& scene, FocusManager& focus, BackDispatcher& back)
        : scene_(scene), focus_(focus), back_(back) {}

    // Returns whether a handler (or the back dispatcher) took the event.
    bool sendKey(const KeyEvent& event);
    // Hands text to the focused element's text input; false when it takes none.
    bool sendText(const TextInputEvent& event);

  private:
    layout::ComposeScene& scene_;
    FocusManager& focus_;
    BackDispatcher& back_;
};

}  // namespace orv::ui::input
