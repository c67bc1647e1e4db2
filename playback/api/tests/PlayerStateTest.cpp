#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "playback/api/PlayerState.hpp"
#include "playback/api/TimingPolicy.hpp"

namespace orv::playback::api {
namespace {

PlaybackItem item(const std::string& id) {
    return PlaybackItem{id, PlaybackMetadata{"Title " + id, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
}

PlayerState stateOf(int size, std::int32_t current, RepeatMode repeat, bool shuffle = false,
                    std::vector<std::int32_t> order = {}) {
    PlayerState state;
    for (int i = 0; i < size; ++i)
        state.queue.push_back(item(std::string(1, static_cast<char>('a' + i))));
    state.currentIndex = current;
    state.repeatMode = repeat;
    state.shuffleEnabled = shuffle;
    state.playOrder = std::move(order);
    return state;
}

struct DerivedCase {
    const char* name;
    PlayerState state;
    bool hasNext;
    std::optional<std::int32_t> previous;
};

TEST(PlayerStateTest, DerivedValuesFollowThePlayOrder) {
    const std::vector<DerivedCase> cases = {
        {"empty under OFF", stateOf(0, -1, RepeatMode::OFF), false, std::nullopt},
        {"empty under ALL", stateOf(0, -1, RepeatMode::ALL), false, std::nullopt},
        {"no current item under ALL", stateOf(3, -1, RepeatMode::ALL), true, std::nullopt},
        {"shuffled [2,0,1] at index 0", stateOf(3, 0, RepeatMode::OFF, true, {2, 0, 1}), true, 2},
        {"shuffled first place under OFF", stateOf(3, 2, RepeatMode::OFF, true, {2, 0, 1}), true, std::nullopt},
        {"shuffled first place under ONE", stateOf(3, 2, RepeatMode::ONE, true, {2, 0, 1}), true, std::nullopt},
        {"shuffled first place under ALL", stateOf(3, 2, RepeatMode::ALL, true, {2, 0, 1}), true, 1},
        {"shuffled last place under OFF", stateOf(3, 1, RepeatMode::OFF, true, {2, 0, 1}), false, 0},
        {"shuffled last place under ALL", stateOf(3, 1, RepeatMode::ALL, true, {2, 0, 1}), true, 0},
        {"order of another length is ignored", stateOf(3, 0, RepeatMode::OFF, true, {2, 0}), true, std::nullopt},
        {"order ignored while shuffle is off", stateOf(3, 1, RepeatMode::OFF, false, {2, 0, 1}), true, 0},
        {"current index missing from the order", stateOf(3, 1, RepeatMode::ALL, true, {2, 0, 0}), true, std::nullopt},
        {"natural last place under ONE", stateOf(3, 2, RepeatMode::ONE), false, 1},
        {"current index past the end", stateOf(3, 3, RepeatMode::ALL), true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.state.hasNext(), c.hasNext);
        EXPECT_EQ(c.state.previousIndex(), c.previous);
    }
}

TEST(PlayerStateTest, CurrentItemIsTestedAgainstTheQueue) {
    EXPECT_EQ(stateOf(3, 1, RepeatMode::OFF).currentItem(), item("b"));
    EXPECT_EQ(stateOf(3, -1, RepeatMode::OFF).currentItem(), std::nullopt);
    EXPECT_EQ(stateOf(3, 3, RepeatMode::OFF).currentItem(), std::nullopt);
}

TEST(PlayerStateTest, RepeatModeCyclesThroughAllThree) {
    EXPECT_EQ(next(RepeatMode::OFF), RepeatMode::ALL);
    EXPECT_EQ(next(RepeatMode::ALL), RepeatMode::ONE);
    EXPECT_EQ(next(RepeatMode::ONE), RepeatMode::OFF);
    for (RepeatMode mode : {RepeatMode::OFF, RepeatMode::ALL, RepeatMode::ONE}) {
        EXPECT_EQ(next(next(next(mode))), mode);
    }
}

TEST(PlayerStateTest, TimingPolicyChecksLengthFirstThenFade) {
    struct Case {
        std::int64_t length;
        std::int64_t fade;
        const char* message;
    };
    const std::vector<Case> cases = {
        {0, 0, "defaultLengthMs must be positive"},
        {-1, -1, "defaultLengthMs must be positive"},
        {1, -1, "defaultFadeMs must not be negative"},
    };
    for (const auto& c : cases) {
        try {
            TimingPolicy(c.length, c.fade);
            ADD_FAILURE() << "no failure for " << c.length << ", " << c.fade;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    const TimingPolicy policy(1, 0);
    EXPECT_EQ(policy.defaultLengthMs(), 1);
    EXPECT_EQ(policy.defaultFadeMs(), 0);
}

TEST(PlayerStateTest, ItemsDifferOnAnyMetadataFieldAndPrintTheirMetadata) {
    const PlaybackItem base{"t", PlaybackMetadata{"T", "G", "Ann, Bo", "emblem:g", 1990}};
    EXPECT_EQ(base, (PlaybackItem{"t", PlaybackMetadata{"T", "G", "Ann, Bo", "emblem:g", 1990}}));
    std::vector<PlaybackItem> changed(5, base);
    changed[0].metadata.title = "U";
    changed[1].metadata.album.reset();
    changed[2].metadata.artist = "Ann";
    changed[3].metadata.artworkUri = "addon:p/artwork/x.png";
    changed[4].metadata.year = 1991;
    for (const auto& other : changed)
        EXPECT_NE(base, other);

    std::ostringstream text;
    text << PlaybackMetadata{"T", std::nullopt, "Ann, Bo", "emblem:g", 1990};
    EXPECT_EQ(text.str(), "PlaybackMetadata(title=T, album=null, artist=Ann, Bo, artworkUri=emblem:g, year=1990)");
}

}  // namespace
}  // namespace orv::playback::api
