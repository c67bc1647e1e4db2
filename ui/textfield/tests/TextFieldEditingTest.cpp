// The text field state, its editing keys and input cleaning, without a scene.
#include <gtest/gtest.h>

#include <variant>
#include <vector>

#include "platform/text/Utf16.hpp"
#include "ui/test/FakeInputServices.hpp"
#include "ui/textfield/InputText.hpp"
#include "ui/textfield/TextFieldEditing.hpp"
#include "ui/textfield/TextFieldState.hpp"

namespace orv::ui::textfield {
namespace {

using input::Key;
using input::KeyboardModifiers;
using input::KeyEvent;

constexpr KeyboardModifiers SHIFT{.shift = true};
constexpr KeyboardModifiers CTRL{.ctrl = true};

KeyEvent down(Key key, KeyboardModifiers modifiers = {}) {
    return {key, input::KeyEventType::DOWN, modifiers, false};
}

// A step is a key press or text typed over the selection.
using Step = std::variant<KeyEvent, std::string>;

struct Case {
    const char* name;
    std::string text;
    TextRange selection;
    std::vector<Step> steps;
    std::string expectedText;
    TextRange expectedSelection;
};

TEST(TextFieldEditingTest, KeysEditByCharacterAndWordAndNeverSplitACharacter) {
    const std::string flag = "\U0001F1EF\U0001F1F5";  // four UTF-16 units
    const Case cases[] = {
        {"backspace takes e and its combining accent", "e\u0301", {2, 2}, {down(Key::BACKSPACE)}, "", {0, 0}},
        {"backspace takes a whole flag", "a" + flag, {5, 5}, {down(Key::BACKSPACE)}, "a", {1, 1}},
        {"left passes a flag whole", "a" + flag + "b", {5, 5}, {down(Key::LEFT)}, "a" + flag + "b", {1, 1}},
        {"right passes a flag whole", flag + "b", {0, 0}, {down(Key::RIGHT)}, flag + "b", {4, 4}},
        {"delete takes a flag", flag + "x", {0, 0}, {down(Key::DELETE)}, "x", {0, 0}},
        {"ctrl+backspace takes a word", "mega man", {8, 8}, {down(Key::BACKSPACE, CTRL)}, "mega ", {5, 5}},
        {"ctrl+delete takes up to the next word's end", "mega man", {0, 0}, {down(Key::DELETE, CTRL)}, " man", {0, 0}},
        {"ctrl+arrows move by word",
         "mega man",
         {0, 0},
         {down(Key::RIGHT, CTRL), down(Key::RIGHT, CTRL), down(Key::LEFT, CTRL)},
         "mega man",
         {5, 5}},
        {"shift+home selects to 0", "mega man", {3, 3}, {down(Key::HOME, SHIFT)}, "mega man", {3, 0}},
        {"shift+arrows extend", "abc", {0, 0}, {down(Key::RIGHT, SHIFT), down(Key::RIGHT, SHIFT)}, "abc", {0, 2}},
        {"end goes to the end", "abc", {1, 1}, {down(Key::END)}, "abc", {3, 3}},
        {"an arrow collapses a selection to its side", "abcd", {1, 3}, {down(Key::LEFT)}, "abcd", {1, 1}},
        {"backspace takes the selection", "abcd", {3, 1}, {down(Key::BACKSPACE)}, "ad", {1, 1}},
        {"ctrl+a then typing replaces everything",
         "mega man",
         {2, 2},
         {down(Key::A, CTRL), std::string("x")},
         "x",
         {1, 1}},
        {"a key release changes nothing",
         "ab",
         {2, 2},
         {KeyEvent{Key::BACKSPACE, input::KeyEventType::UP, {}, false}},
         "ab",
         {2, 2}},
        {"backspace at the start changes nothing", "ab", {0, 0}, {down(Key::BACKSPACE)}, "ab", {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFieldState state(c.text, c.selection);
        for (const Step& step : c.steps) {
            if (const auto* key = std::get_if<KeyEvent>(&step)) {
                applyEditingKey(state, *key, {});
            } else {
                insertOverSelection(state, std::get<std::string>(step));
            }
        }
        EXPECT_EQ(state.text(), c.expectedText);
        EXPECT_EQ(state.selection(), c.expectedSelection);
    }
}

TEST(TextFieldEditingTest, ClipboardKeysCopyCutAndPasteCleanedText) {
    test::FakeClipboard clipboard;
    EditingContext context{.clipboard = &clipboard};
    TextFieldState state("mega man", TextRange{0, 4});

    EXPECT_TRUE(applyEditingKey(state, down(Key::C, CTRL), context));
    EXPECT_EQ(clipboard.contents, "mega");
    EXPECT_EQ(state.text(), "mega man");

    EXPECT_TRUE(applyEditingKey(state, down(Key::X, CTRL), context));
    EXPECT_EQ(clipboard.contents, "mega");
    EXPECT_EQ(state.text(), " man");
    EXPECT_EQ(state.selection(), (TextRange{0, 0}));

    struct Paste {
        std::string bytes;
        std::string inserted;
    };
    for (const Paste& p : {Paste{"Mega\nMan\t2", "Mega Man 2"}, Paste{std::string("a\0b", 3), "ab"},
                           Paste{"\xFF\xFE", "\uFFFD\uFFFD"}, Paste{"x\r\ny", "x y"}}) {
        TextFieldState target("");
        clipboard.contents = p.bytes;
        EXPECT_TRUE(applyEditingKey(target, down(Key::V, CTRL), context));
        EXPECT_EQ(target.text(), p.inserted);
        EXPECT_EQ(target.selection().end, platform::text::utf16Length(p.inserted));
    }

    // Read-only: copying works, nothing changes the text.
    TextFieldState fixed("abc", TextRange{0, 3});
    EditingContext readOnly{.readOnly = true, .clipboard = &clipboard};
    EXPECT_TRUE(applyEditingKey(fixed, down(Key::X, CTRL), readOnly));
    EXPECT_TRUE(applyEditingKey(fixed, down(Key::BACKSPACE), readOnly));
    EXPECT_TRUE(applyEditingKey(fixed, down(Key::V, CTRL), readOnly));
    EXPECT_EQ(fixed.text(), "abc");
    EXPECT_EQ(clipboard.contents, "abc");
    // Without a clipboard the keys are still taken.
    EXPECT_TRUE(applyEditingKey(fixed, down(Key::C, CTRL), {}));
    EXPECT_FALSE(applyEditingKey(fixed, down(Key::Q, CTRL), {}));
}

TEST(TextFieldEditingTest, IncomingTextLosesControlCharactersAndSingleLinesLoseBreaks) {
    struct Clean {
        std::string raw;
        bool singleLine;
        std::string expected;
    };
    const Clean cases[] = {
        {"Mega\nMan\t2", true, "Mega Man 2"},  {"Mega\nMan\t2", false, "Mega\nMan\t2"},
        {"a\r\nb\rc\u2028d", true, "a b c d"}, {std::string("n\0u\x07l\x7Fl\u0085", 9), true, "null"},
        {"\xC3\x28", true, "\uFFFD("},         {"日本語 ÉÀ", true, "日本語 ÉÀ"},
    };
    for (const Clean& c : cases)
        EXPECT_EQ(cleanInputText(c.raw, c.singleLine), c.expected) << c.raw;
}

TEST(TextFieldEditingTest, EditsAreOneWriteAndRangesSnapToCharacters) {
    TextFieldState state("e\u0301x");
    auto flow = state.textFlow();
    EXPECT_EQ(flow.value(), "e\u0301x");
    state.edit([](TextFieldBuffer& b) {
        b.replace(1, 2, "a");  // inside "e + accent": the whole character goes
        b.insert(0, ">");
        b.select({2, 2});
    });
    EXPECT_EQ(state.text(), ">ax");
    EXPECT_EQ(flow.value(), ">ax");
    state.edit([](TextFieldBuffer& b) {
        b.selectAll();
        b.placeCursorAtEnd();
    });
    EXPECT_EQ(state.selection(), (TextRange{3, 3}));
    // A selection inside a character snaps to its start.
    TextFieldState flags("\U0001F1EF\U0001F1F5", TextRange{1, 3});
    EXPECT_EQ(flags.selection(), (TextRange{0, 0}));
}

}  // namespace
}  // namespace orv::ui::textfield
