// BasicTextField on the headless harness with real fonts: focus and text input, pointer selection, keys, input
// methods, keyboard actions, sideways scrolling and the caret's blink.
#include <gtest/gtest.h>

#include "platform/concurrent/Task.hpp"
#include "platform/errors/StateError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/text/Utf16.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/input/Focus.hpp"
#include "ui/layout/Box.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/test/ComposeTester.hpp"
#include "ui/text/TextHitTest.hpp"
#include "ui/textfield/BasicTextField.hpp"

namespace orv::ui::textfield {
namespace {

using graphics::Color;
using input::Key;
using layout::Modifier;
using test::ComposeTester;
using namespace unit::literals;

// Unlike the black text, so a pixel of this colour can be told to be the caret.
constexpr Color CURSOR = Color::RED;

// Takes the requester by value, so the coroutine frame owns its copy and does not depend on the
// caller's variable staying alive.
platform::concurrent::Task<void> focusOnce(input::FocusRequester requester) {
    requester.requestFocus();
    co_return;
}

// Shares fonts, options and one tester among the tests. A test sets options_ first and then calls
// show(), since the content reads options_ through the fixture when it composes.
class BasicTextFieldTest : public ::testing::Test {
  protected:
    BasicTextFieldTest() {
        platform::files::PosixFileSystem files;
        auto fonts = std::make_shared<text::FontCollection>();
        fonts->add("font:base", files.read(ORV_TEST_FONT_BASE, 64u << 20));
        fonts->add("font:unifont", files.read(ORV_TEST_FONT_LAST, 64u << 20));
        fonts->setFallbacks({"font:base", "font:unifont"});
        services_ = std::make_shared<foundation::TextServices>(fonts);
        // caretX() measures with the same family and size; change them together, or the expected
        // caret positions no longer match the field.
        options_.textStyle = {.color = Color::BLACK, .fontSize = unit::Sp{16.f}, .fontFamily = "font:base"};
        options_.cursorColor = CURSOR;
    }

    // The field at the top-left, tagged "field", with `requester` attached and focused by a first-composition effect
    // when `focusFirst`.
    void show(const TextFieldState& state, bool focusFirst = true, Modifier modifier = Modifier().width(200_dp)) {
        // The content can run again after show() has returned, so state and modifier are captured
        // by copy; the copied state still shares its value with the test's own.
        tester_.setContent([=, this] {
            runtime::CompositionLocalProvider({foundation::LocalTextServices.provides(services_)}, [&] {
                if (focusFirst)
                    runtime::LaunchedEffect(0, focusOnce(requester_));
                // Reading shown_ inside the composition is what makes a later setValue(false)
                // recompose without the field.
                if (shown_.value())
                    BasicTextField(state, modifier.testTag("field").then(input::focusRequester(requester_)), options_);
            });
        });
    }

    // The caret x of `offset` in `text` laid out as the field lays it out.
    int caretX(const std::string& text, std::size_t offset) {
        // The result counts from the start of the line and ignores scrolling, so tests add the
        // field's left edge and compare while the line is not scrolled.
        text::TextLayoutInput input{.text = text::AnnotatedString(text), .style = {"font:base", 16.f, {}}};
        input.maxLines = 1;
        input.softWrap = false;
        return text::caretX(*services_->measurer().measure(input), offset);
    }
    unit::IntRect fieldBounds() const { return tester_.onNodeWithTag("field").boundsInRoot; }
    float middleY() const {
        auto b = fieldBounds();
        return static_cast<float>(b.top + b.bottom) / 2.f;
    }

