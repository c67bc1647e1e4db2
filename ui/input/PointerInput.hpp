#pragma once

#include <memory>

#include "ui/input/PointerInputScope.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/AnyKey.hpp"

namespace orv::ui::input {

// The element pointerInput() adds: after each layout it starts its gesture (or restarts it when the keys
// changed, cancelling the old one) and passes on its bounds and data.
class PointerInputElement final : public layout::AttachedElement {
  public:
    PointerInputElement(runtime::AnyKey keys, GestureBlock block, std::shared_ptr<const void> data,
                        bool seeThrough = false)
        : keys_(std::move(keys)), block_(std::move(block)), data_(std::move(data)), seeThrough_(seeThrough) {}
    void attach(std::shared_ptr<layout::ElementState>& state, const layout::AttachContext& context) const override;

  private:
    runtime::AnyKey keys_;
    GestureBlock block_;
    std::shared_ptr<const void> data_;
    bool seeThrough_;
};

// The running gesture of one pointerInput element; destroying it cancels the gesture.
class PointerInputState final : public layout::ElementState {
  public:
    PointerInputState(runtime::AnyKey keys, std::shared_ptr<detail::PointerInputScopeData> data)
        : keys(std::move(keys)), scopeData(std::move(data)) {}
    ~PointerInputState() override;

    runtime::AnyKey keys;
    std::shared_ptr<detail::PointerInputScopeData> scopeData;
    platform::concurrent::JobPtr job;
};

// Pointer input handled by the gesture `block` runs, started when the element is first laid out and restarted
// (the running one cancelled first) when `keys` change. `data` is handed to the running gesture on every
// composition without restarting it (PointerInputScope::data). Several keys: pass a std::tuple.
template <typename K>
layout::Modifier pointerInput(const K& keys, GestureBlock block, std::shared_ptr<const void> data = {}) {
    return layout::Modifier().then(
        std::make_shared<const PointerInputElement>(runtime::AnyKey::of(keys), std::move(block), std::move(data)));
}

// As pointerInput, for an element of a layer that watches events without covering what lies below it (presses
// outside a popup): when such elements are all a layer's hit, the hit test goes on below, and both get the events.
template <typename K>
layout::Modifier seeThroughPointerInput(const K& keys, GestureBlock block, std::shared_ptr<const void> data = {}) {
    return layout::Modifier().then(std::make_shared<const PointerInputElement>(
        runtime::AnyKey::of(keys), std::move(block), std::move(data), true));
}

}  // namespace orv::ui::input
