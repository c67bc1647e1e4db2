#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/layout/Layout.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/unit/Units.hpp"

namespace orv::design::component {

// The dialog window's width bounds (a window narrower than the smallest gives it all it has).
inline constexpr ui::unit::Dp DialogMinWidth{240.f};
inline constexpr ui::unit::Dp DialogMaxWidth{400.f};

struct OrvelDialogOptions {
    // Shown in the window's title plate; none: no plate.
    std::optional<std::string> title{};
    // The dismiss button's label; none: the confirm button stands alone.
    std::optional<std::string> dismissText{};
    // Whether back (Escape, the mouse's back button) and a click outside the window dismiss the dialog.
    bool dismissible = true;
    // Back dismisses it even where it is not `dismissible` (a click outside still does not).
    bool backDismisses = false;
    // What the dismiss button does instead of `onDismiss` (a step back); none: `onDismiss`.
    std::function<void()> onDismissButton{};
};

// The modal dialog: a framed window above everything, its body `content` stacked from the top, then a button row
// pushed to the right: the dismiss button (calling `onDismiss`) 8 dp left of the confirm button. Neither callback
// closes it: the dialog shows while the caller composes it. Nothing below takes input meanwhile. `modifier` goes
// on the window, before its width bounds. Composable.
void OrvelDialog(std::function<void()> onDismiss, const std::string& confirmText, std::function<void()> onConfirm,
                 const ui::layout::Modifier& modifier, const OrvelDialogOptions& options,
                 const ui::layout::Content& content, const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
