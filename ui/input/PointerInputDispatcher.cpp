// PointerInputDispatcher: per pointer, the last position, pressed state and (while pressed) the hit path.
//
// send() builds the change from the previous report of that pointer (none: the previous position is the current
// one, not pressed), chooses the targets (the kept path while pressed or on release; a fresh hit test
// otherwise), then offers the event to every live target in INITIAL (outer to inner), MAIN (inner to outer) and
// FINAL (outer to inner) order. A release forgets the path; a touch pointer is forgotten once lifted. A mouse's
// fresh hit test is also its hover: those of the previous one that it no longer holds get EXIT first.
#include "ui/input/PointerInputDispatcher.hpp"

#include <algorithm>
#include <climits>

#include "ui/input/PointerInput.hpp"

namespace orv::ui::input {

namespace {

constexpr unit::IntRect NO_CLIP{INT_MIN / 2, INT_MIN / 2, INT_MAX / 2, INT_MAX / 2};

bool contains(const unit::IntRect& r, Offset p) {
    return p.x >= static_cast<float>(r.left) && p.y >= static_cast<float>(r.top) && p.x < static_cast<float>(r.right) &&
           p.y < static_cast<float>(r.bottom);
}

// `clip`: what the clipping nodes around this one leave visible; nothing outside it is hit. A subtree without
// pointer input, or whose pointer input takes events only away from the point, is not entered.
void hitNode(const layout::LayoutNode& node, unit::IntOffset parentOrigin, unit::IntRect clip, Offset position,
             std::vector<std::shared_ptr<detail::PointerInputScopeData>>& out) {
    if (!node.hasBelow(layout::ModifierElement::Kind::POINTER_INPUT) ||
        (node.memory && !contains(node.memory->pointerReach, position)))
        return;
    unit::IntOffset origin = parentOrigin;
    for (const auto& coordinator : node.coordinators()) {
        origin = origin + coordinator->position();
        if (node.memory) {
            for (const auto& [index, element] : coordinator->attached()) {
                if (element->kind() != layout::ModifierElement::Kind::POINTER_INPUT)
                    continue;
                auto it = node.memory->elementStates.find(index);
                if (it == node.memory->elementStates.end())
                    continue;
                auto* state = dynamic_cast<PointerInputState*>(it->second.get());
                if (state && contains(state->scopeData->boundsInRoot.intersect(clip), position))
                    out.push_back(state->scopeData);
            }
        }
        if (coordinator->clipsContent()) {
            clip = clip.intersect(unit::IntRect::of(origin, coordinator->size()));
            if (!contains(clip, position))
                return;
        }
    }
    // The topmost child with a hit takes it: the last one drawn first.
    auto hitFirst = [&](const auto& children) {
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            size_t before = out.size();
            hitNode(**child, origin, clip, position, out);
            if (out.size() != before)
                break;
        }
    };
    if (node.hasZIndex())
        hitFirst(node.drawOrder());
    else
        hitFirst(node.children());
}

PointerEvent localized(const PointerInputEvent& input, const PointerInputChange& change, const unit::IntRect& bounds) {
    PointerInputChange local = change;
    Offset origin{static_cast<float>(bounds.left), static_cast<float>(bounds.top)};
    local.position = change.position - origin;
    local.previousPosition = change.previousPosition - origin;
    return PointerEvent{input.type, {local}, input.modifiers};
}

}  // namespace

std::vector<std::shared_ptr<detail::PointerInputScopeData>> PointerInputDispatcher::hitTest(Offset position) const {
    std::vector<std::shared_ptr<detail::PointerInputScopeData>> out;
    // The topmost layer with a hit takes the press (a modal one covers the window); else the main content. Hits
    // of watchers that see through (around a popup) take it along and let it go on below.
    const auto& layers = scene_.layers();
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        hitNode(**layer, {}, NO_CLIP, position, out);
        if (std::any_of(out.begin(), out.end(), [](const auto& hit) { return !hit->seeThrough; }))
            return out;
    }
    if (scene_.root())
        hitNode(*scene_.root(), {}, NO_CLIP, position, out);
    return out;
}

