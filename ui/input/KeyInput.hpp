#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/input/BackHandler.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/KeyEvent.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/CompositionLocal.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::ui::input {

// Key events reach the focused element and the elements around it: onPreviewKeyEvent handlers from the root down
// to the focused node, then onKeyEvent handlers from the focused node back up. A handler returns true when it
// consumed the event, which ends its dispatch. Within one node's chain, previews run in chain order and handlers
// in reverse order.
layout::Modifier onKeyEvent(std::function<bool(const KeyEvent&)> onEvent);
layout::Modifier onPreviewKeyEvent(std::function<bool(const KeyEvent&)> onEvent);

// The window's own keys (a player's Space): the keys that neither the focused element nor the focus moves took go
// to these handlers, the last registered first, until one takes it; not while a text field has the focus (it owns
// the keyboard), nor while a dialog is open. Thread affinity: main thread only.
class WindowKeyHandlers {
  public:
    using OnKey = std::function<bool(const KeyEvent&)>;
    // The handler stays registered while the returned handle lives; it calls what the handle holds.
    std::shared_ptr<OnKey> registerHandler();
    bool dispatch(const KeyEvent& event);

  private:
    std::vector<std::weak_ptr<OnKey>> handlers_;
};

inline const runtime::CompositionLocal<WindowKeyHandlers*> LocalWindowKeyHandlers =
    runtime::compositionLocalWithError<WindowKeyHandlers*>("No window key handlers are provided to this composition");

// While in the composition, the window's keys left over reach `onKey` (the latest one given); it returns whether
// it took the key.
void WindowKeyHandler(WindowKeyHandlers::OnKey onKey, const runtime::Site& site = runtime::Site::current());

// Sends the window's key and text input to the focused element. Of the pressed keys no handler consumed, Tab and
// Shift+Tab move the focus through the scene (FocusTraversal), the arrows move it inside the focus group around
// the focused element, Home and End to the ends of a row of choices around it, Page Up and Down, Home and End (with
// Ctrl or not) move the scrolling page around it (KeyScrolling), the window's key handlers get the rest,
// and an Escape or Back left goes to the back dispatcher. While a layer has the keyboard (keyboardLayer: a dialog, a
// focusable popup), keys and text reach only the elements in it and Tab moves into it; the window's key handlers get
// nothing until it is gone. Thread affinity: the main thread (the scene's).
class KeyInputDispatcher {
  public:
    KeyInputDispatcher(layout::ComposeScene& scene, FocusManager& focus, BackDispatcher& back)
        : scene_(scene), focus_(focus), back_(back) {}

    // Returns whether a handler (or the back dispatcher) took the event.
    bool sendKey(const KeyEvent& event);
    // Hands text to the focused element's text input; false when it takes none.
    bool sendText(const TextInputEvent& event);
    // What the window provides as LocalWindowKeyHandlers.
    WindowKeyHandlers& windowKeys() { return windowKeys_; }

  private:
    // `focusBelowLayer`: the focused element lies under the layer that has the keyboard (only Tab moves, into it).
    bool moveFocusByKey(const KeyEvent& event, bool focusBelowLayer);

    layout::ComposeScene& scene_;
    FocusManager& focus_;
    BackDispatcher& back_;
    WindowKeyHandlers windowKeys_;
};

}  // namespace orv::ui::input
