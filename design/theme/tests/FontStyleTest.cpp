/*
 * Pins the built-in font styles: first each one's name, font resource, path, scale and number of
 * covered characters, then which characters it claims to draw. The coverage sizes catch an added
 * or lost character, while the samples of `draws` and `drawsAll` check which ones are in the set.
 */
#include <gtest/gtest.h>

#include "design/resources/Fonts.hpp"
#include "design/theme/OrvelFontStyle.hpp"

namespace orv::design::theme {
namespace {

// Pointers, because a style is told apart by its address below. Classic is left out: it has no
// font, and its empty coverage means that it draws everything.
const OrvelFontStyle* const PIXEL_STYLES[] = {&OrvelFontStyle::Chrono(),    &OrvelFontStyle::FantasyVI(),
                                              &OrvelFontStyle::ToThePast(), &OrvelFontStyle::RobotMaster(),
                                              &OrvelFontStyle::Mana(),      &OrvelFontStyle::Bros1()};

TEST(FontStyleTest, eachStyleHasItsNameFontPathScaleAndCoverageSize) {
    const struct {
        const OrvelFontStyle& style;
        const char* name;
        const ui::resources::FontResource* font;
        const char* path;
        size_t coverage;
        float scale;
    } cases[] = {
        {OrvelFontStyle::Chrono(), "Chrono", &resources::chrono_trigger(), "font/chrono_trigger.ttf", 98, 1.4f},
        {OrvelFontStyle::FantasyVI(), "Fantasy (VI)", &resources::sixtek_black(), "font/sixtek_black.ttf", 101, 0.7f},
        {OrvelFontStyle::ToThePast(), "To the Past", &resources::return_of_ganon(), "font/return_of_ganon.ttf", 82,
         1.1f},
        {OrvelFontStyle::RobotMaster(), "Robot Master", &resources::megaman_2(), "font/megaman_2.ttf", 77, 0.65f},
        {OrvelFontStyle::Mana(), "Mana", &resources::manaspace(), "font/manaspace.ttf", 93, 0.9f},
        {OrvelFontStyle::Bros1(), "Bros. (1)", &resources::super_mario_bros_nes(), "font/super_mario_bros_nes.ttf", 193,
         0.65f},
    };
    // `font()` is compared by address, so the style must point at the very object the resource
    // function returns. The scales are compared exactly, without a tolerance.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.style.name(), c.name);
        EXPECT_EQ(c.style.font(), c.font);
        EXPECT_EQ(c.style.fontPath(), c.path);
        EXPECT_EQ(c.style.coverage().size(), c.coverage);
        EXPECT_EQ(c.style.sizeScale(), c.scale);
    }
    const OrvelFontStyle& classic = OrvelFontStyle::Classic();
    EXPECT_EQ(classic.name(), "Classic");
    EXPECT_EQ(classic.font(), nullptr);
    EXPECT_EQ(classic.fontPath(), std::nullopt);
    EXPECT_TRUE(classic.coverage().empty());
    EXPECT_EQ(classic.sizeScale(), 1.0f);
}

TEST(FontStyleTest, classicDrawsEverythingAndThePixelStylesExactlyTheirCoverageAndWhiteSpace) {
    // `draws` takes one UTF-16 unit, so half of a surrogate pair such as 0xD842 can reach it alone
    // and Classic has to accept that too.
    for (char16_t c : {u'a', u'\u00E9', u'\u3042', u'"', char16_t(0xD842)})
        EXPECT_TRUE(OrvelFontStyle::Classic().draws(c));
    EXPECT_TRUE(OrvelFontStyle::Classic().drawsAll("\xE3\x81\x82\xF0\xA0\xAE\xB7"));

    for (const OrvelFontStyle* style : PIXEL_STYLES) {
        SCOPED_TRACE(style->name());
        // The white space goes beyond ASCII: the no-break space, the ideographic space and the
        // line separator count as drawn in each pixel style.
        for (char16_t c : {u'A', u'Z', u'a', u'z', u'0', u'9', u' ', u'\t', u'\u00A0', u'\u3000', u'\u2028'})
            EXPECT_TRUE(style->draws(c)) << int(c);
        EXPECT_FALSE(style->draws(u'\u3042'));
        EXPECT_FALSE(style->draws(u'\u200B'));  // zero-width space is no white space here
        // Only Bros1, with the largest coverage of the six (193), has the accented letter.
        EXPECT_EQ(style->draws(u'\u00E9'), style == &OrvelFontStyle::Bros1());
        // An empty text holds nothing the font lacks, so it counts as drawn; one missing
        // character, as in the last line, is enough to refuse a whole text.
        EXPECT_TRUE(style->drawsAll(""));
        EXPECT_TRUE(style->drawsAll("Hi 42"));
        EXPECT_FALSE(style->drawsAll("Hi \xE3\x81\x82"));
    }
    const OrvelFontStyle& robot = OrvelFontStyle::RobotMaster();
    EXPECT_TRUE(robot.draws(u'\\'));
    EXPECT_FALSE(robot.draws(u'"'));
    const OrvelFontStyle& past = OrvelFontStyle::ToThePast();
    for (char16_t c : {u'(', u')', u'[', u']'})
        EXPECT_TRUE(past.draws(c));
    for (char16_t c : {u'{', u'}'})
        EXPECT_FALSE(past.draws(c));
}

}  // namespace
}  // namespace orv::design::theme
