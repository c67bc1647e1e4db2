#include "core/catalog/SearchText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::core::catalog {
namespace {

struct FoldCase {
    std::string text;
    std::string folded;
};

TEST(SearchTextTest, FoldsCaseAccentsWidthKanaAndPunctuation) {
    const std::vector<FoldCase> cases{
        {"Pok\u00e9mon", "pokemon"},
        {"Poke\u0301mon", "pokemon"},
        {"POK\u00c9MON", "pokemon"},
        {"Stra\u00dfe", "strasse"},
        {"\u00c6sir", "aesir"},
        {"\u0152uvre", "oeuvre"},
        {"\u00de\u00f3r", "thor"},
        {"\u0141\u00f3d\u017a", "lodz"},
        {"Rock 'n' Roll Racing", "rock n roll racing"},
        {"Don't Pull", "dont pull"},
        {"Don\u2019t Pull", "dont pull"},
        {"\uff2d\uff45\uff47\uff41\u3000\uff2d\uff41\uff4e", "mega man"},
        {"\u30c9\u30e9\u30b4\u30f3", "\u3069\u3089\u3054\u3093"},
        {"\uff84\uff9e\uff97\uff7a\uff9e\uff9d", "\u3069\u3089\u3054\u3093"},
        {"\u3069\u3089\u3054\u3093", "\u3069\u3089\u3054\u3093"},
        {"\u30d1\u30c3\u30af\u30de\u30f3", "\u3071\u3063\u304f\u307e\u3093"},
        {"\uff8a\uff9f\uff6f\uff78\uff8f\uff9d", "\u3071\u3063\u304f\u307e\u3093"},
        {"\u30f4", "\u3094"},
        {"\uff73\uff9e", "\u3094"},
        {"\u3046\u3099", "\u3094"},
        {"\u306f\u309a", "\u3071"},
        {"a\u3099", "a"},
        {"\u3099\u304b", "\u304b"},
        {"\u304b \u3099", "\u304c"},                               // a pending separator is not in the buffer yet
        {"\u30b9\u30fc\u30d1\u30fc", "\u3059\u30fc\u3071\u30fc"},  // the prolonged sound mark stays
        {"\u30f7", "\u30f7"},
        {"\u304b\u309b", "\u304b"},  // the spacing voiced mark is a separator
        {"100%", "100"},
        {"-=Zelda=-", "zelda"},
        {"  F-Zero  ", "f zero"},
        {"!?!", ""},
        {"   ", ""},
        {"", ""},
        {"\u00d7\u014b", "\u014b"},       // × is a symbol, ŋ an unlisted letter
        {"\u0130stanbul", "istanbul"},    // root-locale lower case, then the dot above is a mark
        {"Mega Man \u2161", "mega man"},  // a letter number is no letter or decimal digit
        {"\uff11\uff12", "12"},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(SearchText::fold(c.text), c.folded) << c.text;
    }
}

TEST(SearchTextTest, AnAsciiTextFoldsAsTheSameTextDecoded) {
    // A trailing combining accent is dropped and ends no word, so it only sends the text the decoding way.
    const std::string accent = "\u0301";
    std::vector<std::string> texts = {"Rock 'n' Roll", "Don't", "R.B.I. Baseball", "  -=F-Zero=-  ", "'''", "A'B C"};
    for (int a = 1; a < 0x80; ++a) {
        for (int b = 1; b < 0x80; ++b)
            texts.push_back(std::string{static_cast<char>(a), static_cast<char>(b), 'x', static_cast<char>(a)});
    }
    for (const std::string& text : texts)
        ASSERT_EQ(SearchText::fold(text), SearchText::fold(text + accent)) << text;
}

// The folded form holds only letters, digits and single inner spaces, and folding it again changes nothing.
TEST(SearchTextTest, FoldIsIdempotentAndHasSingleInnerSpaces) {
    for (std::string text : {"  Ｍｅｇａ　Ｍａｎ -- 2 ", "R.B.I. Baseball", "ﾄﾞﾗｺﾞﾝ ｸｴｽﾄ III", "Æ  œ , ß!"}) {
        const std::string folded = SearchText::fold(text);
        EXPECT_EQ(SearchText::fold(folded), folded) << text;
        EXPECT_EQ(folded.find("  "), std::string::npos) << text;
        ASSERT_FALSE(folded.empty());
        EXPECT_NE(folded.front(), ' ');
        EXPECT_NE(folded.back(), ' ');
    }
}

TEST(SearchTextTest, KeyJoinsRunsOfInitialsOnASecondLine) {
    const std::vector<FoldCase> cases{
        {"R.B.I. Baseball", "r b i baseball\nrbi baseball"},
        {"Q R S", "q r s\nqrs"},
        {"X-Men Z", "x men z"},
        {"F-Zero", "f zero"},
        {"a b cd e f", "a b cd e f\nab cd ef"},
        {"Go A B", "go a b\ngo ab"},
        {"\u30c9 \u30e9 Quest", "\u3069 \u3089 quest\n\u3069\u3089 quest"},
        {"\U0001D400 \U0001D401", "\U0001D400 \U0001D401\n\U0001D400\U0001D401"},  // one code point each
        {"!!", ""},
    };
    for (const FoldCase& c : cases) {
        EXPECT_EQ(SearchText::key(c.text), c.folded) << c.text;
    }
}

}  // namespace
}  // namespace orv::core::catalog
