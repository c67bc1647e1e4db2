#pragma once

#include <functional>
#include <optional>
#include <string>

#include "ui/input/Interaction.hpp"
#include "ui/layout/Modifier.hpp"

namespace orv::ui::input {

struct ClickableOptions {
    bool enabled = true;
    std::optional<layout::Role> role{};
    std::optional<std::string> onClickLabel{};
    // Receives the presses, releases and cancellations; none when not given.
    std::optional<MutableInteractionSource> interactionSource{};
};

// A tap (press and release inside) calls `onClick`; a release outside, a consumed gesture or disabling during
// the press cancels it. The element merges its descendants' semantics and offers the click action. Nothing is
// drawn: the look of a press comes from the interaction source. Chain it: modifier.then(clickable(...)).
layout::Modifier clickable(std::function<void()> onClick, ClickableOptions options = {});

// As clickable, for one of a set of options: the semantics say whether it is the selected one.
layout::Modifier selectable(bool selected, std::function<void()> onClick, ClickableOptions options = {});

}  // namespace orv::ui::input
