#pragma once

#include <functional>
#include <string>

#include "ui/runtime/Composer.hpp"

namespace orv::feature::library {

// The way back and a title on one line (cut with an ellipsis, as the lists cut theirs) taking the width left,
// with `actions` (when given) at the end; the button and the actions keep their size. Holds no state. Composable.
void TitleBar(const std::string& title, std::function<void()> onBack, std::function<void()> actions = {},
              const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::feature::library
