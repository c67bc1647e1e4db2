#pragma once

#include <functional>
#include <optional>

#include "ui/foundation/TextStyle.hpp"
#include "ui/graphics/Color.hpp"
#include "ui/input/Interaction.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/scroll/ScrollState.hpp"
#include "ui/textfield/TextFieldState.hpp"

namespace orv::ui::textfield {

// What the keyboard's action key (Enter) stands for.
enum class ImeAction { DEFAULT, NONE, GO, SEARCH, SEND, PREVIOUS, NEXT, DONE };

struct KeyboardOptions {
    ImeAction imeAction = ImeAction::DEFAULT;
    bool operator==(const KeyboardOptions&) const = default;
};

// Runs for the action key; `performDefaultAction` does what the field does without a handler (Search and Done
// clear the focus; the other actions do nothing).
using KeyboardActionHandler = std::function<void(const std::function<void()>& performDefaultAction)>;

// Only single-line fields exist: one line, scrolled sideways when the text is wider than the field.
enum class TextFieldLineLimits { SINGLE_LINE };

// Draws around the editable text: it must call `innerTextField` (which composes the text, its selection and the
// caret) exactly once.
using TextFieldDecorator = std::function<void(const std::function<void()>& innerTextField)>;

struct BasicTextFieldOptions {
    bool enabled = true;
    bool readOnly = false;
    foundation::TextStyle textStyle{};
    KeyboardOptions keyboardOptions{};
    KeyboardActionHandler onKeyboardAction{};
    TextFieldLineLimits lineLimits = TextFieldLineLimits::SINGLE_LINE;
    // Receives FOCUS and UNFOCUS (and the presses); the field's own when not given.
    std::optional<input::MutableInteractionSource> interactionSource{};
    graphics::Color cursorColor = graphics::Color::BLACK;
    TextFieldDecorator decorator{};
    // The line's sideways scroll; the field's own (remembered and saveable) when not given.
    std::optional<scroll::ScrollState> scrollState{};
};

// An editable single-line text over `state`, in the text services' fonts (LocalTextServices). The modifier applies
// to the whole field (decoration included), which is what takes the focus: a click anywhere in it focuses it and,
// on the text, places the caret (a drag or Shift+click selects, a double click selects a word). Focused, it takes
// the keyboard (desktop editing keys, Ctrl+A/C/X/V with LocalClipboard, Enter for the keyboard action) and the
// platform's text input: typed and committed text goes in over the selection, an input method's composition shows
// underlined at the caret without entering the text. Incoming text is cleaned first (see cleanInputText). The line
// scrolls sideways (its scroll state) by the least distance that keeps the caret in view. The caret is 2 dp wide and a
// line high and blinks 500 ms on, 500 ms off, solid after each change; the selection is drawn in the cursor colour at
// 40 % alpha. Disabled, it neither focuses nor edits; read-only, it selects and copies without a caret.
void BasicTextField(const TextFieldState& state, const layout::Modifier& modifier = {},
                    const BasicTextFieldOptions& options = {}, const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::textfield
