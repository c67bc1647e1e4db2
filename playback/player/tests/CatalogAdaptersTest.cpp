#include <gtest/gtest.h>

#include <map>

#include "core/preferences/PreferencesRepository.hpp"
#include "playback/player/CatalogPlaybackItemResolver.hpp"
#include "playback/player/PreferencesPlaybackModeStore.hpp"
#include "testing/TempDir.hpp"

namespace orv::playback::player {
namespace {

using core::catalog::PlayableTrack;

class MapCatalog final : public PlayableTrackCatalog {
  public:
    std::optional<PlayableTrack> getPlayableTrack(const std::string& trackId) override {
        const auto found = tracks.find(trackId);
        if (found == tracks.end())
            return std::nullopt;
        return found->second;
    }
    std::vector<std::optional<PlayableTrack>> getPlayableTracks(const std::vector<std::string>& trackIds) override {
        std::vector<std::optional<PlayableTrack>> out;
        for (const auto& id : trackIds)
            out.push_back(getPlayableTrack(id));
        return out;
    }
    std::map<std::string, PlayableTrack> tracks;
};

PlayableTrack playable(const std::string& id) {
    PlayableTrack p;
    p.track.id = id;
    p.track.gameId = "g42";
    p.track.sourceId = "src";
    p.track.subsongIndex = 3;
    p.track.position = 7;
    p.track.lengthMs = 90000;
    p.game.id = "g42";
    p.game.title = "Game";
    p.source.id = "src";
    p.source.location = "asset:nsf/game.nsf";
    return p;
}

TEST(CatalogAdaptersTest, ResolvedItemsCarryTheCatalogsDescription) {
    auto catalog = std::make_shared<MapCatalog>();
    std::vector<std::int32_t> asked;
    CatalogPlaybackItemResolver resolver(catalog, [&asked](std::int32_t position) {
        asked.push_back(position);
        return "Track " + std::to_string(position);
    });

    catalog->tracks["untitled"] = playable("untitled");
    auto titled = playable("titled");
    titled.track.title = "";
    titled.game.composers = {{"ann", "Ann", {}}, {"bo", "Bo", {}}};
    titled.game.artwork = "addon:p/artwork/g.png";
    titled.game.releaseYear = 1991;
    titled.track.fadeMs = 0;
    catalog->tracks["titled"] = titled;
    auto emptyComposer = playable("empty-composer");
    emptyComposer.track.title = "Song";
    emptyComposer.game.composers = {{"x", "", {}}};
    catalog->tracks["empty-composer"] = emptyComposer;

    const auto untitled = resolver.resolve("untitled");
    ASSERT_TRUE(untitled);
    EXPECT_EQ(*untitled,
              (api::ResolvedPlaybackItem{
                  api::PlaybackItem{"untitled", {"Track 7", "Game", std::nullopt, "emblem:g42", std::nullopt}},
                  api::AudioSourceRef{"src", "asset:nsf/game.nsf"},
                  3,
                  90000,
                  std::nullopt,
              }));
    EXPECT_EQ(asked, (std::vector<std::int32_t>{7}));

    const auto named = resolver.resolve("titled");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->item.metadata, (api::PlaybackMetadata{"", "Game", "Ann, Bo", "addon:p/artwork/g.png", 1991}));
    EXPECT_EQ(named->fadeMs, 0);
    EXPECT_EQ(resolver.resolve("empty-composer")->item.metadata.artist, std::nullopt);
    EXPECT_EQ(resolver.resolve("missing"), std::nullopt);

    const auto all = resolver.resolveAll({"titled", "missing", "untitled"});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_TRUE(all[0]);
    EXPECT_FALSE(all[1]);
    EXPECT_EQ(all[2]->item.id, "untitled");
}

TEST(CatalogAdaptersTest, ModesLiveInThePreferencesFile) {
    orv::testing::TempDir dir;
    const std::string path = (dir / "orveltide.preferences_pb").string();
    {
        PreferencesPlaybackModeStore store(core::preferences::createPreferencesRepository(path));
        EXPECT_EQ(store.load(), (api::PlaybackModes{api::RepeatMode::OFF, false}));
        store.save(api::PlaybackModes{api::RepeatMode::ONE, true});
        EXPECT_EQ(store.load(), (api::PlaybackModes{api::RepeatMode::ONE, true}));
    }
    PreferencesPlaybackModeStore reopened(core::preferences::createPreferencesRepository(path));
    EXPECT_EQ(reopened.load(), (api::PlaybackModes{api::RepeatMode::ONE, true}));
}

}  // namespace
}  // namespace orv::playback::player
