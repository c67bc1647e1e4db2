#pragma once

#include <memory>

#include "platform/concurrent/StateFlow.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::ui::runtime {

// The flow's value as state: starts at flow.value() and follows it while this call is in the composition
// (collected on the main dispatcher).
template <typename T>
MutableState<T> collectAsState(const platform::concurrent::StateFlow<T>& flow, const Site& site = Site::current()) {
    detail::GroupScope scope(site);
    auto& state = remember([&] { return MutableState<T>(flow.value()); });
    const void* source = flow.source().get();
    DisposableEffect(source, [state, flow, main = currentComposer().mainDispatcher()](DisposableEffectScope& effect) {
        auto subscription = std::make_shared<platform::concurrent::Subscription>(
            flow.collect(main, [state](const T& value) { state.setValue(value); }));
        return effect.onDispose([subscription] { subscription->unsubscribe(); });
    });
    return state;
}

}  // namespace orv::ui::runtime
