#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::design::component {

struct OrvelSnackbarOptions {
    // A second line under the message, in the caption style (an empty one still takes its line).
    std::optional<std::string> detail{};
    // An error: the warning icon and the detail in the accent colour, announced at once.
    bool isError = false;
};

// The framed notice bar, as wide as its parent: a status icon, the message (and detail) wrapping in the width left,
// and a dismiss button described by `dismissLabel` that calls `onDismiss` on every tap. It never hides itself: it
// shows while the caller composes it. Assistive tools announce it as a live region, politely unless it is an
// error. `modifier` goes on the window. Composable.
void OrvelSnackbar(const std::string& message, const std::string& dismissLabel, std::function<void()> onDismiss,
                   const ui::layout::Modifier& modifier = {}, const OrvelSnackbarOptions& options = {},
                   const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
