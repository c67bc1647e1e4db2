#include "ui/lifecycle/CollectAsState.hpp"

#include <optional>

namespace orv::ui::lifecycle::detail {

runtime::DisposableEffectResult collectWhileAtLeast(Lifecycle& lifecycle, LifecycleState least,
                                                    std::function<platform::concurrent::Subscription()> start) {
    auto collecting = std::make_shared<std::optional<platform::concurrent::Subscription>>();
    auto follow = [collecting, least, start = std::move(start)](LifecycleState state) {
        if (isAtLeast(state, least) && !*collecting)
            collecting->emplace(start());
        else if (!isAtLeast(state, least))
            collecting->reset();
    };
    follow(lifecycle.currentState());
    auto observer = std::make_shared<platform::concurrent::Subscription>(lifecycle.addObserver(std::move(follow)));
    return runtime::DisposableEffectResult([observer, collecting] {
        observer->unsubscribe();
        collecting->reset();
    });
}

}  // namespace orv::ui::lifecycle::detail