bool PointerInputDispatcher::send(const PointerInputEvent& input) {
    auto found = pointers_.find(input.id.value);
    Tracked previous = found != pointers_.end() ? found->second : Tracked{input.position, false, input.timeMs, {}, {}};

    PointerInputChange change;
    change.id = input.id;
    change.type = input.pointerType;
    change.uptimeMs = input.timeMs;
    change.position = input.position;
    change.pressed = input.pressed;
    change.previousUptimeMs = previous.timeMs;
    change.previousPosition = previous.position;
    change.previousPressed = previous.pressed;
    change.scrollDelta = input.scrollDelta;

    Targets targets;
    bool keepsPath = previous.pressed;
    if (keepsPath) {
        for (const auto& weak : previous.path) {
            if (auto target = weak.lock())
                targets.push_back(std::move(target));
        }
    } else {
        targets = hitTest(input.position);
    }

    Tracked next{input.position, input.pressed, input.timeMs, {}, {}};
    Targets left;
    if (input.pointerType == PointerType::MOUSE && !keepsPath) {
        for (const auto& weak : previous.hovered) {
            auto target = weak.lock();
            if (target && std::find(targets.begin(), targets.end(), target) == targets.end())
                left.push_back(std::move(target));
        }
        next.hovered.assign(targets.begin(), targets.end());
    } else {
        next.hovered = std::move(previous.hovered);
    }
    if (input.pressed) {
        if (keepsPath) {
            next.path = std::move(previous.path);
        } else {
            for (const auto& t : targets)
                next.path.push_back(t);
        }
    }
    if (!input.pressed && input.pointerType == PointerType::TOUCH) {
        pointers_.erase(input.id.value);
    } else {
        pointers_[input.id.value] = std::move(next);
    }

    if (!left.empty()) {
        // A change of its own (nothing a handler does to it reaches the event's), with the button as it was: an
        // element left never sees a press or a wheel turn in it.
        PointerInputChange moved;
        moved.id = input.id;
        moved.type = input.pointerType;
        moved.uptimeMs = input.timeMs;
        moved.position = input.position;
        moved.pressed = moved.previousPressed = previous.pressed;
        moved.previousUptimeMs = previous.timeMs;
        moved.previousPosition = previous.position;
        PointerInputEvent exit = input;
        exit.type = PointerEventType::EXIT;
        exit.pressed = previous.pressed;
        exit.scrollDelta = {};
        dispatch(left, exit, moved);
    }
    if (targets.empty())
        return false;
    dispatch(targets, input, change);
    return true;
}

void PointerInputDispatcher::leave(int64_t timeMs) {
    for (auto& [id, tracked] : pointers_) {
        Targets left;
        for (const auto& weak : tracked.hovered) {
            if (auto target = weak.lock())
                left.push_back(std::move(target));
        }
        tracked.hovered.clear();
        if (left.empty())
            continue;
        PointerInputChange change;
        change.id = {id};
        change.uptimeMs = timeMs;
        change.position = change.previousPosition = tracked.position;
        change.pressed = change.previousPressed = tracked.pressed;
        change.previousUptimeMs = tracked.timeMs;
        dispatch(left, {PointerEventType::EXIT, {id}, PointerType::MOUSE, tracked.position, tracked.pressed, timeMs},
                 change);
    }
}

void PointerInputDispatcher::dispatch(const Targets& targets, const PointerInputEvent& input,
                                      const PointerInputChange& change) {
    std::vector<PointerEvent> events;
    events.reserve(targets.size());
    for (const auto& t : targets)
        events.push_back(localized(input, change, t->boundsInRoot));
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i]->offer(events[i], PointerEventPass::INITIAL);
    for (size_t i = targets.size(); i-- > 0;)
        targets[i]->offer(events[i], PointerEventPass::MAIN);
    for (size_t i = 0; i < targets.size(); ++i)
        targets[i]->offer(events[i], PointerEventPass::FINAL);
}

}  // namespace orv::ui::input
