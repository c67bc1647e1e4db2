/*
 * Checks the player's text resources from three sides: how many entries each one has, what text
 * comes out for sample language tags, and whether two fonts cover the characters. The tests walk
 * one shared list of resources, and the fixture resolves them through a lookup on the real file
 * system, so the bundle must exist at ORV_BUNDLE_DIR. What the lookup logs is gathered, and one
 * test requires that it stay empty.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "feature/player/Res.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/resources/ResourceLookup.hpp"
#include "ui/text/FontCollection.hpp"
#include "ui/text/TextLayout.hpp"

namespace orv::feature::player {
namespace {

namespace res = ui::resources;
namespace strings = Res::string;

// Stores the addresses of what the accessors return, so those objects must outlive the list. It is
// kept by hand: a string left out here is skipped by the loops below, and a new one also moves the
// expected 20 and 172.
const std::vector<const res::TextResource*>& everyText() {
    static const std::vector<const res::TextResource*> all{
        &strings::action_back(),
        &strings::action_next(),
        &strings::action_open_now_playing(),
        &strings::action_pause(),
        &strings::action_play(),
        &strings::action_previous(),
        &strings::action_repeat(),
        &strings::action_shuffle(),
        &strings::action_stop(),
        &strings::loading_track(),
        &strings::nothing_playing(),
        &strings::now_playing_title(),
        &strings::repeat_all(),
        &strings::repeat_off(),
        &strings::repeat_one(),
        &strings::shuffle_off(),
        &strings::shuffle_on(),
        &strings::position_of_duration(),
        &strings::output_choose(),
        &strings::output_system_default(),
    };
    return all;
}

// The font test takes its languages from here, while the 9 entries per text are written out in the
// first test, so a tenth language changes both.
const std::vector<std::string> LANGUAGES{"en", "de", "es", "fr", "ja", "ko", "pt", "zh-CN", "zh-TW"};

class PlayerStringsTest : public ::testing::Test {
  protected:
    // Declared before the lookup, whose callback appends to it: members are destroyed in reverse
    // order, so the vector outlives the lookup.
    std::vector<std::string> logged;
    res::ResourceLookup lookup{std::make_shared<platform::files::PosixFileSystem>(), ORV_BUNDLE_DIR,
                               [this](std::string_view message) { logged.emplace_back(message); }};

    std::string text(const res::TextResource& resource, const std::string& tag,
                     std::span<const res::FormatArgument> arguments = {}) {
        return lookup.stringOf(resource, res::environmentForTag(tag), arguments);
    }
};

TEST_F(PlayerStringsTest, TwentyKeysNineteenInNineLanguagesAndTheTimeInTheDefaultOnly) {
    ASSERT_EQ(everyText().size(), 20u);
    std::size_t entries = 0;
    for (const res::TextResource* resource : everyText()) {
        SCOPED_TRACE(resource->key);
        EXPECT_EQ(resource->id, "string:" + resource->key);
        EXPECT_EQ(resource->items.size(), resource == &strings::position_of_duration() ? 1u : 9u);
        entries += resource->items.size();
    }
    // 19 texts with 9 entries each and the time pattern with one: 19 * 9 + 1 = 172.
    EXPECT_EQ(entries, 172u);
    EXPECT_EQ(&strings::repeat_all(), &strings::repeat_all()) << "built once and shared";

    // Several threads reaching an unread key at once get the one resource.
    std::vector<const res::TextResource*> seen(4);
    std::vector<std::thread> threads;
    // The slots exist before the first thread starts and each thread writes its own, so no lock is
    // needed; i is captured by value because the loop goes on changing it.
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &strings::shuffle_on(); });
    for (auto& thread : threads)
        thread.join();
    for (const auto* resource : seen)
        EXPECT_EQ(resource, &strings::shuffle_on());
}

TEST_F(PlayerStringsTest, TextsFollowTheLanguageAndTheTimePatternIsSharedByAll) {
    const std::vector<res::FormatArgument> times{"1:58", "2:38"};
    EXPECT_EQ(text(strings::position_of_duration(), "en", times), "1:58 / 2:38");
    EXPECT_EQ(text(strings::position_of_duration(), "de-DE", times), "1:58 / 2:38");
    EXPECT_EQ(text(strings::position_of_duration(), "ja", times), "1:58 / 2:38");
    EXPECT_EQ(text(strings::now_playing_title(), "de"), "Wiedergabe");
    // fr-CA is not one of the nine languages, so the regional tag has to end at the plain fr text.
    EXPECT_EQ(text(strings::action_play(), "fr-CA"), "Lire");
    EXPECT_EQ(text(strings::repeat_one(), "ko"), "한 트랙 반복");
    EXPECT_EQ(text(strings::loading_track(), "zh-Hans"), "正在加载曲目…");
    EXPECT_EQ(text(strings::loading_track(), "zh-HK"), "正在載入曲目…");
    int differing = 0;
    for (const res::TextResource* resource : everyText()) {
        SCOPED_TRACE(resource->key);
        const std::string english = text(*resource, "en");
        EXPECT_FALSE(english.empty());
        // The comparison adds 1 for each text whose two Chinese forms differ; the time pattern,
        // with its single entry, adds 0.
        differing += text(*resource, "zh-CN") != text(*resource, "zh-TW");
    }
    EXPECT_GE(differing, 8) << "Taiwan's own wording, not the mainland's";
    EXPECT_TRUE(logged.empty());
}

TEST_F(PlayerStringsTest, TheBaseFontAndUnifontDrawEveryCharacter) {
    platform::files::PosixFileSystem files;
    ui::text::FontCollection fonts;
    const std::string root = std::string(ORV_BUNDLE_DIR) + "/fonts/";
    fonts.add(
        "font:base",
        files.read(root + "com.morvane.orveltide.core.designsystem.resources/font/dotgothic16_regular.ttf", 64u << 20));
    fonts.add("font:unifont", files.read(root + "unifont.otf", 64u << 20));
    // These names must match the ones given to add above.
    const std::vector<std::string_view> chain{"font:base", "font:unifont"};
    for (const std::string& language : LANGUAGES) {
        for (const res::TextResource* resource : everyText()) {
            SCOPED_TRACE(language + " " + resource->key);
            EXPECT_TRUE(ui::text::uncoveredCharacters(fonts, text(*resource, language), chain).empty());
        }
    }
}

}  // namespace
}  // namespace orv::feature::player
