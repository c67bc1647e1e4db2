#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/concurrent/StateFlow.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"

namespace orv::ui::textfield {

// A selection in UTF-16 units: `start` is where it was anchored, `end` where it extends to (the caret); either may
// be the larger. Collapsed (start == end) it is the caret alone.
struct TextRange {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t min() const { return start < end ? start : end; }
    std::size_t max() const { return start < end ? end : start; }
    bool collapsed() const { return start == end; }
    bool operator==(const TextRange&) const = default;
};

// The text and selection being changed inside one TextFieldState::edit. Ranges are UTF-16 units; every range and
// the selection are widened or moved to character (grapheme) boundaries, so no edit splits a character.
class TextFieldBuffer {
  public:
    TextFieldBuffer(std::u16string units, TextRange selection);

    std::string text() const;
    const std::u16string& units() const { return units_; }
    std::size_t length() const { return units_.size(); }
    TextRange selection() const { return selection_; }

    // Replaces [start, end) (either order; clamped to the text) by `text` (UTF-8). The selection keeps its place
    // in the text around the change; a selection end inside the replaced range goes to the end of the new text.
    void replace(std::size_t start, std::size_t end, std::string_view text);
    void insert(std::size_t at, std::string_view text) { replace(at, at, text); }
    void deleteText(std::size_t start, std::size_t end) { replace(start, end, {}); }
    void select(TextRange range);
    void placeCursorAt(std::size_t offset) { select({offset, offset}); }
    void placeCursorAtEnd() { placeCursorAt(units_.size()); }
    void selectAll() { select({0, units_.size()}); }

  private:
    std::size_t snap(std::size_t offset) const;

    std::u16string units_;
    TextRange selection_;
};

// The text (UTF-8) and selection of an editable field, both observable; the caller creates and keeps it, the
// field edits it. A handle: copies share one state. Thread affinity: main thread only (textFlow() collectors
// anywhere).
class TextFieldState {
  public:
    // The selection defaults to the caret at the end of the text.
    explicit TextFieldState(std::string initialText = {}, std::optional<TextRange> initialSelection = {});

    // Observable reads (they subscribe the phase reading them).
    const std::string& text() const { return value_.value().text; }
    const std::u16string& units() const { return value_.value().units; }
    TextRange selection() const { return value_.value().selection; }
    // The text as a flow, for collectors outside composition (a search that runs as the user types).
    platform::concurrent::StateFlow<std::string> textFlow() const { return flow_.asStateFlow(); }

    // Runs `change` over a buffer holding the current text and selection and writes the result as one change
    // (nothing when it is equal).
    void edit(const std::function<void(TextFieldBuffer&)>& change) const;
    // Replaces the whole text and puts the caret at its end.
    void setTextAndPlaceCursorAtEnd(std::string_view text) const;
    bool operator==(const TextFieldState& other) const { return value_ == other.value_; }

  private:
    struct Value {
        std::string text;
        std::u16string units;
        TextRange selection;
        bool operator==(const Value&) const = default;
    };
    runtime::MutableState<Value> value_;
    platform::concurrent::MutableStateFlow<std::string> flow_;
};

// A state remembered at the call site, made with `initialText` the first time.
TextFieldState& rememberTextFieldState(std::string initialText = {},
                                       const runtime::Site& site = runtime::Site::current());

}  // namespace orv::ui::textfield
