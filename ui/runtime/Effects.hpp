#pragma once

#include <functional>
#include <memory>

#include "platform/concurrent/Job.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/Task.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::ui::runtime {

// What a DisposableEffect returns: the clean-up run when its key changes or it leaves the composition.
class DisposableEffectResult {
  public:
    explicit DisposableEffectResult(std::function<void()> dispose) : dispose_(std::move(dispose)) {}
    std::function<void()> take() { return std::move(dispose_); }

  private:
    std::function<void()> dispose_;
};

struct DisposableEffectScope {
    DisposableEffectResult onDispose(std::function<void()> dispose) const {
        return DisposableEffectResult(std::move(dispose));
    }
};

// Runs `action` after every composition that reaches this call.
void SideEffect(std::function<void()> action);

namespace detail {
class DisposableSlot final : public Slot {
  public:
    AnyKey keys;
    bool started = false;
    std::function<void()> dispose;
    void onForgotten() override {
        if (auto d = std::exchange(dispose, nullptr))
            d();
    }
};
class LaunchedSlot final : public Slot {
  public:
    AnyKey keys;
    platform::concurrent::JobPtr job;
    void onForgotten() override {
        if (job)
            job->cancel();
    }
};
void disposableEffect(const Site& site, AnyKey keys,
                      std::function<DisposableEffectResult(DisposableEffectScope&)> effect);
void launchedEffect(const Site& site, AnyKey keys, platform::concurrent::Task<void> task);
}  // namespace detail

// Runs `effect` after the composition when it first enters or when `keys` changed (after the previous clean-up),
// and its clean-up when it leaves. Several keys: pass a std::tuple or Keys(...).values.
template <typename K>
void DisposableEffect(const K& keys, std::function<DisposableEffectResult(DisposableEffectScope&)> effect,
                      const Site& site = Site::current()) {
    detail::disposableEffect(site, AnyKey::of(keys), std::move(effect));
}

// Launches `task` in the composition's scope on the main dispatcher when it enters or `keys` changed (the
// previous run is cancelled first); cancelled when it leaves. `task` is a coroutine taking its inputs by value; it
// is only started when needed, otherwise dropped unstarted.
template <typename K>
void LaunchedEffect(const K& keys, platform::concurrent::Task<void> task, const Site& site = Site::current()) {
    detail::launchedEffect(site, AnyKey::of(keys), std::move(task));
}

}  // namespace orv::ui::runtime
