/*
 * Checks the library's texts from two ends. Counts, plural categories and characters are read from
 * the string tables under ORV_SOURCE_DIR, while the wording a language tag leads to is looked up
 * in the bundle under ORV_BUNDLE_DIR. The font test joins the two: texts from the tables, font
 * from the bundle. Both macros have to be defined for this target, and the bundle has to be in
 * place before the tests run.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feature/library/Res.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/text/Utf8.hpp"
#include "tools/strings/StringSources.hpp"
#include "ui/resources/PluralCategory.hpp"
#include "ui/resources/ResourceLookup.hpp"
#include "ui/text/FontFace.hpp"

namespace orv::feature::library {
namespace {

namespace res = ui::resources;
namespace strings = tools::strings;

strings::ModuleSources sources() {
    return strings::readModuleSources(std::string(ORV_SOURCE_DIR) + "/feature/library/resources/strings");
}

// The returned lookup writes its messages into `logged` through a captured reference, so the
// vector must outlive it; the tests declare it first for that reason.
res::ResourceLookup lookup(std::vector<std::string>& logged) {
    return res::ResourceLookup(std::make_shared<platform::files::PosixFileSystem>(), ORV_BUNDLE_DIR,
                               [&](std::string_view message) { logged.emplace_back(message); });
}

// The tables before DEFAULT_LOCALE are the translations. They hold every default string but the
// one marked default-only: 54 - 1 = 53. A new string or plural therefore means new counts here.
TEST(LibraryStringsTest, EveryKeyHasNineLanguagesButTheTrackNumberWhichHasTheDefaultOnly) {
    const strings::ModuleSources all = sources();
    const auto& defaults = all[strings::DEFAULT_LOCALE];
    EXPECT_EQ(defaults.strings.size(), 54u);
    EXPECT_EQ(defaults.plurals.size(), 2u);
    EXPECT_EQ(defaults.defaultOnly, std::set<std::string>{"track_numbered"});
    for (size_t i = 0; i < strings::DEFAULT_LOCALE; ++i) {
        SCOPED_TRACE(strings::TABLE_LOCALES[i].source);
        EXPECT_EQ(all[i].strings.size(), 53u);
        EXPECT_FALSE(all[i].strings.contains("track_numbered"));
        EXPECT_EQ(all[i].plurals.size(), 2u);
    }
    // The same rule seen through Res: one item for the text that has the default only, nine for a
    // text in every language.
    EXPECT_EQ(Res::string::track_numbered().items.size(), 1u);
    EXPECT_EQ(Res::string::system_fds().items.size(), 9u);
    EXPECT_EQ(Res::plurals::game_count().id, "plurals:game_count");
}

// Covers exact languages and fallbacks. de-AT gets the German text, zh-TW and zh-Hant-HK get
// traditional characters and zh-CN simplified ones. "it" gets the English default, and so does
// "de" for track_numbered. No arguments are passed, so that text keeps its placeholders.
TEST(LibraryStringsTest, EachLanguageShowsItsOwnTexts) {
    std::vector<std::string> logged;
    const res::ResourceLookup texts = lookup(logged);
    struct Case {
        // A reference, so the resource has to outlive the list of cases.
        const res::TextResource& resource;
        const char* tag;
        const char* expected;
    };
    const std::vector<Case> cases{
        {Res::string::game_play_all(), "en-US", "Play all"}, {Res::string::game_play_all(), "de-AT", "Alle abspielen"},
        {Res::string::system_nes(), "ja-JP", "ファミコン"},  {Res::string::system_snes(), "ja", "スーパーファミコン"},
        {Res::string::system_md(), "ja", "メガドライブ"},    {Res::string::system_pce(), "ja", "PCエンジン"},
        {Res::string::tracks_title(), "zh-TW", "曲目"},      {Res::string::library_title(), "zh-Hant-HK", "遊戲"},
        {Res::string::library_title(), "zh-CN", "游戏"},     {Res::string::library_loading(), "ko", "불러오는 중…"},
        {Res::string::track_numbered(), "de", "%1$s. %2$s"}, {Res::string::label_other_titles(), "it", "Also known as"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts.stringOf(c.resource, res::environmentForTag(c.tag)), c.expected) << c.resource.id << c.tag;
    // Falling back to a wider language or to the default is a normal answer and must not be
    // logged.
    EXPECT_TRUE(logged.empty());
}

TEST(LibraryStringsTest, EveryQuantityFindsATextOfItsCategory) {
    const strings::ModuleSources all = sources();
    for (size_t i = 0; i < all.size(); ++i) {
        const strings::TableLocale& locale = strings::TABLE_LOCALES[i];
        // A table without a language code is judged by the English plural rules.
        const std::string language = locale.language.empty() ? "en" : std::string(locale.language);
        for (const auto& [key, texts] : all[i].plurals) {
            for (std::int64_t quantity : {0, 1, 2, 21, 1000000}) {
                const auto category =
                    res::pluralCategoryName(res::pluralCategoryFor(language, locale.region, quantity));
                EXPECT_TRUE(texts.contains(std::string(category)))
                    << locale.source << " " << key << " " << quantity << " " << category;
            }
        }
    }
    std::vector<std::string> logged;
    const res::ResourceLookup texts = lookup(logged);
    // `n` is used twice: it picks the plural form and is the number put into the text.
    auto games = [&](const char* tag, std::int64_t n) {
        return texts.pluralOf(Res::plurals::game_count(), res::environmentForTag(tag), n,
                              std::vector<res::FormatArgument>{n});
    };
    // French treats 0 as singular and has a form of its own for a million, which is why both are
    // among the quantities above.
    EXPECT_EQ(games("fr", 0), "0 jeu");
    EXPECT_EQ(games("fr", 1000000), "1000000 de jeux");
    EXPECT_EQ(games("pt-BR", 1), "1 jogo");
    EXPECT_EQ(games("es", 21), "21 juegos");
    EXPECT_EQ(games("de", 1), "1 Spiel");
    EXPECT_EQ(games("ja", 1), "1本");
}

TEST(LibraryStringsTest, TheFontChainDrawsEveryCharacter) {
    platform::files::PosixFileSystem files;
    const ui::text::FontFace unifont("font:unifont",
                                     files.read(std::string(ORV_BUNDLE_DIR) + "/fonts/unifont.otf", 64u << 20));
    // Only this one font is asked, so every code point in the tables needs a glyph in it, those of
    // placeholders included.
    for (const strings::LanguageSource& language : sources()) {
        auto check = [&](const std::string& key, const std::string& text) {
            platform::text::forEachCodePoint(text, [&](char32_t c) {
                EXPECT_TRUE(unifont.hasGlyph(c)) << key << " U+" << std::hex << static_cast<int>(c);
            });
        };
        for (const auto& [key, text] : language.strings)
            check(key, text);
        for (const auto& [key, texts] : language.plurals) {
            for (const auto& [category, text] : texts)
                check(key, text);
        }
    }
}

// The query is itself a placeholder here. It has to come out unchanged, which means inserted text
// is not taken for part of the pattern.
TEST(LibraryStringsTest, AQueryIsShownAsTyped) {
    std::vector<std::string> logged;
    const res::ResourceLookup texts = lookup(logged);
    for (const char* tag : {"en", "de", "fr", "ja", "zh-TW"}) {
        const std::string shown = texts.stringOf(Res::string::search_nothing_found(), res::environmentForTag(tag),
                                                 std::vector<res::FormatArgument>{"%1$s"});
        EXPECT_NE(shown.find("%1$s"), std::string::npos) << tag;
    }
    // A pattern left unfilled would also contain "%1$s" and pass the loop above; these exact
    // comparisons show that the argument really is put in.
    EXPECT_EQ(texts.stringOf(Res::string::search_nothing_found(), res::environmentForTag("de"),
                             std::vector<res::FormatArgument>{"zel"}),
              "Nichts gefunden für „zel“.");
    EXPECT_EQ(texts.stringOf(Res::string::search_nothing_found(), res::environmentForTag("ja"),
                             std::vector<res::FormatArgument>{"zel"}),
              "「zel」に一致するものはありません。");
}

}  // namespace
}  // namespace orv::feature::library
