#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feature/favorites/Res.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/resources/ResourceLookup.hpp"

namespace orv::feature::favorites {
namespace {

namespace res = ui::resources;

class FavoritesStringsTest : public ::testing::Test {
  protected:
    std::vector<std::string> logged;
    res::ResourceLookup lookup{std::make_shared<platform::files::PosixFileSystem>(), ORV_BUNDLE_DIR,
                               [this](std::string_view message) { logged.emplace_back(message); }};
};

TEST_F(FavoritesStringsTest, EveryTextIsInTheLanguageAndItalianGetsTheDefault) {
    const auto de = res::environmentForTag("de-DE");
    EXPECT_EQ(lookup.stringOf(Res::string::favorite_games_title(), de), "Lieblingsspiele");
    EXPECT_EQ(lookup.stringOf(Res::string::favorite_tracks_title(), de), "Lieblingstitel");
    EXPECT_EQ(lookup.stringOf(Res::string::favorites_empty(), de),
              "Noch keine Favoriten. Klicke in der Bibliothek auf ein Herz, um einen hinzuzufügen.");
    EXPECT_EQ(lookup.stringOf(Res::string::favorites_loading(), de), "Wird geladen…");
    EXPECT_EQ(lookup.stringOf(Res::string::favorites_play_all(), de), "Alle abspielen");
    EXPECT_EQ(lookup.pluralOf(Res::plurals::track_count(), de, 1, std::vector<res::FormatArgument>{1}), "1 Titel");

    EXPECT_EQ(lookup.stringOf(Res::string::favorites_play_all(), res::environmentForTag("zh-TW")), "全部播放");
    EXPECT_EQ(lookup.stringOf(Res::string::favorite_games_title(), res::environmentForTag("zh-CN")), "收藏的游戏");
    EXPECT_EQ(lookup.stringOf(Res::string::favorite_games_title(), res::environmentForTag("zh-TW")), "最愛的遊戲");
    EXPECT_EQ(lookup.stringOf(Res::string::favorites_play_all(), res::environmentForTag("it")), "Play all");
    EXPECT_EQ(Res::plurals::track_count().id, "plurals:track_count");
    EXPECT_EQ(Res::string::favorites_empty().items.size(), 9u);
    EXPECT_TRUE(logged.empty());
}

TEST_F(FavoritesStringsTest, TheTrackCountFollowsEachLanguagesPluralRules) {
    struct Case {
        const char* tag;
        std::int64_t count;
        const char* expected;
    };
    const std::vector<Case> cases{
        {"fr", 0, "0 piste"}, {"fr", 1, "1 piste"},    {"fr", 25, "25 pistes"}, {"fr", 1000000, "1000000 de pistes"},
        {"en", 1, "1 track"}, {"en", 25, "25 tracks"}, {"ja", 1, "1 トラック"}, {"ko", 25, "트랙 25개"},
        {"pt", 1, "1 faixa"}, {"es", 25, "25 pistas"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookup.pluralOf(Res::plurals::track_count(), res::environmentForTag(c.tag), c.count,
                                  std::vector<res::FormatArgument>{c.count}),
                  c.expected)
            << c.tag << " " << c.count;
    }
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace orv::feature::favorites
