#pragma once

#include <cstdint>
#include <memory>

#include "platform/concurrent/SharedFlow.hpp"
#include "ui/input/PointerEvent.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::ui::input {

// What happened to a pressable element: a press, then its release (a click) or its cancellation. A release or
// cancel carries the id of the press it ends. A dragged element reports a drag's start, then its stop (released)
// or its cancellation, under a drag id in the same field.
struct Interaction {
    enum class Kind { PRESS, RELEASE, CANCEL, DRAG_START, DRAG_STOP, DRAG_CANCEL };
    Kind kind = Kind::PRESS;
    uint64_t pressId = 0;
    Offset pressPosition{};
    bool operator==(const Interaction&) const = default;
};

// Where a clickable element reports its interactions, so its look (pressed state) can follow them. The toolkit
// shows nothing of its own; the caller decides what a press looks like. A handle: copies share one source.
// Thread affinity: main thread only.
class MutableInteractionSource {
  public:
    MutableInteractionSource();

    // Reports `interaction` to the collectors of interactions() and updates isPressed().
    void emit(const Interaction& interaction) const;
    // Every interaction from now on (no replay).
    platform::concurrent::Flow<Interaction> interactions() const { return impl_->flow.asFlow(); }
    // Observable: whether a press is under way (pressed and neither released nor cancelled).
    bool isPressed() const { return impl_->pressCount.value() > 0; }
    // A press id unique within this source.
    uint64_t nextPressId() const { return ++impl_->lastPressId; }
    bool operator==(const MutableInteractionSource& other) const { return impl_ == other.impl_; }

  private:
    struct Impl {
        platform::concurrent::MutableSharedFlow<Interaction> flow;
        runtime::MutableState<int> pressCount{0};
        std::vector<uint64_t> openPresses;
        uint64_t lastPressId = 0;
    };
    std::shared_ptr<Impl> impl_;
};

}  // namespace orv::ui::input
