/*
 * Holds an editable text as UTF-8 and UTF-16 side by side with its selection. An edit copies the
 * current value into a buffer, lets the callback change it, stores text and selection together,
 * and then hands the text to the flow. The buffer clamps and snaps the offsets it is given, so
 * callers may pass ones past the end or inside a character.
 */
#include "ui/textfield/TextFieldState.hpp"

#include <algorithm>

#include "platform/text/Utf16.hpp"
#include "ui/text/TextBoundaries.hpp"

namespace orv::ui::textfield {

TextFieldBuffer::TextFieldBuffer(std::u16string units, TextRange selection) : units_(std::move(units)) {
    select(selection);
}

std::string TextFieldBuffer::text() const {
    return platform::text::fromUtf16(units_);
}

std::size_t TextFieldBuffer::snap(std::size_t offset) const {
    return text::graphemeBoundaryAtOrBefore(units_, std::min(offset, units_.size()));
}

void TextFieldBuffer::select(TextRange range) {
    selection_ = {snap(range.start), snap(range.end)};
}

void TextFieldBuffer::replace(std::size_t start, std::size_t end, std::string_view text) {
    std::size_t from = snap(std::min(start, end));
    std::size_t to = std::min(std::max(start, end), units_.size());
    // The start was rounded down, so the end is rounded up: with a surrogate pair at 1 to 3,
    // deleting 1 to 2 removes both halves.
    if (to != snap(to))
        to = text::nextGraphemeBoundary(units_, to);
    const std::u16string inserted = platform::text::toUtf16(text);
    units_.replace(from, to - from, inserted);
    // Replacing 1 to 4 of "abcdef" by "xy" leaves offset 1 alone, sends 2 to 3 (the end of the new
    // text) and shifts 5 to 4.
    auto moved = [&](std::size_t at) {
        if (at <= from)
            return at;
        if (at >= to)
            return at - (to - from) + inserted.size();
        return from + inserted.size();
    };
    // The replaced text may join with its neighbours into other characters: snap again.
    select({moved(selection_.start), moved(selection_.end)});
}

TextFieldState::TextFieldState(std::string initialText, std::optional<TextRange> initialSelection)
    : flow_(std::string{}) {
    std::u16string units = platform::text::toUtf16(initialText);
    // Reads the length before the units are moved into the buffer.
    TextRange selection = initialSelection.value_or(TextRange{units.size(), units.size()});
    TextFieldBuffer buffer(std::move(units), selection);
    value_ = runtime::MutableState<Value>(Value{buffer.text(), buffer.units(), buffer.selection()});
    flow_.setValue(value_.peek().text);
}

void TextFieldState::edit(const std::function<void(TextFieldBuffer&)>& change) const {
    const Value& now = value_.peek();
    TextFieldBuffer buffer(now.units, now.selection);
    change(buffer);
    // When just the selection changed, the UTF-8 text is reused and not converted again.
    Value next{now.units == buffer.units() ? now.text : buffer.text(), buffer.units(), buffer.selection()};
    value_.setValue(std::move(next));
    flow_.setValue(value_.peek().text);
}

void TextFieldState::setTextAndPlaceCursorAtEnd(std::string_view text) const {
    edit([&](TextFieldBuffer& buffer) {
        buffer.replace(0, buffer.length(), text);
        buffer.placeCursorAtEnd();
    });
}

TextFieldState& rememberTextFieldState(std::string initialText, const runtime::Site& site) {
    return runtime::remember([&] { return TextFieldState(std::move(initialText)); }, site);
}

}  // namespace orv::ui::textfield
