#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ui/input/Focus.hpp"
#include "ui/input/Interaction.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::ui::input {

struct ClickableOptions {
    bool enabled = true;
    std::optional<layout::Role> role{};
    std::optional<std::string> onClickLabel{};
    // Receives the presses, releases and cancellations; none when not given.
    std::optional<MutableInteractionSource> interactionSource{};
};

// A tap (press and release inside) calls `onClick`; a release outside, a consumed gesture or disabling during
// the press cancels it. The element merges its descendants' semantics and offers the click action. It is
// focusable while enabled (the keyboard reaches it; a press does not focus it, but takes the focus from another
// clickable, not from a text field), Enter clicks it while it has the focus (Space is left to the window: a
// player's), and then LocalFocusMark is drawn over it. Nothing else is drawn: the look of a press comes from the
// interaction source. Call it while composing (it remembers its focus target at the call site) and chain it:
// modifier.then(clickable(...)).
layout::Modifier clickable(std::function<void()> onClick, ClickableOptions options = {},
                           const runtime::Site& site = runtime::Site::current());

// The mark clickable() draws: LocalFocusMark over the content while `target` has the focus, for an element that is
// focusable in its own way (a seek bar). Call it while composing.
layout::Modifier focusMark(std::shared_ptr<FocusTarget> target);

// As clickable, for one of a set of options: the semantics say whether it is the selected one.
layout::Modifier selectable(bool selected, std::function<void()> onClick, ClickableOptions options = {},
                            const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::input
