/*
 * Pins the two colour schemes and the five text styles to literal values, and checks what the
 * theme's composition locals give with and without a provider. The tests of the locals read them
 * inside `setContent`, copy the results into optionals that outlive the content, and assert once
 * it has run.
 */
#include <gtest/gtest.h>

#include <optional>

#include "design/theme/OrvelColors.hpp"
#include "design/theme/OrvelTextFace.hpp"
#include "design/theme/OrvelTypography.hpp"
#include "platform/errors/StateError.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::theme {
namespace {

using ui::graphics::Color;

TEST(ColorsTest, theTwoSchemesHoldTheirFixedColours) {
    // The colours are spelled out again instead of being taken from the constants, so a changed
    // channel in either scheme fails here.
    const OrvelColors dark{Color(0xFF000000), Color(0xFF000000), Color(0xFFFCFCFC), Color(0xFFFCFCFC),
                           Color(0xFFBCBCBC), Color(0xFFF8B800), Color(0xFF000000), true};
    const OrvelColors light{Color(0xFFECE6DA), Color(0xFFFCFCFC), Color(0xFF181818), Color(0xFF181818),
                            Color(0xFF5C5C5C), Color(0xFFC02000), Color(0xFFFCFCFC), false};
    EXPECT_EQ(DarkOrvelColors, dark);
    EXPECT_EQ(LightOrvelColors, light);
    EXPECT_NE(DarkOrvelColors, LightOrvelColors);
    OrvelColors flagOnly = dark;
    flagOnly.isDark = false;
    EXPECT_NE(flagOnly, dark);  // the flag is part of the value
}

TEST(ColorsTest, withoutThemeBothColourLocalsAreDarkAndAReprovidedColourLeavesTheScheme) {
    ui::test::ComposeTester tester;
    std::optional<OrvelColors> colors, scheme, innerColors, innerScheme;
    tester.setContent([&] {
        colors = LocalOrvelColors.current();
        scheme = LocalOrvelScheme.current();
        // The outer provider sets both locals to light, the opposite of their defaults. A light
        // `innerScheme` can then only come from this provider, and a dark `innerColors` beside it
        // shows that the inner provider replaced one local alone.
        ui::runtime::CompositionLocalProvider(
            {LocalOrvelColors.provides(LightOrvelColors), LocalOrvelScheme.provides(LightOrvelColors)}, [&] {
                ui::runtime::CompositionLocalProvider({LocalOrvelColors.provides(DarkOrvelColors)}, [&] {
                    innerColors = LocalOrvelColors.current();
                    innerScheme = LocalOrvelScheme.current();
                });
            });
    });
    EXPECT_EQ(colors, DarkOrvelColors);
    EXPECT_EQ(scheme, DarkOrvelColors);
    EXPECT_EQ(innerColors, DarkOrvelColors);
    EXPECT_EQ(innerScheme, LightOrvelColors);
}

TEST(TypographyTest, fiveStylesSetOnlyFamilySizeAndLineHeight) {
    const OrvelTypography typography = OrvelTypography::of("font:dotgothic16_regular");
    const struct {
        const ui::foundation::TextStyle& style;
        float size;
        float lineHeight;
    } cases[] = {{typography.title, 24, 30},
                 {typography.heading, 20, 26},
                 {typography.body, 16, 22},
                 {typography.label, 14, 18},
                 {typography.caption, 12, 16}};
    for (const auto& c : cases) {
        // Comparing whole styles also catches a field that `of` sets beyond these three, since it
        // would differ from the default here.
        ui::foundation::TextStyle expected;  // the toolkit's defaults for everything else
        expected.fontFamily = "font:dotgothic16_regular";
        expected.fontSize = ui::unit::Sp{c.size};
        expected.lineHeight = ui::unit::Sp{c.lineHeight};
        EXPECT_EQ(c.style, expected);
    }
}

TEST(TypographyTest, readingItOutsideTheThemeFailsWithItsMessageWhileTheTextFaceDefaultsToClassic) {
    ui::test::ComposeTester tester;
    std::optional<std::string> message;
    std::optional<OrvelTextFace> face;
    tester.setContent([&] {
        // Caught inside the content, so the same composition goes on to read the text face below.
        try {
            LocalOrvelTypography.current();
        } catch (const platform::errors::StateError& error) {
            message = error.what();
        }
        face = LocalOrvelTextFace.current();
    });
    EXPECT_EQ(message, "OrvelTypography is only available inside OrveltideTheme");
    ASSERT_TRUE(face);
    // The face holds a pointer and compares by it, so the default has to be the one Classic
    // object, not an equal copy.
    EXPECT_EQ(face->style, &OrvelFontStyle::Classic());
    EXPECT_EQ(face->family, std::nullopt);
}

}  // namespace
}  // namespace orv::design::theme
