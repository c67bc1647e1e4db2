#include "services/pictures/TitleScreenNames.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::services::pictures {
namespace {

namespace Names = TitleScreenNames;

const std::string REVISION = "950d44e25ebdbf20a58f198b34ec374b845a5395";

Names::Release releaseOf(const std::string& line) {
    auto release = Names::release(line);
    EXPECT_TRUE(release) << line;
    return release.value_or(Names::Release{});
}

TEST(TitleScreenNamesTest, KeysOfTitles) {
    const struct {
        std::string title;
        std::string key;
    } cases[] = {
        {"The Legend of Zelda", "legendofzelda"},
        {"Legend of Zelda, The", "legendofzelda"},
        {"Final Fantasy III", "finalfantasy3"},
        {"Final Fantasy 3", "finalfantasy3"},
        {"Boy and His Blob, A", "aboyhisblob"},
        // The first comma followed by an article decides: 'A Foo Bar, The', never 'The Foo, A Bar'.
        {"Foo, A Bar, The", "afobar"},
        {"Odyssey, An", "anodyssey"},
        // An article is a whole word: "Anna" and "Theatre" are no articles.
        {"Apple, Anna", "appleanna"},
        {"Ghost, Theatre", "ghosttheatre"},
        // Every run of white space is one space before the article moves.
        {"  Boy and His Blob,\t\v A  ", "aboyhisblob"},
        {"shougi", "shogi"},
        {"yuusha", "yusha"},
        {"hawaii", "hawai"},
        {"Tetris II", "tetris2"},
        {"Tetris 2", "tetris2"},
        {"Mega Man V", "megamanv"},
        {"Rock and Roll Racing", "rockrollracing"},
        {"Pok\xC3\xA9mon Pinball", "pokemonpinball"},
        {"Kirby's Adventure", "kirbysadventure"},
        {"!?... -- &", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Names::key(c.title), c.key) << c.title;
}

TEST(TitleScreenNamesTest, ReleasesOfLines) {
    const auto zelda = releaseOf("Legend of Zelda, The (USA) (Rev 1)");
    EXPECT_EQ(
        zelda,
        (Names::Release{
            .name = "Legend of Zelda, The (USA) (Rev 1)", .key = "legendofzelda", .regions = {"usa"}, .otherTags = 1}));
    const auto multi = releaseOf("Game (USA, Europe) (En,Fr,De)");
    EXPECT_EQ(multi.regions, (std::vector<std::string>{"usa", "europe"}));
    EXPECT_EQ(multi.otherTags, 1);
    EXPECT_EQ(multi.key, "game");
    // The region tag need not come first; its parts are trimmed and lower-cased, repeats kept.
    EXPECT_EQ(releaseOf("Game (Rev 1) ( Japan ,KOREA, japan )").regions,
              (std::vector<std::string>{"japan", "korea", "japan"}));
    EXPECT_EQ(releaseOf("Game (Hong Kong)").regions, std::vector<std::string>{"hong kong"});

    for (const std::string line : {"Game (En,Fr,De)", "Game (Rev 1)", "Game ()", "Game (USA, Mars)", "Game", "(USA)",
                                   "!!! (Japan)", "Game (USA"})
        EXPECT_EQ(Names::release(line), std::nullopt) << line;
}

TEST(TitleScreenNamesTest, ParsingLists) {
    const auto list = Names::NameList::parse("  " + REVISION +
                                             "  \r\n\n   \tTitle (USA)  \rOther (Japan)\r\n\nNot a release\n"
                                             "Title (Japan)\n\n");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->revision, REVISION);
    ASSERT_EQ(list->releases.size(), 3u);
    EXPECT_EQ(list->releases[0].name, "Title (USA)");
    EXPECT_EQ(list->releases[1].name, "Other (Japan)");
    EXPECT_EQ(list->releases[2].name, "Title (Japan)");
    ASSERT_EQ(list->byKey.size(), 2u);
    EXPECT_EQ(list->byKey.at("title"), (std::vector<Names::Release>{list->releases[0], list->releases[2]}));
    EXPECT_EQ(list->byKey.at("other"), std::vector<Names::Release>{list->releases[1]});

    const auto revisionAlone = Names::NameList::parse("\n" + REVISION + "\nGame (En)\n");
    ASSERT_TRUE(revisionAlone);
    EXPECT_TRUE(revisionAlone->releases.empty());
    EXPECT_TRUE(revisionAlone->byKey.empty());

    for (const std::string& text :
         {std::string("ABCDEF0123456789ABCDEF0123456789ABCDEF01\nGame (USA)"), REVISION.substr(1) + "\nGame (USA)",
          REVISION + "0\nGame (USA)", std::string("Game (USA)\n") + REVISION, std::string("\n \n\t"), std::string()})
        EXPECT_EQ(Names::NameList::parse(text), std::nullopt) << text;
}

TEST(TitleScreenNamesTest, RegionPreferences) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Names::regionPreference("en-GB"), (V{"uk", "europe", "australia", "usa", "world", "japan"}));
    EXPECT_EQ(Names::regionPreference("EN-gb"), Names::regionPreference("en-GB"));
    EXPECT_EQ(Names::regionPreference("en"), (V{"usa", "world", "europe", "japan"}));
    EXPECT_EQ(Names::regionPreference("en-US"), (V{"usa", "world", "europe", "japan"}));
    EXPECT_EQ(Names::regionPreference("ja-JP"), (V{"japan", "usa", "world", "europe"}));
    EXPECT_EQ(Names::regionPreference("ko"), (V{"korea", "usa", "world", "europe", "japan"}));
    EXPECT_EQ(Names::regionPreference("zh-Hant-HK"),
              (V{"taiwan", "hong kong", "asia", "usa", "world", "europe", "japan"}));
    EXPECT_EQ(Names::regionPreference("zh-tw").front(), "taiwan");
    EXPECT_EQ(Names::regionPreference("zh-HK"), (V{"china", "asia", "usa", "world", "europe", "japan"}));
    EXPECT_EQ(Names::regionPreference("fr-CA"), (V{"france", "europe", "canada", "usa", "world", "japan"}));
    EXPECT_EQ(Names::regionPreference("de").front(), "germany");
    EXPECT_EQ(Names::regionPreference("es").front(), "spain");
    EXPECT_EQ(Names::regionPreference("pt-BR").front(), "brazil");
    EXPECT_EQ(Names::regionPreference(""), (V{"usa", "world", "europe", "japan"}));
}

