#include "design/component/OrvelTextField.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "design/component/OrvelText.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"

namespace orv::design::component {
namespace {

using namespace ui::unit::literals;
using theme::OrvelFontStyle;
using ui::layout::Modifier;
using ui::unit::IntRect;
const theme::OrvelColors& dark = theme::DarkOrvelColors;

// A 200 dp wide field at density 2 under the font style `font`, and below it, as a reference, `reference` set by
// OrvelText in that style (tag "reference").
struct Field {
    explicit Field(const OrvelFontStyle& font = OrvelFontStyle::Classic(), const PixelIcon* icon = nullptr,
                   std::optional<std::string> reference = std::nullopt)
        : host({.width = 600, .height = 300, .density = {2}}) {
        host.setContent([this, &font, icon, reference] {
            theme::OrveltideTheme(true, theme::OrvelFrameStyle::Classic(), font, [&] {
                ui::layout::Column([&] {
                    OrvelTextField(state, "Search games", Modifier().width(200_dp).testTag("field"),
                                   {.leadingIcon = icon, .onSearch = [this] { ++searches; }});
                    if (reference)
                        OrvelText(*reference, Modifier().testTag("reference"));
                });
            });
        });
    }
    IntRect field() const { return host.tester.onNodeWithTag("field").boundsInRoot; }
    bool hasClearButton() const {
        return !host.tester.onAllNodes(ui::semantics::hasContentDescription("Clear text")).empty();
    }
    bool focused() const { return host.tester.onNodeWithTag("field").config.focused == true; }
    void focus() { host.tester.performClick(host.tester.onNode(ui::semantics::hasTestTag("field"))); }

