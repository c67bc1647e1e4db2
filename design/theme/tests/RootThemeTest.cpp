/*
 * Composes the root theme in a tester and reads back what the content under it sees: colours,
 * scheme, typography, frame style and text face. The content lambdas copy these values into
 * locals, which are compared once the composition has settled. The tests cover how the scheme is
 * chosen, how the fonts depend on the services of the window, what can be read outside the theme,
 * and that an unchanged theme does not rerun the groups below it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/theme/OrveltideTheme.hpp"
#include "platform/errors/StateError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::theme {
namespace {

TEST(RootThemeTest, withDarkOmittedTheSchemeFollowsTheDesktopAppearance) {
    ui::test::ComposeTester tester;
    // Lists rather than single values, so the number of compositions is checked too: one in light,
    // then one in dark after the switch.
    std::vector<OrvelColors> colors, schemes;
    tester.setContent([&] {
        OrveltideTheme([&] {
            colors.push_back(OrvelTheme::colors());
            schemes.push_back(OrvelTheme::scheme());
        });
    });
    tester.setSystemDarkTheme(true);
    EXPECT_EQ(colors, (std::vector<OrvelColors>{LightOrvelColors, DarkOrvelColors}));
    EXPECT_EQ(schemes, colors);
}

TEST(RootThemeTest, providesTheChosenSchemeTypographyFrameAndFontStyle) {
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark);
        ui::test::ComposeTester tester;
        tester.setSystemDarkTheme(!dark);  // an explicit flag wins over the desktop
        std::optional<OrvelColors> colors, scheme;
        std::optional<OrvelTypography> typography;
        std::optional<OrvelFrameStyle> frame;
        std::optional<OrvelTextFace> face;
        // Position 14 is Olympus, which is not the default, so a theme that ignored its frame
        // argument would be noticed.
        const OrvelFrameStyle& olympus = OrvelFrameStyle::builtIn()[14];
        tester.setContent([&] {
            OrveltideTheme(dark, olympus, OrvelFontStyle::Mana(), [&] {
                colors = OrvelTheme::colors();
                scheme = OrvelTheme::scheme();
                typography = OrvelTheme::typography();
                frame = OrvelTheme::frameStyle();
                face = OrvelTheme::textFace();
            });
        });
        const OrvelColors& expected = dark ? DarkOrvelColors : LightOrvelColors;
        EXPECT_EQ(colors, expected);
        EXPECT_EQ(scheme, expected);
        // Without the window's fonts the base font cannot be loaded: the styles fall back to the collection's.
        EXPECT_EQ(typography, OrvelTypography::of(""));
        EXPECT_EQ(frame, olympus);
        ASSERT_TRUE(face);
        // The face points to the shared font style, so the addresses are compared.
        EXPECT_EQ(face->style, &OrvelFontStyle::Mana());
        EXPECT_EQ(face->family, std::nullopt);
    }
}

// The theme composed again with the same scheme provides the same values, so what is under it can be skipped; a
// new scheme reaches it (the focus mark in the new accent too).
TEST(RootThemeTest, composedAgainWithTheSameSchemeItLeavesTheSkippableGroupsUnderItSkipped) {
    ui::test::ComposeTester tester;
    // Read in the content outside the theme: a new value reruns the root while the theme's
    // arguments stay the same. A new value of dark changes an argument instead.
    ui::runtime::MutableState<int> rootReads(0);
    ui::runtime::MutableState<bool> dark(true);
    auto runs = std::make_shared<int>(0);
    tester.setContent([&] {
        // The read itself is what counts: it makes the root content depend on the state. The
        // result is not used.
        rootReads.value();
        OrveltideTheme(dark.value(), OrvelFrameStyle::Classic(), OrvelFontStyle::Classic(), [&] {
            // The group has no keys and its body reads no state, so a second run has to come from
            // what the theme provides around it.
            ui::runtime::skippableGroup(ui::runtime::Site::current(), ui::runtime::Keys<>(), [runs] { ++*runs; });
        });
    });
    ASSERT_EQ(*runs, 1);
    rootReads.setValue(1);
    // The recomposition must be over before the counter is read, or an unwanted run could be
    // missed.
    tester.waitForIdle();
    EXPECT_EQ(*runs, 1);
    dark.setValue(false);
    tester.waitForIdle();
    EXPECT_EQ(*runs, 2);
    rootReads.setValue(2);
    tester.waitForIdle();
    EXPECT_EQ(*runs, 2);
}

TEST(RootThemeTest, outsideTheThemeOnlyTheTypographyFails) {
    ui::test::ComposeTester tester;
    // Stays empty if typography() does not throw, and then the last comparison fails.
    std::optional<std::string> message;
    std::optional<OrvelColors> colors, scheme;
    std::optional<OrvelFrameStyle> frame;
    std::optional<OrvelTextFace> face;
    tester.setContent([&] {
        colors = OrvelTheme::colors();
        scheme = OrvelTheme::scheme();
        frame = OrvelTheme::frameStyle();
        face = OrvelTheme::textFace();
        // Caught inside the content, so the exception does not leave the composition and the other
        // values can still be checked.
        try {
            OrvelTheme::typography();
        } catch (const platform::errors::StateError& error) {
            message = error.what();
        }
    });
    EXPECT_EQ(colors, DarkOrvelColors);
    EXPECT_EQ(scheme, DarkOrvelColors);
    EXPECT_EQ(frame, OrvelFrameStyle::Classic());
    EXPECT_EQ(face, OrvelTextFace{});
    EXPECT_EQ(message, "OrvelTypography is only available inside OrveltideTheme");
}

// The window's fonts and the bundle's lookup, as the window host provides them.
struct WindowFonts {
    std::shared_ptr<ui::foundation::TextServices> services =
        std::make_shared<ui::foundation::TextServices>(std::make_shared<ui::text::FontCollection>());
    // Filled by the lookup's callback, so an empty list means that no failed read was reported.
    std::vector<std::string> logged;
    std::shared_ptr<const ui::resources::ResourceLookup> lookup;

    // The callback keeps this, so the object must stay where it was built and live as long as the
    // lookup is used. A copy's lookup would still write to the first object's list.
    explicit WindowFonts(const std::string& bundle)
        : lookup(std::make_shared<ui::resources::ResourceLookup>(
              std::make_shared<platform::files::PosixFileSystem>(), bundle,
              [this](std::string_view message) { logged.emplace_back(message); })) {}

    // The theme needs both locals: the lookup to read font files from the bundle, and the services
    // to hold the loaded fonts.
    void around(const std::function<void()>& content) {
        ui::runtime::CompositionLocalProvider({ui::foundation::LocalTextServices.provides(services),
                                               ui::foundation::LocalResourceLookup.provides(lookup)},
                                              content);
    }
};

TEST(RootThemeTest, loadsTheBaseAndThePixelFontFromTheBundleAndFallsBackWhenTheyCannotBeRead) {
    // The real bundle gives a family for both fonts. The folder that does not exist gives an empty
    // typography family and no face family, yet the theme still composes.
    const struct {
        std::string bundle;
        const char* typographyFamily;
        std::optional<std::string> faceFamily;
    } cases[] = {{ORV_BUNDLE_DIR, "font:dotgothic16_regular", "font:chrono_trigger"},
                 {std::string(ORV_BUNDLE_DIR) + "/no-such-folder", "", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bundle);
        // New services for each case: fonts loaded from the real bundle in the first must not be
        // found by the second.
        WindowFonts window(c.bundle);
        ui::test::ComposeTester tester;
        std::optional<OrvelTypography> typography;
        std::optional<OrvelTextFace> face;
        tester.setContent([&] {
            window.around([&] {
                OrveltideTheme(true, OrvelFrameStyle::Classic(), OrvelFontStyle::Chrono(), [&] {
                    typography = OrvelTheme::typography();
                    face = OrvelTheme::textFace();
                });
            });
        });
        EXPECT_EQ(typography, OrvelTypography::of(c.typographyFamily));
        ASSERT_TRUE(face);
        EXPECT_EQ(face->family, c.faceFamily);
        EXPECT_EQ(window.logged.empty(), c.faceFamily.has_value());  // the lookup says why a font is missing
        // The family name alone would not prove that the font was loaded, so it is also looked up
        // in the window's collection.
        if (c.faceFamily)
            EXPECT_NE(window.services->fonts().find(*c.faceFamily), nullptr);
    }
}

}  // namespace
}  // namespace orv::design::theme