TEST(TitleScreenNamesTest, BestReleaseForALanguage) {
    const std::vector<Names::Release> releases{releaseOf("Title (Japan)"), releaseOf("Title (USA) (Rev 1)"),
                                               releaseOf("Title (Korea)"), releaseOf("Title (USA)")};
    EXPECT_EQ(Names::best(releases, "en").name, "Title (USA)");
    EXPECT_EQ(Names::best(releases, "ja").name, "Title (Japan)");
    EXPECT_EQ(Names::best(releases, "ko").name, "Title (Korea)");
    // A region the language does not name ranks behind every one it names.
    const std::vector<Names::Release> korea{releaseOf("Title (Korea)"), releaseOf("Title (Japan)")};
    EXPECT_EQ(Names::best(korea, "en").name, "Title (Japan)");
    // A release of several regions ranks by its best one.
    const std::vector<Names::Release> shared{releaseOf("Title (Europe)"), releaseOf("Title (Japan, USA)")};
    EXPECT_EQ(Names::best(shared, "en-GB").name, "Title (Europe)");
    EXPECT_EQ(Names::best(shared, "de").name, "Title (Europe)");
    EXPECT_EQ(Names::best(shared, "en").name, "Title (Japan, USA)");

    // Equal rank and tags: the smaller name in UTF-16 order, where U+1F600 comes before U+FF21.
    const std::vector<Names::Release> names{releaseOf("Title \xEF\xBC\xA1 (USA)"),
                                            releaseOf("Title \xF0\x9F\x98\x80 (USA)")};
    EXPECT_EQ(Names::best(names, "en").name, "Title \xF0\x9F\x98\x80 (USA)");
    // A full tie keeps the earlier one.
    const std::vector<Names::Release> twins{releaseOf("Title (USA)"), releaseOf("Title (USA)")};
    EXPECT_EQ(&Names::best(twins, "en"), &twins[0]);
}

}  // namespace
}  // namespace orv::services::pictures
