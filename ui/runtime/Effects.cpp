#include "ui/runtime/Effects.hpp"

namespace orv::ui::runtime {

void SideEffect(std::function<void()> action) {
    currentComposer().afterApply(std::move(action));
}

namespace detail {

void disposableEffect(const Site& site, AnyKey keys,
                      std::function<DisposableEffectResult(DisposableEffectScope&)> effect) {
    Composer& composer = currentComposer();
    GroupScope scope(site);
    auto& group = scope.group();
    if (!group.slot)
        group.slot = std::make_unique<DisposableSlot>();
    auto* slot = dynamic_cast<DisposableSlot*>(group.slot.get());
    if (!slot)
        throw platform::errors::StateError("A remembered slot changed its type at one call site");
    if (slot->started && slot->keys == keys)
        return;
    slot->started = true;
    slot->keys = std::move(keys);
    // The slot lives until after apply: a slot forgotten in this same pass is never reached here.
    composer.afterApply([slot, effect = std::move(effect)] {
        if (auto d = std::exchange(slot->dispose, nullptr))
            d();
        DisposableEffectScope s;
        slot->dispose = effect(s).take();
    });
}

void launchedEffect(const Site& site, AnyKey keys, platform::concurrent::Task<void> task) {
    Composer& composer = currentComposer();
    GroupScope scope(site);
    auto& group = scope.group();
    if (!group.slot)
        group.slot = std::make_unique<LaunchedSlot>();
    auto* slot = dynamic_cast<LaunchedSlot*>(group.slot.get());
    if (!slot)
        throw platform::errors::StateError("A remembered slot changed its type at one call site");
    if (slot->job && slot->keys == keys)
        return;
    slot->keys = std::move(keys);
    auto pending = std::make_shared<platform::concurrent::Task<void>>(std::move(task));
    composer.afterApply([slot, pending, &effectScope = composer.effectScope()] {
        if (slot->job)
            slot->job->cancel();
        slot->job = effectScope.launch(std::move(*pending));
    });
}

}  // namespace detail
}  // namespace orv::ui::runtime
