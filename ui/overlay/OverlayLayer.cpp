// OverlayLayer: the layer root is held by the overlay's group (made anew when the density changes); an effect adds
// it to the layer host when it enters the composition and removes it when it leaves. So the layer stays while the
// overlay's group stays, also when that group is skipped or another part of the composition is composed alone.
#include "ui/overlay/OverlayLayer.hpp"

#include "platform/errors/StateError.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/layout/LayerHost.hpp"
#include "ui/runtime/Effects.hpp"

namespace orv::ui::overlay {

namespace {

// The layer's focus: taken from below and given to the layer's first element on entering, given back on leaving.
void takeFocusFromBelow(const std::shared_ptr<layout::LayoutNode>& root) {
    input::FocusManager* focus = input::detail::providedValue(input::LocalFocusManager).value_or(nullptr);
    runtime::DisposableEffect(root.get(), [focus, root](runtime::DisposableEffectScope& scope) {
        if (!focus)
            return scope.onDispose([] {});
        std::weak_ptr<input::FocusTarget> below = focus->focused();
        focus->clearFocus();
        // Laid out only after this, so the order is the tree's, sizes aside.
        for (const auto& target : input::focusOrder(*root, std::nullopt)) {
            if (focus->requestFocus(target))
                break;
        }
        return scope.onDispose([focus, root, below] {
            auto previous = below.lock();
            const auto& now = focus->focused();
            if (previous && (!now || !input::pathToTarget(*root, *now).empty()))
                focus->requestFocus(previous);
        });
    });
}

}  // namespace

void OverlayLayer(std::shared_ptr<layout::MeasurePolicy> policy, const layout::Content& content, bool takesFocus,
                  const runtime::Site& site) {
    runtime::detail::GroupScope group(site);
    layout::LayerHost* host = layout::LocalLayerHost.current();
    unit::Density density = layout::detail::currentDensity();
    if (!group.group().slot)
        group.group().slot = std::make_unique<layout::LayerRootSlot>();
    auto* held = dynamic_cast<layout::LayerRootSlot*>(group.group().slot.get());
    if (!held)
        throw platform::errors::StateError("A remembered slot changed its type at one call site");
    layout::LayerRootSlot& slot = *held;
    if (!slot.root || slot.root->density() != density)
        slot.root = std::make_shared<layout::LayoutNode>(layout::Modifier(), policy, density);
    // Added before its content's effects run: a layer opened from inside it (a dialog's menu) comes above it.
    runtime::DisposableEffect(std::make_pair(host, slot.root.get()),
                              [host, root = slot.root](runtime::DisposableEffectScope& scope) {
                                  host->addLayer(root);
                                  return scope.onDispose([host, layer = std::weak_ptr<layout::LayoutNode>(root)] {
                                      if (auto kept = layer.lock())
                                          host->removeLayer(*kept);
                                  });
                              });
    if (takesFocus)
        takeFocusFromBelow(slot.root);
    auto& root = *slot.root;
    root.reuse(layout::Modifier(), std::move(policy));
    {
        layout::detail::NodeParentScope scope(root, density);
        content();
    }
    root.finishComposition();
}

layout::Modifier pointerSink() {
    return input::pointerInput(0, [](input::PointerInputScope scope) -> platform::concurrent::Task<void> {
        for (;;)
            (void)co_await scope.awaitPointerEvent();
    });
}

}  // namespace orv::ui::overlay
