#pragma once

#include "ui/runtime/CompositionLocal.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::ui::foundation {

// Whether the desktop shows its dark appearance: a state the host owns and writes (reading the desktop's setting is
// the host's work). Without a host the appearance is light.
inline const runtime::CompositionLocal<runtime::State<bool>> LocalSystemDarkTheme =
    runtime::staticCompositionLocalOf<runtime::State<bool>>([] { return runtime::State<bool>(false); });

// Reads it; a change recomposes what read it and nothing else.
inline bool isSystemInDarkTheme() {
    return LocalSystemDarkTheme.current().value();
}

}  // namespace orv::ui::foundation
