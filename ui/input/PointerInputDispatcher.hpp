#pragma once

#include <map>
#include <memory>
#include <vector>

#include "ui/input/PointerEvent.hpp"
#include "ui/input/PointerInputScope.hpp"
#include "ui/layout/ComposeScene.hpp"

namespace orv::ui::input {

// Turns the window's pointer reports into pointer events and dispatches them to the scene's pointer-input
// elements. A press hit-tests the scene: the elements under the pointer along one path from the root (of
// siblings, the topmost one that has a hit), outermost first; a clipping node's content is hit only inside it. Until it
// is released, the pointer's events go to that path. Hover and wheel events are hit-tested each time. Each event runs
// three passes (see PointerEventPass) and the gestures run inline, so a change consumed by one handler is seen consumed
// by the next. A mouse's hover is the path of its last hit test while no button was held: the elements it leaves get
// an EXIT event (a press keeps the hover as it was until the next test). Thread affinity: the main thread (the
// scene's dispatcher).
class PointerInputDispatcher {
  public:
    explicit PointerInputDispatcher(layout::ComposeScene& scene) : scene_(scene) {}

    // Returns whether any element received the event.
    bool send(const PointerInputEvent& input);
    // The mouse left the window: every element it hovered over gets an EXIT event.
    void leave(int64_t timeMs);
    // The pointer-input elements under `position` (scene pixels), outermost first.
    std::vector<std::shared_ptr<detail::PointerInputScopeData>> hitTest(Offset position) const;

  private:
    struct Tracked {
        Offset position;
        bool pressed = false;
        int64_t timeMs = 0;
        std::vector<std::weak_ptr<detail::PointerInputScopeData>> path;
        // A mouse's: what it is over, from the last hit test.
        std::vector<std::weak_ptr<detail::PointerInputScopeData>> hovered;
    };
    using Targets = std::vector<std::shared_ptr<detail::PointerInputScopeData>>;

    // Offers `input` as `change` to `targets` in the three passes.
    static void dispatch(const Targets& targets, const PointerInputEvent& input, const PointerInputChange& change);

    layout::ComposeScene& scene_;
    std::map<int64_t, Tracked> pointers_;
};

}  // namespace orv::ui::input
