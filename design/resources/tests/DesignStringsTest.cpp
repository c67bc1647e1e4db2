#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "design/resources/Res.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/resources/ResourceLookup.hpp"

namespace orv::design::resources {
namespace {

namespace res = ui::resources;

TEST(DesignStringsTest, LabelsFollowTheLanguageAndTheNameHasOneText) {
    std::vector<std::string> logged;
    const res::ResourceLookup lookup(std::make_shared<platform::files::PosixFileSystem>(), ORV_BUNDLE_DIR,
                                     [&](std::string_view message) { logged.emplace_back(message); });
    struct Case {
        const res::TextResource& resource;
        const char* tag;
        const char* expected;
    };
    const std::vector<Case> cases{
        {Res::string::action_add_favorite(), "en", "Add to favorites"},
        {Res::string::action_add_favorite(), "de-DE", "Zu Favoriten hinzufügen"},
        {Res::string::action_remove_favorite(), "de", "Aus Favoriten entfernen"},
        {Res::string::action_add_to_playlist(), "es-MX", "Añadir a la lista de reproducción"},
        {Res::string::action_remove_from_playlist(), "fr", "Retirer de la playlist"},
        {Res::string::action_clear(), "ja-JP", "テキストを消去"},
        {Res::string::action_remove_favorite(), "ko", "즐겨찾기에서 삭제"},
        {Res::string::action_add_favorite(), "pt-BR", "Adicionar aos favoritos"},
        {Res::string::action_remove_favorite(), "zh-Hans", "取消收藏"},
        {Res::string::action_add_to_playlist(), "zh-HK", "加入播放清單"},
        {Res::string::app_name(), "de", "Orveltide"},
        {Res::string::app_name(), "zh-TW", "Orveltide"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lookup.stringOf(c.resource, res::environmentForTag(c.tag)), c.expected) << c.resource.id;
    }
    EXPECT_EQ(Res::string::action_clear().id, "string:action_clear");
    EXPECT_EQ(Res::string::action_clear().items.size(), 9u);
    EXPECT_EQ(Res::string::app_name().items.size(), 1u);
    EXPECT_TRUE(logged.empty());
}

TEST(DesignStringsTest, TheUntitledTrackTakesItsPosition) {
    const res::ResourceLookup lookup(std::make_shared<platform::files::PosixFileSystem>(), ORV_BUNDLE_DIR,
                                     [](std::string_view) {});
    EXPECT_EQ(lookup.stringOf(Res::string::track_placeholder(), res::environmentForTag("en"),
                              std::vector<res::FormatArgument>{std::int64_t{7}}),
              "Track 7");
    EXPECT_EQ(lookup.stringOf(Res::string::track_placeholder(), res::environmentForTag("de"),
                              std::vector<res::FormatArgument>{std::int64_t{7}}),
              "Titel 7");
    EXPECT_EQ(lookup.stringOf(Res::string::track_placeholder(), res::environmentForTag("ja"),
                              std::vector<res::FormatArgument>{std::int64_t{12}}),
              "トラック 12");
}

}  // namespace
}  // namespace orv::design::resources
