#pragma once

#include <functional>

#include "ui/lifecycle/LifecycleOwner.hpp"
#include "ui/runtime/Effects.hpp"

namespace orv::ui::lifecycle {

// What onResume returns: run when the lifecycle leaves RESUMED, or when the effect leaves the composition or its
// keys change while resumed.
using PauseBlock = std::function<void()>;

namespace detail {
void lifecycleResumeEffect(const runtime::Site& site, runtime::AnyKey keys, std::function<PauseBlock()> onResume);
}

// Runs `onResume` each time the host's lifecycle (LocalLifecycleOwner) reaches RESUMED, and at once when the
// effect enters the composition (or its keys change) while the lifecycle is RESUMED already; the block it returns
// runs on the next pause. Several keys: pass a std::tuple.
template <typename K>
void LifecycleResumeEffect(const K& keys, std::function<PauseBlock()> onResume,
                           const runtime::Site& site = runtime::Site::current()) {
    detail::lifecycleResumeEffect(site, runtime::AnyKey::of(keys), std::move(onResume));
}

}  // namespace orv::ui::lifecycle
