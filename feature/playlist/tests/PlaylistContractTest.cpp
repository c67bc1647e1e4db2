#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/model/TextForm.hpp"
#include "feature/playlist/PlaylistContract.hpp"

namespace orv::feature::playlist {
namespace {

using Letters = std::vector<std::string>;

TEST(PlaylistContractTest, MovedPutsTheElementAtTheTargetOfTheShortenedList) {
    const Letters abcd{"a", "b", "c", "d"};
    struct Case {
        std::int32_t from;
        std::int32_t to;
        Letters expected;
    };
    const std::vector<Case> cases{
        {0, 2, {"b", "c", "a", "d"}},
        {3, 0, {"d", "a", "b", "c"}},
        {1, 1, abcd},
        {0, 3, {"b", "c", "d", "a"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moved(abcd, c.from, c.to), c.expected) << c.from << " to " << c.to;
    const Letters ab{"a", "b"};
    EXPECT_EQ(moved(ab, 1, 0), (Letters{"b", "a"}));
    EXPECT_EQ(moved(ab, 0, 1), (Letters{"b", "a"}));
}

TEST(PlaylistContractTest, MovedRefusesIndexesOutsideTheListAndKeepsTheReceiver) {
    const Letters abcd{"a", "b", "c", "d"};
    EXPECT_THROW(moved(abcd, 4, 0), std::out_of_range);
    EXPECT_THROW(moved(abcd, 0, 4), std::out_of_range);
    EXPECT_THROW(moved(abcd, -1, 0), std::out_of_range);
    EXPECT_THROW(moved(Letters{}, 0, 0), std::out_of_range);
    EXPECT_EQ(abcd, (Letters{"a", "b", "c", "d"}));
}

TEST(PlaylistContractTest, RecordsCompareByValueAndWriteTheirTextForms) {
    namespace i = playlist_intent;
    EXPECT_EQ(PlaylistIntent(i::Move{5, std::nullopt}), PlaylistIntent(i::Move{5, std::nullopt}));
    EXPECT_NE(PlaylistIntent(i::Move{5, std::nullopt}), PlaylistIntent(i::Move{5, 7}));
    EXPECT_NE(PlaylistIntent(i::Export{}), PlaylistIntent(i::Import{}));
    using core::model::textOf;
    EXPECT_EQ(textOf(PlaylistIntent(i::Move{5, std::nullopt})), "Move(entryId=5, before=null)");
    EXPECT_EQ(textOf(PlaylistIntent(i::Move{5, 7})), "Move(entryId=5, before=7)");
    EXPECT_EQ(textOf(PlaylistIntent(i::PlayTrack{3})), "PlayTrack(entryId=3)");
    EXPECT_EQ(textOf(PlaylistIntent(i::ToggleFavorite{"s:0"})), "ToggleFavorite(trackId=s:0)");
    EXPECT_EQ(textOf(PlaylistIntent(i::PlayAll{})), "PlayAll");
    EXPECT_EQ(textOf(PlaylistIntent(i::CycleRepeatMode{})), "CycleRepeatMode");
    EXPECT_EQ(textOf(PlaylistEffect(playlist_effect::Share{})), "Share");
    EXPECT_EQ(textOf(Playing{}), "Playing(trackId=null, shuffleEnabled=false, repeatMode=OFF)");
    EXPECT_EQ(textOf(PlaylistState{}),
              "PlaylistState(isLoading=true, tracks=[], working=null, shuffleEnabled=false, repeatMode=OFF)");
    const PlaylistTrackItem untitled{.entryId = 1, .track = {.id = "s:0", .position = 2, .gameTitle = "G"}};
    EXPECT_EQ(textOf(untitled),
              "PlaylistTrackItem(entryId=1, trackId=s:0, title=null, position=2, gameTitle=G, "
              "lengthMs=null, isCurrent=false, isFavorite=false, artwork=null)");
}

}  // namespace
}  // namespace orv::feature::playlist