    std::shared_ptr<foundation::TextServices> services_;
    ComposeTester tester_{{.width = 320, .height = 80}};
    BasicTextFieldOptions options_;
    input::FocusRequester requester_;
    runtime::MutableState<bool> shown_{true};
};

// Follows focus and text input through two rounds: focus from the effect and then from a press,
// ended by clearFocus() and then by removing the field.
TEST_F(BasicTextFieldTest, AFirstEffectFocusesAndStartsTextInputClearingOrRemovingStopsIt) {
    input::MutableInteractionSource source;
    options_.interactionSource = source;
    TextFieldState state;
    show(state);
    auto& input = tester_.textInput();
    EXPECT_TRUE(input.active);
    EXPECT_TRUE(input::collectIsFocusedAsState(source).value());
    EXPECT_TRUE(tester_.onNode(semantics::isFocused()).config.editableText == "");

    tester_.focusManager().clearFocus();
    EXPECT_FALSE(input.active);
    EXPECT_FALSE(input::collectIsFocusedAsState(source).value());

    // A press on the field focuses it again.
    auto b = fieldBounds();
    tester_.press({static_cast<float>(b.left + 2), middleY()});
    tester_.release({static_cast<float>(b.left + 2), middleY()});
    EXPECT_TRUE(input.active);
    EXPECT_TRUE(input::collectIsFocusedAsState(source).value());

    shown_.setValue(false);
    // The removal takes effect when the recomposition has run, so the checks wait for it.
    tester_.waitForIdle();
    EXPECT_FALSE(input.active);
    EXPECT_EQ(tester_.focusManager().focused(), nullptr);
    // Two starts, from the effect and the press, and two stops, from clearFocus() and the removal;
    // a higher count would mean a session was restarted in between.
    EXPECT_EQ(input.starts, 2);
    EXPECT_EQ(input.stops, 2);
}

// Each step builds on the selection left by the one before, so their order matters.
TEST_F(BasicTextFieldTest, ClicksPlaceTheCaretAndDragsShiftClicksAndDoubleClicksSelect) {
    TextFieldState state("abc");
    show(state, false);
    auto b = fieldBounds();
    float y = middleY();
    // The x of the boundary between "b" and "c", so a click there must give offset 2.
    float between = static_cast<float>(b.left + caretX("abc", 2));
    float before = static_cast<float>(b.left);

    tester_.press({between, y});
    tester_.release({between, y});
    EXPECT_EQ(state.selection(), (TextRange{2, 2}));
    EXPECT_TRUE(tester_.textInput().active);

    // Moves the clock on so that the next press is not taken as the second half of a double click.
    tester_.dispatcher().advanceTimeBy(1000);
    tester_.press({before, y});
    // The press sets the anchor at 0 and the last position of the drag decides the caret end,
    // giving 0 to 2.
    tester_.moveTo({between - 1, y});
    tester_.moveTo({between, y});
    tester_.release({between, y});
    EXPECT_EQ(state.selection(), (TextRange{0, 2}));

    tester_.dispatcher().advanceTimeBy(1000);
    float end = static_cast<float>(b.left + caretX("abc", 3));
    // Sent as a raw event to carry Shift. The anchor 0 of the drag stays and the caret end goes
    // from 2 to 3.
    tester_.sendPointer({input::PointerEventType::PRESS,
                         {0},
                         input::PointerType::MOUSE,
                         {end, y},
                         true,
                         tester_.nowMs(),
                         {},
                         {.shift = true}});
    tester_.release({end, y});
    EXPECT_EQ(state.selection(), (TextRange{0, 3}));

    state.setTextAndPlaceCursorAtEnd("mega man");
    tester_.waitForIdle();
    tester_.dispatcher().advanceTimeBy(1000);
    // Offset 6 lies after the "m" of "man"; one pixel further is inside the "a", so the word found
    // is 5 to 8.
    float inMan = static_cast<float>(b.left + caretX("mega man", 6) + 1);
    tester_.press({inMan, y});
    tester_.release({inMan, y});
    // No time passes between the two clicks, which makes them a double click.
    tester_.press({inMan, y});
    tester_.release({inMan, y});
    EXPECT_EQ(state.selection(), (TextRange{5, 8}));
}

TEST_F(BasicTextFieldTest, TypedTextAndKeysEditTheFocusedFieldOnly) {
    TextFieldState state;
    show(state, false);
    // Nothing has the focus yet, so the text is refused; the exact comparisons below would also
    // show it if it had got in.
    EXPECT_FALSE(tester_.typeText("lost"));
    requester_.requestFocus();
    tester_.waitForIdle();
    EXPECT_TRUE(tester_.typeText("mega man"));
    EXPECT_TRUE(tester_.pressKey(Key::BACKSPACE, {.ctrl = true}));
    // Ctrl+Backspace goes back to the start of "man" at 5 and keeps the space before it.
    EXPECT_EQ(state.text(), "mega ");
    tester_.pressKey(Key::A, {.ctrl = true});
    // Replaces the whole selection, and the tab becomes a space because the field is single-line.
    tester_.typeText("x\ty");
    EXPECT_EQ(state.text(), "x y");
    // The line feed and the tab each turn into one space on the way in, hence "Mega Man 2".
    tester_.clipboard().contents = "Mega\nMan\t2";
    tester_.pressKey(Key::A, {.ctrl = true});
    tester_.pressKey(Key::V, {.ctrl = true});
    EXPECT_EQ(state.text(), "Mega Man 2");
    EXPECT_EQ(tester_.onNode(semantics::isFocused()).config.editableText, "Mega Man 2");
    // Set through semantics, cleaned like typed text.
    EXPECT_TRUE(tester_.performTextReplacement(tester_.onNode(semantics::isFocused()), "a\nb"));
    EXPECT_EQ(state.text(), "a b");
    // Escape is not an editing key: it still goes back.
    int backs = 0;
    input::BackDispatcher& back = tester_.backDispatcher();
    auto handler = back.registerHandler(input::BackLayer::NAVIGATION);
    // The counter shows that the focused field let Escape pass instead of consuming it.
    handler->onBack = [&] { ++backs; };
    tester_.pressKey(Key::ESCAPE);
    EXPECT_EQ(backs, 1);
}

// Keeps apart what is shown and what is stored: the composition appears on screen while the state
// stays empty, and the commit alone changes the text.
TEST_F(BasicTextFieldTest, ACompositionShowsUnderlinedAtTheCaretUntilItIsCommitted) {
    TextFieldState state;
    show(state);
    EXPECT_TRUE(tester_.setComposition("にほ"));
    EXPECT_EQ(state.text(), "");
    EXPECT_EQ(tester_.onAllNodesWithText("にほ").size(), 1u);

    // The underline: one row of the text colour under the whole composition.
    auto b = fieldBounds();
    const auto& image = tester_.captureToImage();
    // Each kana is one UTF-16 unit, so offsets 0 and 2 span the whole composition.
    int left = b.left + caretX("にほ", 0), right = b.left + caretX("にほ", 2);
    bool found = false;
    for (int y = b.top; y < b.bottom && !found; ++y) {
        // Looks for any row that is black from end to end, so the test does not depend on the
        // underline's exact height in the line.
        bool full = true;
        for (int x = left; x < right; ++x)
            full = full && image.pixel(x, y) == Color::BLACK;
        found = full;
    }
    EXPECT_TRUE(found) << "no underline from " << left << " to " << right;

    // Editing keys and Enter belong to the input method meanwhile.
    EXPECT_TRUE(tester_.pressKey(Key::BACKSPACE));
    EXPECT_EQ(state.text(), "");
    EXPECT_EQ(tester_.onAllNodesWithText("にほ").size(), 1u);

    EXPECT_TRUE(tester_.typeText("日本"));
    EXPECT_EQ(state.text(), "日本");
    // Two units, although the committed text is six bytes of UTF-8.
    EXPECT_EQ(state.selection(), (TextRange{2, 2}));
    EXPECT_TRUE(tester_.onAllNodesWithText("にほ").empty());

    // The caret's rectangle reached the text input service, at the caret after the commit.
    const auto& rects = tester_.textInput().caretRects;
    ASSERT_FALSE(rects.empty());
    // The last rectangle is the current one. It is in root coordinates, so the field's left edge
    // is added to the caret's place in the line.
    EXPECT_EQ(rects.back().left, b.left + caretX("日本", 2));
    EXPECT_EQ(rects.back().top, b.top);
    EXPECT_GT(rects.back().height(), 8);

    // An empty composition ends it without text.
    tester_.setComposition("か");
    tester_.setComposition("");
    EXPECT_EQ(state.text(), "日本");
    EXPECT_TRUE(tester_.onAllNodesWithText("日本か").empty());
}

// Checks the action with a handler first, then the default action in fresh testers that have none.
TEST_F(BasicTextFieldTest, EnterRunsTheKeyboardActionOncePerPressOrClearsFocusForSearch) {
    int searches = 0;
    options_.keyboardOptions.imeAction = ImeAction::SEARCH;
    // Ignores the default action it is given, which is why the field is still focused after Enter.
    options_.onKeyboardAction = [&](const std::function<void()>&) { ++searches; };
    TextFieldState state;
    show(state);
    EXPECT_TRUE(tester_.pressKey(Key::ENTER));
    tester_.sendKey({Key::ENTER, input::KeyEventType::DOWN, {}, false});
    tester_.sendKey({Key::ENTER, input::KeyEventType::DOWN, {}, true});
    tester_.sendKey({Key::ENTER, input::KeyEventType::UP, {}, false});
    // One from pressKey and one from the first DOWN; the second DOWN, flagged as a repeat, adds
    // none.
    EXPECT_EQ(searches, 2);
    EXPECT_TRUE(tester_.textInput().active);
    EXPECT_TRUE(tester_.performKeyboardAction(tester_.onNode(semantics::hasTestTag("field"))));
    EXPECT_EQ(searches, 3);

    for (ImeAction action : {ImeAction::SEARCH, ImeAction::DONE}) {
        // A new tester for each action starts with its own focus, so a cleared focus cannot be
        // left over from the previous round.
        ComposeTester other({.width = 320, .height = 80});
        options_.onKeyboardAction = {};
        options_.keyboardOptions.imeAction = action;
        input::FocusRequester requester;
        other.setContent([&] {
            runtime::CompositionLocalProvider({foundation::LocalTextServices.provides(services_)}, [&] {
                runtime::LaunchedEffect(0, focusOnce(requester));
                BasicTextField(state, Modifier().then(input::focusRequester(requester)), options_);
            });
        });
        // Without this the checks after the key would pass even if the field had never been
        // focused.
        ASSERT_TRUE(other.textInput().active);
        other.pressKey(Key::NUMPAD_ENTER);
        EXPECT_FALSE(other.textInput().active);
        EXPECT_EQ(other.focusManager().focused(), nullptr);
    }
}

// Types well past the width of the field and checks the caret after each letter, so a single late
// scroll would show up, not just a wrong final position.
TEST_F(BasicTextFieldTest, TheLineScrollsToKeepTheCaretInViewAndHomeScrollsBack) {
    scroll::ScrollState scroll;
    options_.scrollState = scroll;
    TextFieldState state;
    show(state, true, Modifier().width(100_dp));
    auto b = fieldBounds();
    // The sums below are in pixels and rely on 100 dp being 100 pixels here.
    ASSERT_EQ(b.width(), 100);
    const auto& rects = tester_.textInput().caretRects;
    for (int i = 0; i < 200; ++i) {
        tester_.typeText(std::string(1, static_cast<char>('a' + i % 26)));
        ASSERT_FALSE(rects.empty());
        EXPECT_GE(rects.back().left, b.left) << i;
        EXPECT_LE(rects.back().right, b.right) << i;
    }
    EXPECT_EQ(rects.back().right, b.right);
    // The caret is 2 wide and sits after the last letter, so the content is the text's width plus
    // 2; less the 100 in view, that is the distance scrolled.
    EXPECT_EQ(scroll.value(), caretX(state.text(), 200) + 2 - 100);
    // With the caret at the very end the line is scrolled as far as it goes.
    EXPECT_EQ(scroll.maxValue(), scroll.value());
    EXPECT_EQ(scroll.viewportSize(), 100);
    tester_.pressKey(Key::HOME);
    EXPECT_EQ(scroll.value(), 0);
    EXPECT_EQ(rects.back().left, b.left);
    // The first letter is drawn at the field's left edge again.
    EXPECT_EQ(state.selection(), (TextRange{0, 0}));
    tester_.pressKey(Key::RIGHT);
    // The line is back at scroll 0, so the caret's place needs no correction.
    EXPECT_EQ(rects.back().left, b.left + caretX("a", 1));
}

// Guards the cost of an idle field: the blink must repaint the caret's own rectangle and cause no
// recomposition.
TEST_F(BasicTextFieldTest, AFocusedIdleFieldRedrawsOnlyTheCaretTwiceASecond) {
    TextFieldState state("abc");
    show(state);
    auto b = fieldBounds();
    // Let the blink of the focusing settle into its rhythm.
    tester_.advanceTimeBy(1000);
    // Both counters are read after the settling time, so the drawing caused by focusing is left
    // out.
    uint64_t draws = tester_.drawCount();
    uint64_t recompositions = tester_.recompositionCount();
    std::vector<unit::IntRect> damaged;
    for (int frame = 0; frame < 125; ++frame) {  // two seconds
        tester_.advanceFrame();
        if (tester_.drawCount() != draws) {
            draws = tester_.drawCount();
            damaged.push_back(tester_.scene().lastDamage());
        }
    }
    // The caret changes every 500 ms, which makes four changes in 2000 ms.
    EXPECT_EQ(damaged.size(), 4u);
    EXPECT_EQ(tester_.recompositionCount(), recompositions);
    // Two pixels wide from the caret's x and as high as the field, which is one line.
    unit::IntRect caret{b.left + caretX("abc", 3), b.top, b.left + caretX("abc", 3) + 2, b.bottom};
    for (const auto& area : damaged)
        EXPECT_EQ(area, caret);

    // Typing while the caret is off shows it at once, solid for the next 500 ms.
    auto caretDrawn = [&] {
        // size() counts bytes, which equal UTF-16 offsets here because the text is ASCII.
        int x = b.left + caretX(state.text(), state.text().size());
        return tester_.captureToImage().pixel(x, (b.top + b.bottom) / 2) == CURSOR;
    };
    // Steps to a moment when the caret is off; otherwise the check after typing would prove
    // nothing.
    while (caretDrawn())
        tester_.advanceFrame();
    tester_.typeText("d");
    EXPECT_TRUE(caretDrawn());
    // Just short of the 500 ms, so the caret must not have gone off yet.
    tester_.advanceTimeBy(480);
    EXPECT_TRUE(caretDrawn());

    tester_.focusManager().clearFocus();
    tester_.waitForIdle();
    draws = tester_.drawCount();
    tester_.advanceTimeBy(2000);
    // Without focus the blink has to stop, so two more seconds bring no drawing at all.
    EXPECT_EQ(tester_.drawCount(), draws);
}

// The first decorator wraps the inner field in a padded box and calls it once; the second calls it
// twice and must fail.
TEST_F(BasicTextFieldTest, ADecoratorMustComposeTheInnerFieldExactlyOnce) {
    options_.decorator = [](const std::function<void()>& inner) {
        layout::Box(Modifier().padding(4_dp), [&] { inner(); });
    };
    TextFieldState state("ok");
    show(state);
    EXPECT_EQ(tester_.onAllNodesWithText("ok").size(), 1u);

    // A separate tester keeps the failing composition away from the one already shown.
    ComposeTester other;
    options_.decorator = [](const std::function<void()>& inner) {
        inner();
        inner();
    };
    // The first composition runs inside setContent, so the error comes out of that call.
    EXPECT_THROW(other.setContent([&] {
        runtime::CompositionLocalProvider({foundation::LocalTextServices.provides(services_)},
                                          [&] { BasicTextField(state, {}, options_); });
    }),
                 platform::errors::StateError);
}

// show() still requests the focus from its effect, so both that request and the press below must
// be refused.
TEST_F(BasicTextFieldTest, ADisabledFieldNeitherFocusesNorEdits) {
    options_.enabled = false;
    TextFieldState state("abc");
    show(state);
    EXPECT_EQ(tester_.focusManager().focused(), nullptr);
    auto b = fieldBounds();
    tester_.press({static_cast<float>(b.left + 1), middleY()});
    tester_.release({static_cast<float>(b.left + 1), middleY()});
    EXPECT_EQ(tester_.focusManager().focused(), nullptr);
    EXPECT_FALSE(tester_.textInput().active);
    // The action for replacing text is absent from the semantics too, so assistive tools are not
    // offered an edit.
    EXPECT_FALSE(tester_.onNodeWithTag("field").config.setText);
}

}  // namespace
}  // namespace orv::ui::textfield
