#pragma once

#include "ui/runtime/Composer.hpp"

namespace orv::ui::runtime {

// False in the composition that first reaches this call, true from a composition after the frame it drew (the
// change is posted to the main dispatcher when that composition is applied, so it comes with the next pending
// tasks, never within the same frame). Work the user does not see yet (rows below the first screen, texts further
// down) can wait for it, so that the first frame comes sooner. Composable.
bool afterTheFirstFrame(const Site& site = Site::current());

}  // namespace orv::ui::runtime
