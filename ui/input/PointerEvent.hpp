#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/unit/Geometry.hpp"

namespace orv::ui::input {

// A position or a distance in (possibly fractional) pixels.
struct Offset {
    float x = 0.f;
    float y = 0.f;
    bool operator==(const Offset&) const = default;
    friend Offset operator+(Offset a, Offset b) { return {a.x + b.x, a.y + b.y}; }
    friend Offset operator-(Offset a, Offset b) { return {a.x - b.x, a.y - b.y}; }
};

// One pointer for as long as it exists: the mouse, or a finger from its touch to its lift.
struct PointerId {
    int64_t value = 0;
    bool operator==(const PointerId&) const = default;
};

enum class PointerType { MOUSE, TOUCH };

// The three passes of one event's dispatch. INITIAL runs from the outermost handler to the innermost (a parent
// can take the event first), MAIN from the innermost outwards (children act first), FINAL outermost first again
// (handlers see what the others consumed).
enum class PointerEventPass { INITIAL, MAIN, FINAL };

// EXIT: a mouse that hovered over the element is no longer over it (it moved off, or left the window). It reaches
// only the elements left, with the pointer's position where it now is.
enum class PointerEventType { PRESS, RELEASE, MOVE, SCROLL, EXIT };

// One pointer's change in one event, in the receiving handler's coordinates (pixels from its top-left). Copies
// share the consumed flag, so consuming a copy consumes the change for every handler of the dispatch.
class PointerInputChange {
  public:
    PointerId id;
    PointerType type = PointerType::MOUSE;
    int64_t uptimeMs = 0;
    Offset position;
    bool pressed = false;
    int64_t previousUptimeMs = 0;
    Offset previousPosition;
    bool previousPressed = false;
    // Wheel movement in notches (positive: down / right); zero for other events.
    Offset scrollDelta;

    bool isConsumed() const { return *consumed_; }
    void consume() const { *consumed_ = true; }

    bool changedToDown() const { return !isConsumed() && changedToDownIgnoreConsumed(); }
    bool changedToDownIgnoreConsumed() const { return !previousPressed && pressed; }
    Offset positionChange() const { return isConsumed() ? Offset{} : positionChangeIgnoreConsumed(); }
    Offset positionChangeIgnoreConsumed() const { return position - previousPosition; }
    // Whether the position lies outside a handler of `size` (whose top-left is the origin).
    bool isOutOfBounds(unit::IntSize size) const {
        return position.x < 0.f || position.y < 0.f || position.x >= static_cast<float>(size.width) ||
               position.y >= static_cast<float>(size.height);
    }

  private:
    std::shared_ptr<bool> consumed_ = std::make_shared<bool>(false);
};

// The keyboard's modifier keys held during a pointer event.
struct KeyboardModifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool operator==(const KeyboardModifiers&) const = default;
};

// What a gesture receives: the changes of the pointers that hit it.
struct PointerEvent {
    PointerEventType type = PointerEventType::MOVE;
    std::vector<PointerInputChange> changes;
    KeyboardModifiers modifiers{};
};

// What the window reports for one pointer, in scene pixels.
struct PointerInputEvent {
    PointerEventType type = PointerEventType::MOVE;
    PointerId id{};
    PointerType pointerType = PointerType::MOUSE;
    Offset position{};
    bool pressed = false;
    int64_t timeMs = 0;
    Offset scrollDelta{};
    KeyboardModifiers modifiers{};
};

}  // namespace orv::ui::input
