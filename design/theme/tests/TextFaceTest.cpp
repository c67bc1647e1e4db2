#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "design/theme/OrvelTextFace.hpp"

namespace orv::design::theme {
namespace {

ui::foundation::TextStyle bodyOf(float size) {
    ui::foundation::TextStyle style;
    style.fontSize = ui::unit::Sp{size};
    return style;
}

using Ranges = std::vector<std::pair<size_t, size_t>>;

Ranges rangesOf(const ui::text::AnnotatedString& styled) {
    Ranges ranges;
    for (const auto& span : styled.spans)
        ranges.emplace_back(span.start, span.end);
    return ranges;
}

TEST(TextFaceTest, pixelFontPartsKeepWordsWholeAndWhiteSpaceJoinsItsNeighbours) {
    const struct {
        const OrvelFontStyle& style;
        const char* text;
        Ranges expected;
    } cases[] = {
        {OrvelFontStyle::Chrono(), "Game Over", {{0, 9}}},
        {OrvelFontStyle::Chrono(), "Caf\xC3\xA9 Bar", {{5, 8}}},
        // Signs the pixel font lacks, among its letters, are base-font spans at the pixel font's size.
        {OrvelFontStyle::RobotMaster(), "\"Hi\"", {{0, 1}, {1, 3}, {3, 4}}},
        {OrvelFontStyle::Chrono(), "Go\xE2\x98\x85Go", {{0, 2}, {2, 3}, {3, 5}}},
        {OrvelFontStyle::RobotMaster(), "English (UK)", {{0, 8}, {8, 9}, {9, 11}, {11, 12}}},
        {OrvelFontStyle::RobotMaster(), "Tom & Jerry", {{0, 4}, {4, 5}, {5, 11}}},
        // A sign alone beside words in the base font keeps the base size.
        {OrvelFontStyle::Chrono(), "\xE3\x81\x8B \xE2\x98\x85 \xE3\x81\x8B", {}},
        {OrvelFontStyle::Chrono(), "\xE2\x98\x85 Hi", {{2, 4}}},
        {OrvelFontStyle::Mana(), "\xE3\x81\x8B\xE3\x81\xAA\xE6\xBC\xA2", {}},  // kana and kanji
        {OrvelFontStyle::Chrono(), "  Hi", {{0, 4}}},
        {OrvelFontStyle::Chrono(), "Hi  ", {{0, 4}}},
        {OrvelFontStyle::Chrono(), "   ", {}},
        {OrvelFontStyle::Chrono(), "", {}},
        // A decomposed accent counts as its letter: "Cafe" + U+0301 stays whole like the precomposed word.
        {OrvelFontStyle::Chrono(), "Cafe\xCC\x81 Bar", {{6, 9}}},
        // An ideograph beyond the BMP is one letter the font lacks, so its word stays whole.
        {OrvelFontStyle::Chrono(),
         "A\xF0\xA0\xAE\xB7"
         "B",
         {}},
        {OrvelFontStyle::Chrono(), "Hi \xE3\x81\x82 Yo", {{0, 2}, {5, 7}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const OrvelTextFace face{&c.style, c.style.font()->id};
        const auto styled = face.styled(c.text, bodyOf(16));
        EXPECT_EQ(styled.text, c.text);
        EXPECT_EQ(rangesOf(styled), c.expected);
    }
}

TEST(TextFaceTest, spansSetTheFamilyAndTheScaledSizeOnlyAndClassicOrNoFamilyLeavesTextAlone) {
    const OrvelTextFace chrono{&OrvelFontStyle::Chrono(), "font:chrono_trigger"};
    const auto styled = chrono.styled("Hi", bodyOf(16));
    ASSERT_EQ(styled.spans.size(), 1u);
    ui::text::SpanStyle expected;
    expected.fontFamily = "font:chrono_trigger";
    expected.fontSize = 16.f * 1.4f;
    EXPECT_EQ(styled.spans[0].style, expected);
    EXPECT_FLOAT_EQ(*styled.spans[0].style.fontSize, 22.4f);

    const OrvelTextFace robot{&OrvelFontStyle::RobotMaster(), "font:megaman_2"};
    EXPECT_FLOAT_EQ(*robot.styled("Hi", bodyOf(16)).spans.at(0).style.fontSize, 10.4f);

    // A bracket the font lacks keeps the base font (no family) at the scaled size.
    const auto bracketed = robot.styled("(Hi)", bodyOf(16));
    ASSERT_EQ(bracketed.spans.size(), 3u);
    EXPECT_FALSE(bracketed.spans[0].style.fontFamily);
    EXPECT_FLOAT_EQ(*bracketed.spans[0].style.fontSize, 10.4f);
    EXPECT_EQ(bracketed.spans[1].style.fontFamily, "font:megaman_2");

    EXPECT_TRUE(OrvelTextFace{}.styled("Hi", bodyOf(16)).spans.empty());
    EXPECT_TRUE((OrvelTextFace{&OrvelFontStyle::Chrono(), std::nullopt}.styled("Hi", bodyOf(16)).spans.empty()));
}

}  // namespace
}  // namespace orv::design::theme
