#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "design/component/PixelIcon.hpp"
#include "design/theme/OrvelFrameStyle.hpp"
#include "design/theme/OrvelTextFace.hpp"
#include "ui/foundation/TextStyle.hpp"
#include "ui/input/KeyEvent.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"
#include "ui/textfield/TextFieldState.hpp"

namespace orv::design::component {

// The field's own frame: a 2 dp border with one pixel step cut from each corner, whatever frame the user chose.
const theme::OrvelFrameStyle& FieldFrameStyle();

// The style the field draws its text in: `body`, in the face's pixel font and size while that font draws every
// character of `text` (an empty text included), else `body` as it is. A field never mixes fonts.
ui::foundation::TextStyle fieldTextStyle(ui::foundation::TextStyle body, const theme::OrvelTextFace& face,
                                         std::string_view text);

struct OrvelTextFieldOptions {
    // Drawn 16 dp square in `textDim` before the text.
    const PixelIcon* leadingIcon = nullptr;
    // The keyboard's Search key (Enter), with or without text.
    std::function<void()> onSearch{};
};

// The desktop's keys for a search field, away from any text field: Ctrl+F, and "/" on its own.
bool isSearchShortcut(const ui::input::KeyEvent& event);

// The one-line editable field over the caller's `state`: framed (the border in `accent` while it has the focus),
// `placeholder` in `textDim` while the text is empty, a clear button while it is not (it empties the text and
// focuses the field). A text longer than the field scrolls sideways with the cursor. `modifier` goes on the
// editable element. Composable.
void OrvelTextField(const ui::textfield::TextFieldState& state, const std::string& placeholder,
                    const ui::layout::Modifier& modifier = {}, const OrvelTextFieldOptions& options = {},
                    const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::design::component
