#include "design/component/OrvelTextField.hpp"

#include <cmath>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelText.hpp"
#include "design/resources/Res.hpp"
#include "design/theme/OrvelFrame.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/input/Focus.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/textfield/BasicTextField.hpp"

namespace orv::design::component {

using ui::layout::Alignment;
using ui::layout::Box;
using ui::layout::Modifier;
using ui::unit::Dp;
using namespace ui::unit::literals;

namespace {
constexpr Dp START_PADDING{10.f};
constexpr Dp ICON_SIZE{16.f};
constexpr Dp ICON_GAP{8.f};
// The placeholder starts past the caret (2 dp at the text's start) and a 2 dp gap, so the caret never covers it.
constexpr Dp PLACEHOLDER_INSET{4.f};
}  // namespace

const theme::OrvelFrameStyle& FieldFrameStyle() {
    static const theme::OrvelFrameStyle style("Field", 2_dp, 1, 8_dp, false, std::nullopt, false);
    return style;
}

ui::foundation::TextStyle fieldTextStyle(ui::foundation::TextStyle body, const theme::OrvelTextFace& face,
                                         std::string_view text) {
    if (face.family && face.style->drawsAll(text)) {
        body.fontFamily = *face.family;
        body.fontSize = ui::unit::Sp{body.fontSize.value * face.style->sizeScale()};
    }
    return body;
}

bool isSearchShortcut(const ui::input::KeyEvent& event) {
    const auto& m = event.modifiers;
    if (m.alt || m.meta || m.shift)
        return false;
    return (event.key == ui::input::Key::F && m.ctrl) || (event.key == ui::input::Key::SLASH && !m.ctrl);
}

void OrvelTextField(const ui::textfield::TextFieldState& state, const std::string& placeholder,
                    const Modifier& modifier, const OrvelTextFieldOptions& options, const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        const theme::OrvelColors colors = theme::OrvelTheme::colors();
        const theme::OrvelTextFace face = theme::OrvelTheme::textFace();
        const auto& interactions = ui::runtime::remember([] { return ui::input::MutableInteractionSource(); });
        const bool focused = ui::input::collectIsFocusedAsState(interactions).value();
        const auto& requester = ui::runtime::remember([] { return ui::input::FocusRequester(); });
        const std::string& text = state.text();
        const bool empty = text.empty();

        ui::foundation::TextStyle body = theme::OrvelTheme::typography().body;
        body.color = colors.text;
        auto onSearch = options.onSearch;
        auto clear = [state, requester] {
            state.edit([](ui::textfield::TextFieldBuffer& buffer) {
                buffer.replace(0, buffer.length(), "");
                buffer.placeCursorAt(0);
            });
            // Focused, the field takes the keyboard and starts the window's text input.
            requester.requestFocus();
        };
        const std::string clearLabel = ui::foundation::stringResource(resources::Res::string::action_clear());

        auto decorator = [&](const std::function<void()>& innerTextField) {
            const Modifier frame =
                theme::orvelFrame(Modifier().sizeIn(Dp{NAN}, MinTouchSize, Dp{NAN}, Dp{NAN}), FieldFrameStyle(),
                                  colors.surface, focused ? colors.accent : colors.border,
                                  FieldFrameStyle().borderWidth)
                    .padding(START_PADDING, 0_dp, 0_dp, 0_dp);
            Box(frame, {.contentAlignment = Alignment::CENTER_START}, [&] {
                ui::layout::Row(
                    Modifier(), {.verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY}, [&] {
                        if (options.leadingIcon) {
                            PixelIconImage(*options.leadingIcon, std::nullopt,
                                           {.tint = colors.textDim, .size = ICON_SIZE});
                            ui::layout::Spacer(Modifier().width(ICON_GAP));
                        }
                        Box(Modifier().weight(1.f), {.contentAlignment = Alignment::CENTER_START}, [&] {
                            if (empty) {
                                OrvelText(placeholder, Modifier().padding(PLACEHOLDER_INSET, 0_dp, 0_dp, 0_dp),
                                          {.style = body, .color = colors.textDim, .maxLines = 1});
                            }
                            innerTextField();
                        });
                        if (empty) {
                            ui::layout::Spacer(Modifier().width(START_PADDING));
                        } else {
                            // As tall as the frame's inside, so that the first letter typed does not grow the field.
                            const Dp inside{MinTouchSize.value - 2 * FieldFrameStyle().borderWidth.value};
                            OrvelIconButton(PixelIcons::Close(), clearLabel, clear, Modifier().height(inside),
                                            {.iconSize = ICON_SIZE});
                        }
                    });
            });
        };

        ui::textfield::BasicTextField(state, modifier.then(ui::input::focusRequester(requester)),
                                      {.textStyle = fieldTextStyle(body, face, text),
                                       .keyboardOptions = {.imeAction = ui::textfield::ImeAction::SEARCH},
                                       .onKeyboardAction =
                                           [onSearch](const std::function<void()>&) {
                                               if (onSearch)
                                                   onSearch();
                                           },
                                       .interactionSource = interactions,
                                       .cursorColor = colors.accent,
                                       .decorator = decorator});
    });
}

}  // namespace orv::design::component
