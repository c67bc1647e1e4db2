#pragma once

#include <functional>
#include <memory>
#include <tuple>

#include "platform/concurrent/StateFlow.hpp"
#include "ui/lifecycle/LifecycleOwner.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::ui::lifecycle {

namespace detail {
// Runs `start` whenever the lifecycle reaches `least` (at once when it is there already) and ends what it returned
// when the lifecycle falls below; the result's clean-up ends it too.
runtime::DisposableEffectResult collectWhileAtLeast(Lifecycle& lifecycle, LifecycleState least,
                                                    std::function<platform::concurrent::Subscription()> start);
}  // namespace detail

// The flow's value as state: starts at flow.value() and follows it while this call is in the composition and the
// host's lifecycle (LocalLifecycleOwner) is at least `least` (collected on the main dispatcher). Below it nothing
// is collected; when the lifecycle comes back the state takes the flow's current value and follows it anew.
template <typename T>
runtime::MutableState<T> collectAsState(const platform::concurrent::StateFlow<T>& flow,
                                        LifecycleState least = LifecycleState::STARTED,
                                        const runtime::Site& site = runtime::Site::current()) {
    runtime::detail::GroupScope scope(site);
    Lifecycle* lifecycle = LocalLifecycleOwner.current();
    auto& state = runtime::remember([&] { return runtime::MutableState<T>(flow.value()); });
    const void* source = flow.source().get();
    runtime::DisposableEffect(std::tuple(source, lifecycle, least),
                              [state, flow, lifecycle, least,
                               main = runtime::currentComposer().mainDispatcher()](runtime::DisposableEffectScope&) {
                                  return detail::collectWhileAtLeast(*lifecycle, least, [state, flow, main] {
                                      state.setValue(flow.value());
                                      return flow.collect(main, [state](const T& value) { state.setValue(value); });
                                  });
                              });
    return state;
}

}  // namespace orv::ui::lifecycle
