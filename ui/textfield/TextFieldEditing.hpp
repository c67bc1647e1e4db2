#pragma once

#include <string_view>

#include "ui/input/Clipboard.hpp"
#include "ui/input/KeyEvent.hpp"
#include "ui/textfield/TextFieldState.hpp"

namespace orv::ui::textfield {

struct EditingContext {
    bool readOnly = false;
    bool singleLine = true;
    // None: copy, cut and paste do nothing.
    input::Clipboard* clipboard = nullptr;
};

// Applies a desktop editing key to the state: arrows by character (Ctrl: by word), Home and End, Shift extending
// the selection; Backspace and Delete taking the selection or a character (Ctrl: a word); Ctrl+A, C, X, V (and
// Ctrl+Insert, Shift+Insert, Shift+Delete). Returns whether the key is one of these (then it is consumed, even
// where it changes nothing); a read-only field moves and copies but does not change its text.
bool applyEditingKey(const TextFieldState& state, const input::KeyEvent& event, const EditingContext& context);

// Puts `text` (already cleaned) in place of the selection, the caret after it.
void insertOverSelection(const TextFieldState& state, std::string_view text);

}  // namespace orv::ui::textfield
