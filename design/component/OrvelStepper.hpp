#pragma once

#include <functional>
#include <string>

#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::design::component {

struct OrvelStepperOptions {
    // The minus button is enabled (the caller decides from its own bounds).
    bool canDecrease = true;
    // The plus button is enabled.
    bool canIncrease = true;
};

// A value the caller formatted, centred in a slot of at least 64 dp between a framed minus and a framed plus
// button (16 dp icons, the given descriptions). It never changes the value itself. Composable.
void OrvelStepper(const std::string& value, std::function<void()> onDecrease, std::function<void()> onIncrease,
                  const std::string& decreaseDescription, const std::string& increaseDescription,
                  const ui::layout::Modifier& modifier = {}, const OrvelStepperOptions& options = {},
                  const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
