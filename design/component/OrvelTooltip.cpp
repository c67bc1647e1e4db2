#include "design/component/OrvelTooltip.hpp"

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "platform/concurrent/Delay.hpp"
#include "platform/concurrent/Task.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/overlay/Popup.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::design::component {

namespace {

using namespace ui::unit::literals;
using ui::input::PointerEventType;

constexpr ui::unit::Dp GAP = 4_dp;

platform::concurrent::Task<void> followHover(TooltipHovering hovering, ui::input::PointerInputScope scope) {
    for (;;) {
        const ui::input::PointerEvent event = co_await scope.awaitPointerEvent(ui::input::PointerEventPass::FINAL);
        if (event.changes.empty() || event.changes.front().type != ui::input::PointerType::MOUSE)
            continue;
        const bool over = event.type == PointerEventType::MOVE && !event.changes.front().pressed;
        if (event.type == PointerEventType::MOVE && !over)
            continue;  // a drag over it changes nothing
        if (hovering.value() != over)
            hovering.setValue(over);
    }
}

platform::concurrent::Task<void> showLater(ui::runtime::MutableState<bool> shown, bool hovering) {
    if (!hovering) {
        if (shown.value())
            shown.setValue(false);
        co_return;
    }
    co_await platform::concurrent::delay(TooltipDelayMs);
    shown.setValue(true);
}

}  // namespace

TooltipHovering rememberTooltipHovering() {
    return ui::runtime::remember([] { return TooltipHovering(false); });
}

ui::layout::Modifier tooltipHover(TooltipHovering hovering) {
    return ui::input::pointerInput(
        0, [hovering](ui::input::PointerInputScope scope) { return followHover(hovering, std::move(scope)); });
}

void OrvelTooltip(const std::string& text, TooltipHovering hovering, const ui::runtime::Site& site) {
    ui::runtime::detail::GroupScope group(site);
    ui::runtime::MutableState<bool> shown =
        ui::runtime::remember([] { return ui::runtime::MutableState<bool>(false); });
    const bool over = hovering.value();
    ui::runtime::LaunchedEffect(over, showLater(shown, over));
    if (!over || !shown.value() || text.empty())
        return;
    const ui::unit::Density& density = ui::layout::LocalDensity.current();
    const int below = density.roundToPx(MinTouchSize) + density.roundToPx(GAP);
    const theme::OrvelColors colors = theme::OrvelTheme::colors();
    ui::overlay::Popup(
        ui::layout::Alignment::TOP_CENTER, {0, below}, [] {},
        {.focusable = false, .dismissOnBackPress = false, .dismissOnClickOutside = false},
        [&] {
            ui::layout::Box(
                ui::layout::Modifier().testTag("orvel-tooltip").background(colors.text).padding(6_dp, 3_dp), {}, [&] {
                    OrvelText(
                        text, {},
                        {.style = theme::OrvelTheme::typography().caption, .color = colors.surface, .maxLines = 1});
                });
        });
}

}  // namespace orv::design::component
