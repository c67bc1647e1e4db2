#pragma once

#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/runtime/Composition.hpp"

namespace orv::ui::runtime::testing {

// One frame's worth of work: pending tasks, then recomposition until stable.
inline void settle(platform::concurrent::MainDispatcher& main, Composition& composition) {
    for (int i = 0; i < 10; ++i) {
        main.runUntilIdle();
        if (!composition.recomposeIfNeeded())
            break;
    }
    main.runUntilIdle();
}

}  // namespace orv::ui::runtime::testing
