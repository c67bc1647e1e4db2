#pragma once

#include "ui/lifecycle/Lifecycle.hpp"
#include "ui/runtime/CompositionLocal.hpp"

namespace orv::ui::lifecycle {

// The lifecycle of the host showing the composition (its window); the host provides it.
inline const runtime::CompositionLocal<Lifecycle*> LocalLifecycleOwner =
    runtime::compositionLocalWithError<Lifecycle*>("No lifecycle owner is provided to this composition");

}  // namespace orv::ui::lifecycle
