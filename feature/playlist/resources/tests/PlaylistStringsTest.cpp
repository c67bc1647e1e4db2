#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "feature/playlist/resources/Res.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/resources/ResourceLookup.hpp"

namespace orv::feature::playlist::resources {
namespace {

namespace res = ui::resources;

class PlaylistStringsTest : public ::testing::Test {
  protected:
    std::vector<std::string> logged;
    res::ResourceLookup lookup{std::make_shared<platform::files::PosixFileSystem>(), ORV_BUNDLE_DIR,
                               [this](std::string_view message) { logged.emplace_back(message); }};

    std::string text(const res::TextResource& resource, const char* tag) {
        return lookup.stringOf(resource, res::environmentForTag(tag));
    }
    std::string plural(const res::PluralResource& resource, const char* tag, std::int64_t count) {
        const std::vector<res::FormatArgument> arguments{res::FormatArgument(count)};
        return lookup.pluralOf(resource, res::environmentForTag(tag), count, arguments);
    }
};

TEST_F(PlaylistStringsTest, EveryLanguageHasItsOwnTextsAndEnglishServesTheRest) {
    struct Case {
        const res::TextResource& resource;
        const char* tag;
        const char* expected;
    };
    const std::vector<Case> cases{
        {Res::string::playlist_title(), "en", "Playlist"},
        {Res::string::playlist_title(), "en-GB", "Playlist"},
        {Res::string::playlist_title(), "es", "Lista de reproducción"},
        {Res::string::playlist_title(), "ko", "재생목록"},
        {Res::string::playlist_title(), "zh-CN", "播放列表"},
        {Res::string::playlist_title(), "zh-Hant", "播放清單"},
        {Res::string::playlist_clear_question(), "de", "Alle Titel aus der Playlist entfernen?"},
        {Res::string::playlist_clear_question(), "fr", "Retirer toutes les pistes de la playlist\u202f?"},
        {Res::string::playlist_error_no_app(), "en",
         "No file chooser is available on this desktop. To export or import playlists, install xdg-desktop-portal-gtk, "
         "zenity or kdialog."},
        {Res::string::action_shuffle(), "ja", "シャッフル"},
        {Res::string::repeat_one(), "pt-BR", "Repetir uma"},
        {Res::string::playlist_loading(), "it", "Loading the playlist…"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.resource, c.tag), c.expected) << c.resource.id << " in " << c.tag;
    EXPECT_EQ(Res::string::action_dismiss().id, "string:action_dismiss");
    EXPECT_EQ(Res::string::action_dismiss().items.size(), 9u);
    EXPECT_EQ(Res::plurals::playlist_missing().id, "plurals:playlist_missing");
    EXPECT_TRUE(logged.empty());
}

TEST_F(PlaylistStringsTest, PluralsTakeTheCountTwiceAndFollowEachLanguagesForms) {
    struct Case {
        const char* tag;
        std::int64_t count;
        const char* expected;
    };
    const std::vector<Case> added{
        {"en", 1, "1 track added to the playlist"},
        {"en", 3, "3 tracks added to the playlist"},
        {"de", 2, "2 Titel zur Playlist hinzugefügt"},
        {"fr", 0, "0 piste ajoutée à la playlist"},
        {"fr", 1000000, "1000000 de pistes ajoutées à la playlist"},
        {"fr", 12, "12 pistes ajoutées à la playlist"},
        {"es", 1000000, "1000000 de pistas añadidas a la lista de reproducción"},
        {"pt", 1000000, "1000000 de faixas adicionadas à playlist"},
        {"ja", 1, "プレイリストに1トラックを追加しました"},
        {"zh-TW", 5, "已將 5 首曲目加入播放清單"},
    };
    for (const Case& c : added)
        EXPECT_EQ(plural(Res::plurals::playlist_added_tracks(), c.tag, c.count), c.expected) << c.tag << c.count;
    EXPECT_EQ(plural(Res::plurals::playlist_missing(), "de", 1), "1 Titel ist nicht in deiner Bibliothek");
    EXPECT_EQ(plural(Res::plurals::playlist_missing(), "de", 2), "2 Titel sind nicht in deiner Bibliothek");
    EXPECT_EQ(plural(Res::plurals::playlist_exported(), "ko", 4), "트랙 4개를 내보냈어요");
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace orv::feature::playlist::resources