    testing::ComponentHost host;
    ui::textfield::TextFieldState state;
    int searches = 0;
};

TEST(OrvelTextFieldTest, thePlaceholderShowsWhileEmptyAndTheClearButtonWhileNotAndTheFieldKeepsItsHeight) {
    Field f;
    const IntRect empty = f.field();
    EXPECT_EQ(empty.height(), 48 * 2);
    const IntRect placeholder = f.host.boundsOfText("Search games");
    EXPECT_EQ(f.host.inkOf(placeholder, dark.surface), dark.textDim);
    // The placeholder's ink starts past the caret's place (2 dp at the text's start) and a gap.
    const IntRect ink = f.host.inkBox(empty, dark.textDim);
    EXPECT_GE(ink.left, empty.left + (2 + 10 + 4) * 2) << "the caret stays clear of the first letter";
    EXPECT_LE(ink.left, empty.left + (2 + 10 + 4 + 2) * 2);
    EXPECT_FALSE(f.hasClearButton());
    f.focus();
    EXPECT_TRUE(f.host.tester.typeText("M"));
    EXPECT_TRUE(f.host.tester.onAllNodesWithText("Search games").empty());
    EXPECT_TRUE(f.hasClearButton());
    EXPECT_EQ(f.field(), empty) << "the first letter moves nothing";
    const IntRect clear = f.host.tester.onNodeWithContentDescription("Clear text").boundsInRoot;
    EXPECT_EQ(clear.right, f.field().right - 2 * 2);
    EXPECT_EQ(clear.width(), 48 * 2);
    EXPECT_EQ(clear.height(), 44 * 2);

    f.host.tester.pressKey(ui::input::Key::BACKSPACE);
    EXPECT_EQ(f.field(), empty);
    EXPECT_FALSE(f.hasClearButton());
    EXPECT_EQ(f.host.tester.onAllNodesWithText("Search games").size(), 1u);
}

TEST(OrvelTextFieldTest, aLeadingIconComesFirstWithAnEightDpGap) {
    Field f(OrvelFontStyle::Classic(), &PixelIcons::Search());
    const IntRect field = f.field();
    const IntRect icon{field.left + (2 + 10) * 2, field.top, field.left + (2 + 10 + 16) * 2, field.bottom};
    const IntRect ink = f.host.inkBox(icon, dark.textDim);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_LE(std::abs((ink.top + ink.bottom) / 2 - (field.top + field.bottom) / 2), 2) << "centred";
}

TEST(OrvelTextFieldTest, clearingAnUnfocusedFieldEmptiesAndFocusesIt) {
    for (bool byPointer : {true, false}) {
        SCOPED_TRACE(byPointer ? "clicked" : "by its semantics action");
        Field f;
        f.state.setTextAndPlaceCursorAtEnd("Mega");
        f.host.tester.waitForIdle();
        ASSERT_TRUE(f.hasClearButton());
        EXPECT_FALSE(f.focused());
        const auto clear = f.host.tester.onNodeWithContentDescription("Clear text");
        if (byPointer) {
            f.host.tester.performClick(clear);
        } else {
            ASSERT_TRUE(clear.config.onClick);
            clear.config.onClick();
            f.host.tester.waitForIdle();
        }
        EXPECT_EQ(f.state.text(), "");
        EXPECT_EQ(f.state.selection(), (ui::textfield::TextRange{0, 0}));
        EXPECT_TRUE(f.focused());
        EXPECT_TRUE(f.host.tester.textInput().active) << "the window's text input runs for the input method";
        EXPECT_FALSE(f.hasClearButton());
    }
}

TEST(OrvelTextFieldTest, theBorderIsAccentExactlyWhileFocused) {
    Field f;
    const IntRect field = f.field();
    const int midX = (field.left + field.right) / 2;
    EXPECT_EQ(f.host.pixel(midX, field.top), dark.border);
    f.focus();
    EXPECT_EQ(f.host.pixel(midX, field.top), dark.accent);
    EXPECT_EQ(f.host.pixel(field.left, (field.top + field.bottom) / 2), dark.accent);
    f.host.tester.focusManager().clearFocus();
    f.host.tester.waitForIdle();
    EXPECT_EQ(f.host.pixel(midX, field.top), dark.border);
}

TEST(OrvelTextFieldTest, enterCallsOnSearchEveryTimeAlsoWhenEmpty) {
    Field f;
    f.focus();
    EXPECT_TRUE(f.host.tester.pressKey(ui::input::Key::ENTER));
    f.host.tester.typeText("Zelda");
    f.host.tester.pressKey(ui::input::Key::ENTER);
    EXPECT_TRUE(f.host.tester.performKeyboardAction(f.host.tester.onNode(ui::semantics::hasTestTag("field"))));
    EXPECT_EQ(f.searches, 3);
    EXPECT_TRUE(f.focused()) << "the search key keeps the field focused";
    EXPECT_EQ(f.state.text(), "Zelda");

    testing::ComponentHost host;
    ui::textfield::TextFieldState state;
    host.setContent([&] { OrvelTextField(state, "Search", Modifier().testTag("field")); });
    EXPECT_TRUE(host.tester.performKeyboardAction(host.tester.onNode(ui::semantics::hasTestTag("field"))));
}

TEST(OrvelTextFieldTest, theWholeTextIsInThePixelFontOnlyWhileItDrawsEveryCharacter) {
    const ui::foundation::TextStyle body = [] {
        ui::foundation::TextStyle s;
        s.fontFamily = "font:base";
        s.fontSize = 16_sp;
        return s;
    }();
    const theme::OrvelTextFace chrono{&OrvelFontStyle::Chrono(), "font:chrono"};
    struct Case {
        const theme::OrvelTextFace& face;
        const char* text;
        const char* family;
        float size;
    };
    const theme::OrvelTextFace classic{};
    const theme::OrvelTextFace unloaded{&OrvelFontStyle::Chrono(), std::nullopt};
    for (const Case& c :
         {Case{chrono, "Game Over", "font:chrono", 16 * 1.4f}, Case{chrono, "", "font:chrono", 16 * 1.4f},
          Case{chrono, "Game \xE3\x81\x82", "font:base", 16}, Case{classic, "Game", "font:base", 16},
          Case{unloaded, "Game", "font:base", 16}}) {
        SCOPED_TRACE(c.text);
        const auto style = fieldTextStyle(body, c.face, c.text);
        EXPECT_EQ(style.fontFamily, c.family);
        EXPECT_FLOAT_EQ(style.fontSize.value, c.size);
    }
}

// The field's text drawn as wide as OrvelText draws the same text in one font.
TEST(OrvelTextFieldTest, typingALetterOutsideTheFontSwitchesTheWholeFieldAndDeletingItSwitchesBack) {
    const std::string latin = "Go Go";
    const std::string mixed = "Go Go \xE3\x81\x82";  // a kana Chrono lacks
    auto widthIn = [](const OrvelFontStyle& font, const std::string& text) {
        Field f(font, nullptr, text);
        return f.host.tester.onNodeWithTag("reference").boundsInRoot.width();
    };
    const int latinInChrono = widthIn(OrvelFontStyle::Chrono(), latin);
    const int latinInBase = widthIn(OrvelFontStyle::Classic(), latin);
    const int mixedInBase = widthIn(OrvelFontStyle::Classic(), mixed);
    ASSERT_NE(latinInChrono, latinInBase);

    Field f(OrvelFontStyle::Chrono());
    f.focus();
    auto fieldText = [&](const std::string& text) {
        return f.host.tester.onNode(ui::semantics::hasText(text), ui::semantics::TreeMode::UNMERGED).boundsInRoot;
    };
    f.host.tester.typeText(latin);
    EXPECT_EQ(fieldText(latin).width(), latinInChrono);
    f.host.tester.typeText(" \xE3\x81\x82");
    EXPECT_EQ(fieldText(mixed).width(), mixedInBase) << "all in the base font, never mixed";
    f.host.tester.pressKey(ui::input::Key::BACKSPACE);
    f.host.tester.pressKey(ui::input::Key::BACKSPACE);
    EXPECT_EQ(fieldText(latin).width(), latinInChrono);

    // Classic: always the base font.
    Field classic(OrvelFontStyle::Classic());
    classic.focus();
    classic.host.tester.typeText(latin);
    EXPECT_EQ(classic.host.tester.onNode(ui::semantics::hasText(latin), ui::semantics::TreeMode::UNMERGED)
                  .boundsInRoot.width(),
              latinInBase);
}

TEST(OrvelTextFieldTest, aLongTextStaysOnOneLineAndScrollsWithTheCursor) {
    Field f;
    f.focus();
    const std::string longText = "Super Mario Bros. 3 and every other game of the year on one line";
    f.host.tester.typeText(longText);
    EXPECT_EQ(f.field().height(), 48 * 2);
    const IntRect clear = f.host.tester.onNodeWithContentDescription("Clear text").boundsInRoot;
    const IntRect text =
        f.host.tester.onNode(ui::semantics::hasText(longText), ui::semantics::TreeMode::UNMERGED).boundsInRoot;
    EXPECT_GT(text.width(), f.field().width());
    EXPECT_LE(text.bottom - text.top, 22 * 2) << "one line";
    EXPECT_LE(text.right, clear.left + 2) << "scrolled so the end, where the cursor is, shows";
    EXPECT_LT(text.left, f.field().left);
}

}  // namespace
}  // namespace orv::design::component
