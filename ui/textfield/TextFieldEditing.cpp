// Editing keys as edits of a TextFieldState. Each key is one edit (one state write). Movement works on the caret end
// of the selection; without Shift a selection first collapses to the side the arrow points to.
#include "ui/textfield/TextFieldEditing.hpp"

#include "platform/text/Utf16.hpp"
#include "ui/text/TextBoundaries.hpp"
#include "ui/textfield/InputText.hpp"

namespace orv::ui::textfield {

namespace {

using input::Key;

// Gives the offset the key leads to and changes nothing itself, so the arrows and the deleting
// keys share one idea of how far a character or a word reaches.
std::size_t moved(const std::u16string& units, std::size_t from, Key key, bool byWord) {
    switch (key) {
        case Key::LEFT:
            return byWord ? text::previousWordStart(units, from) : text::previousGraphemeBoundary(units, from);
        case Key::RIGHT:
            return byWord ? text::nextWordEnd(units, from) : text::nextGraphemeBoundary(units, from);
        case Key::HOME:
            return 0;
        // END lands here; callers pass LEFT, RIGHT, HOME or END and no other key.
        default:
            return units.size();
    }
}

void copySelection(const TextFieldState& state, const EditingContext& context) {
    TextRange s = state.selection();
    // With nothing selected this returns before setText, so the clipboard keeps what it held.
    if (!context.clipboard || s.collapsed())
        return;
    const std::u16string& units = state.units();
    context.clipboard->setText(
        platform::text::fromUtf16(std::u16string_view(units).substr(s.min(), s.max() - s.min())));
}

void deleteSelectionOr(const TextFieldState& state, Key key, bool byWord) {
    state.edit([&](TextFieldBuffer& b) {
        TextRange s = b.selection();
        if (!s.collapsed()) {
            b.deleteText(s.min(), s.max());
            return;
        }
        // The range runs from the caret to where the matching arrow would go. Ctrl+Backspace at
        // the end of "mega man" gives 5 and deletes 5 to 8; for Delete the bounds come in reverse
        // order, which deleteText accepts.
        std::size_t other = moved(b.units(), s.end, key == Key::BACKSPACE ? Key::LEFT : Key::RIGHT, byWord);
        b.deleteText(other, s.end);
    });
}

void paste(const TextFieldState& state, const EditingContext& context) {
    if (!context.clipboard)
        return;
    auto pasted = context.clipboard->text();
    // Without clipboard text the selection stays as it is instead of being replaced by nothing.
    if (!pasted)
        return;
    insertOverSelection(state, cleanInputText(*pasted, context.singleLine));
}

}  // namespace

void insertOverSelection(const TextFieldState& state, std::string_view text) {
    state.edit([&](TextFieldBuffer& b) {
        TextRange s = b.selection();
        std::size_t start = s.min();
        b.replace(start, s.max(), text);
        // The offset is in UTF-16 units though the text is UTF-8: "日本" is 6 bytes but moves the
        // caret by 2. Without this call replace() would leave the new text selected, or a
        // collapsed caret in front of it.
        b.placeCursorAt(start + platform::text::utf16Length(text));
    });
}

bool applyEditingKey(const TextFieldState& state, const input::KeyEvent& event, const EditingContext& context) {
    if (!event.isDown())
        return false;
    const auto& m = event.modifiers;
    const bool edits = !context.readOnly;
    switch (event.key) {
        case Key::LEFT:
        case Key::RIGHT:
        case Key::HOME:
        case Key::END:
            state.edit([&](TextFieldBuffer& b) {
                TextRange s = b.selection();
                if (m.shift) {
                    // The anchor stays and the caret end alone moves, so the range may shrink,
                    // collapse or turn around.
                    b.select({s.start, moved(b.units(), s.end, event.key, m.ctrl)});
                } else if (!s.collapsed() && (event.key == Key::LEFT || event.key == Key::RIGHT)) {
                    // With 2 to 5 selected, Left ends at 2 and Right at 5, with Ctrl as well; Home
                    // and End skip this branch and go straight to the edge of the text.
                    b.placeCursorAt(event.key == Key::LEFT ? s.min() : s.max());
                } else {
                    b.placeCursorAt(moved(b.units(), s.end, event.key, m.ctrl));
                }
            });
            return true;
        case Key::BACKSPACE:
            if (edits)
                deleteSelectionOr(state, Key::BACKSPACE, m.ctrl);
            return true;
        case Key::DELETE:
            if (m.shift && !m.ctrl) {
                copySelection(state, context);
                // This is cut: without the check for a collapsed selection, deleteSelectionOr
                // would take the character after the caret. A read-only field stops after the
                // copy.
                if (edits && !state.selection().collapsed())
                    deleteSelectionOr(state, Key::DELETE, false);
                return true;
            }
            if (edits)
                deleteSelectionOr(state, Key::DELETE, m.ctrl);
            return true;
        case Key::INSERT:
            if (m.ctrl) {
                copySelection(state, context);
                return true;
            }
            if (m.shift) {
                if (edits)
                    paste(state, context);
                return true;
            }
            // Plain Insert is left unconsumed for other handlers.
            return false;
        default:
            break;
    }
    // Ctrl+Alt is not treated as a shortcut; on Windows AltGr arrives as that pair and may be
    // typing a character.
    if (!m.ctrl || m.alt)
        return false;
    switch (event.key) {
        case Key::A:
            state.edit([](TextFieldBuffer& b) { b.selectAll(); });
            return true;
        case Key::C:
            copySelection(state, context);
            return true;
        case Key::X:
            copySelection(state, context);
            // The same guard as for Shift+Delete: with no selection Ctrl+X must not delete the
            // next character.
            if (edits && !state.selection().collapsed())
                deleteSelectionOr(state, Key::DELETE, false);
            return true;
        case Key::V:
            if (edits)
                paste(state, context);
            return true;
        default:
            return false;
    }
}

}  // namespace orv::ui::textfield
