#pragma once

#include <memory>
#include <tuple>

#include "platform/concurrent/StateFlow.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/WindowVisibility.hpp"

namespace orv::ui::runtime {

// The flow's value as state: starts at flow.value() and follows it while this call is in the composition and the
// window is shown (collected on the main dispatcher). While the window is hidden nothing is collected; when it
// is shown again the state takes the flow's current value and follows it anew.
template <typename T>
MutableState<T> collectAsState(const platform::concurrent::StateFlow<T>& flow, const Site& site = Site::current()) {
    detail::GroupScope scope(site);
    bool visible = LocalWindowVisible.current().value();
    auto& state = remember([&] { return MutableState<T>(flow.value()); });
    const void* source = flow.source().get();
    DisposableEffect(std::tuple(source, visible),
                     [state, flow, visible, main = currentComposer().mainDispatcher()](DisposableEffectScope& effect) {
                         if (!visible)
                             return effect.onDispose([] {});
                         state.setValue(flow.value());
                         auto subscription = std::make_shared<platform::concurrent::Subscription>(
                             flow.collect(main, [state](const T& value) { state.setValue(value); }));
                         return effect.onDispose([subscription] { subscription->unsubscribe(); });
                     });
    return state;
}

}  // namespace orv::ui::runtime
