#pragma once

#include "ui/runtime/CompositionLocal.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::ui::runtime {

// Whether the window showing the composition is on screen (shown and not minimised). The host owns the state and
// writes it; work that only matters while the user can see it (flow collection) reads it. Without a provider the
// content counts as shown.
inline const CompositionLocal<State<bool>> LocalWindowVisible =
    staticCompositionLocalOf<State<bool>>([] { return State<bool>(true); });

}  // namespace orv::ui::runtime
