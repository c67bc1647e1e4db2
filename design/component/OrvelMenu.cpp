#include "design/component/OrvelMenu.hpp"

#include <cmath>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/component/OrvelWindow.hpp"
#include "design/component/PixelIcon.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/FocusTraversal.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/overlay/Popup.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SaveableStateRegistry.hpp"

namespace orv::design::component {

using ui::graphics::Color;
using ui::layout::Alignment;
using ui::layout::Modifier;
using ui::unit::Dp;

namespace {

constexpr Dp ICON_SIZE{20.f};
constexpr Dp WINDOW_PADDING{4.f};
constexpr Dp ROW_PADDING{12.f};
constexpr Dp CHECK_GAP{8.f};

// One row of the open menu: at least MinTouchSize high, inverted while pressed (when it can be chosen); `requester`
// gives it the focus.
void MenuRow(const OrvelMenuItem& item, std::function<void()> onClick, const ui::input::FocusRequester& requester,
             const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const theme::OrvelColors colors = theme::OrvelTheme::colors();
        const auto& interactions = ui::runtime::remember([] { return ui::input::MutableInteractionSource(); });
        const bool pressed = interactions.isPressed();
        const Color content = !item.enabled ? colors.textDim : pressed ? colors.surface : colors.text;
        Modifier row =
            Modifier()
                .fillMaxWidth()
                .sizeIn(Dp{NAN}, MinTouchSize, Dp{NAN}, Dp{NAN})
                .background(pressed ? colors.text : Color::TRANSPARENT)
                .then(ui::input::focusRequester(requester))
                .then(item.selected ? ui::input::selectable(*item.selected, std::move(onClick),
                                                            {.enabled = item.enabled,
                                                             .role = ui::layout::Role::RADIO_BUTTON,
                                                             .interactionSource = interactions})
                                    : ui::input::clickable(std::move(onClick), {.enabled = item.enabled,
                                                                                .role = ui::layout::Role::BUTTON,
                                                                                .interactionSource = interactions}))
                .padding(ROW_PADDING, Dp{0});
        ui::layout::Row(row, {.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY}, [&] {
            OrvelText(item.label, Modifier().weight(1.f),
                      {.style = theme::OrvelTheme::typography().label, .color = content, .maxLines = 1});
            if (item.selected) {
                // The mark's place is kept on every choice, so that the rows' texts line up.
                ui::layout::Spacer(Modifier().width(CHECK_GAP));
                if (*item.selected)
                    PixelIconImage(PixelIcons::Check(), std::nullopt, {.tint = content, .size = ICON_SIZE});
                else
                    ui::layout::Spacer(Modifier().size(ICON_SIZE));
            }
        });
    });
}

// Home and End focus the first and the last row that can take the focus (Up and Down are the rows' focus group's).
ui::layout::Modifier endKeys(const std::vector<ui::input::FocusRequester>& rows) {
    return ui::input::onKeyEvent([rows](const ui::input::KeyEvent& event) {
        const auto& m = event.modifiers;
        if ((event.key != ui::input::Key::HOME && event.key != ui::input::Key::END) || m.ctrl || m.alt || m.meta ||
            m.shift)
            return false;
        if (!event.isDown())
            return true;
        // The first (or last) row that takes the focus: a disabled one does not.
        const bool home = event.key == ui::input::Key::HOME;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[home ? i : rows.size() - 1 - i].requestFocus())
                break;
        }
        return true;
    });
}

}  // namespace

void OrvelMenu(const std::string& contentDescription, const std::vector<OrvelMenuItem>& items, const Modifier& modifier,
               bool initiallyOpen, Dp buttonSize, const PixelIcon& icon, bool iconSelected,
               const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        ui::runtime::MutableState<bool> open =
            ui::runtime::rememberSaveable([&] { return ui::runtime::MutableState<bool>(initiallyOpen); });
        const int below = ui::layout::LocalDensity.current().roundToPx(MinTouchSize);
        ui::layout::Box(modifier, {.contentAlignment = Alignment::TOP_START}, [&] {
            OrvelIconButton(icon, contentDescription, [open] { open.setValue(true); }, Modifier().width(buttonSize),
                            {.selected = iconSelected, .iconSize = ICON_SIZE});
            if (!open.value())
                return;
            ui::overlay::Popup(
                Alignment::TOP_END, {0, below}, [open] { open.setValue(false); }, {.focusable = true},
                [&] {
                    const auto& rows = ui::runtime::remember(ui::runtime::Keys(items.size()), [&] {
                        return std::vector<ui::input::FocusRequester>(items.size());
                    });
                    const Modifier window = Modifier()
                                                .width(ui::layout::IntrinsicSize::MAX)
                                                .sizeIn(MenuMinWidth, Dp{NAN}, Dp{NAN}, Dp{NAN})
                                                .testTag("orvel-menu")
                                                .then(ui::input::focusGroup(ui::input::FocusGroupAxis::VERTICAL))
                                                .then(endKeys(rows));
                    const Dp p = WINDOW_PADDING;
                    OrvelWindow(window, {.padding = ui::layout::PaddingValues{p, p, p, p}}, [&] {
                        for (const OrvelMenuItem& item : items) {
                            const std::ptrdiff_t at = &item - items.data();
                            ui::runtime::key(at, [&] {
                                MenuRow(
                                    item,
                                    [open, action = item.action] {
                                        open.setValue(false);
                                        if (action)
                                            action();
                                    },
                                    rows[static_cast<size_t>(at)], ui::runtime::Site::current());
                            });
                        }
                    });
                });
        });
    });
}

}  // namespace orv::design::component
