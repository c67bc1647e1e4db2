#include "ui/lifecycle/ResumeEffect.hpp"

#include <memory>
#include <tuple>
#include <utility>

namespace orv::ui::lifecycle::detail {

namespace {
struct Resumed {
    bool active = false;
    PauseBlock pause;

    void end() {
        if (!std::exchange(active, false))
            return;
        if (auto block = std::exchange(pause, nullptr))
            block();
    }
};
}  // namespace

void lifecycleResumeEffect(const runtime::Site& site, runtime::AnyKey keys, std::function<PauseBlock()> onResume) {
    Lifecycle* lifecycle = LocalLifecycleOwner.current();
    runtime::DisposableEffect(
        std::tuple(std::move(keys), lifecycle),
        [lifecycle, onResume = std::move(onResume)](runtime::DisposableEffectScope& effect) {
            auto resumed = std::make_shared<Resumed>();
            auto follow = [resumed, onResume](LifecycleState state) {
                if (state != LifecycleState::RESUMED) {
                    resumed->end();
                } else if (!resumed->active) {
                    resumed->active = true;
                    resumed->pause = onResume();
                }
            };
            follow(lifecycle->currentState());
            auto subscription =
                std::make_shared<platform::concurrent::Subscription>(lifecycle->addObserver(std::move(follow)));
            return effect.onDispose([subscription, resumed] {
                subscription->unsubscribe();
                resumed->end();
            });
        },
        site);
}

}  // namespace orv::ui::lifecycle::detail
