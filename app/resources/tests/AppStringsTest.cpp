#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/resources/Res.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/resources/ResourceLookup.hpp"

namespace orv::app::resources {
namespace {

namespace res = ui::resources;

std::vector<const res::TextResource*> allKeys() {
    namespace s = Res::string;
    return {&s::action_apps(),
            &s::action_credits(),
            &s::action_ok(),
            &s::action_reload(),
            &s::action_search(),
            &s::action_settings(),
            &s::app_name(),
            &s::other_window_handed_over(),
            &s::other_window_without(),
            &s::tab_consoles(),
            &s::tab_favorites(),
            &s::tab_games(),
            &s::tab_playlist(),
            &s::tab_tracks(),
            &s::user_data_lost_favorite_games(),
            &s::user_data_lost_favorite_tracks(),
            &s::user_data_lost_history(),
            &s::user_data_lost_playlist(),
            &s::user_data_mended(),
            &s::user_data_mended_lost(),
            &s::user_data_not_saved(),
            &s::user_data_unavailable()};
}

TEST(AppStringsTest, GermanForEveryKeyButTheNameWhichHasOneText) {
    std::vector<std::string> logged;
    const res::ResourceLookup lookup(std::make_shared<platform::files::PosixFileSystem>(), ORV_BUNDLE_DIR,
                                     [&](std::string_view message) { logged.emplace_back(message); });
    const auto german = res::environmentForTag("de");
    const auto english = res::environmentForTag("en");
    int differing = 0;
    for (const res::TextResource* key : allKeys()) {
        const std::string de = lookup.stringOf(*key, german);
        EXPECT_FALSE(de.empty()) << key->id;
        if (de != lookup.stringOf(*key, english))
            ++differing;
    }
    // "OK" and "Playlist" (a tab, and a kind of data a mend lost) are the same words in German and English.
    EXPECT_EQ(differing, 18);
    EXPECT_EQ(lookup.stringOf(Res::string::tab_games(), german), "Spiele");
    EXPECT_EQ(lookup.stringOf(Res::string::action_ok(), german), "OK");
    EXPECT_EQ(Res::string::app_name().items.size(), 1u);
    EXPECT_EQ(Res::string::tab_tracks().items.size(), 9u);
    for (const char* tag : {"de", "ja", "zh-TW"})
        EXPECT_EQ(lookup.stringOf(Res::string::app_name(), res::environmentForTag(tag)), "Orveltide");
    EXPECT_TRUE(logged.empty());
}

}  // namespace
}  // namespace orv::app::resources
