#include "feature/player/PlayerContract.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace orv::feature::player {
namespace {

namespace api = playback::api;
using api::PlaybackStatus;
using api::RepeatMode;

api::PlaybackItem item(std::string id, std::string title = "Track", std::optional<std::string> artwork = {}) {
    return {std::move(id), {std::move(title), "Star Harbor", "K. Ito", std::move(artwork), 1989}};
}

// Three tracks, each with its own artwork, in queue order.
api::PlayerState threeTracks(std::int32_t current, RepeatMode repeat) {
    api::PlayerState s;
    s.status = PlaybackStatus::READY;
    s.queue = {item("a", "A", "art:a"), item("b", "B", "art:b"), item("c", "C", "art:c")};
    s.currentIndex = current;
    s.repeatMode = repeat;
    return s;
}

template <typename T>
std::string text(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

TEST(PlayerContractTest, TheStateOfEachControllerState) {
    struct Case {
        const char* name;
        api::PlayerState state;
        std::function<void(PlayerUiState&)> expect;  // applied to the state of an empty queue
        std::set<std::string> favorites{};
        std::set<std::string> playlist{};
    };
    const auto withTrack = [](PlayerUiState& ui, const std::string& key, const std::string& title,
                              std::optional<std::string> artwork) {
        ui.hasTrack = true;
        ui.title = title;
        ui.album = "Star Harbor";
        ui.artist = "K. Ito";
        ui.artwork = std::move(artwork);
        ui.year = 1989;
        ui.trackKey = key;
    };
    // Track b of three, loaded for a minute, with both neighbours.
    const auto middle = [&](PlayerUiState& ui) {
        withTrack(ui, "1:b", "B", "art:b");
        ui.durationMs = 60000;
        ui.canSkipNext = ui.hasPreviousTrack = ui.hasNextTrack = true;
        ui.previousArtwork = "art:a";
        ui.nextArtwork = "art:c";
    };
    api::PlayerState empty;
    empty.positionMs = 1200;
    empty.durationMs = 9000;
    empty.repeatMode = RepeatMode::ALL;
    empty.shuffleEnabled = true;
    empty.error = api::PlaybackError{"The track could not be loaded."};

    api::PlayerState outside = threeTracks(-1, RepeatMode::OFF);
    api::PlayerState blanks = threeTracks(0, RepeatMode::OFF);
    blanks.queue[0].metadata = {"   ", "   ", "", " ", std::nullopt};
    api::PlayerState noLength = threeTracks(1, RepeatMode::OFF);
    noLength.durationMs = 0;
    noLength.positionMs = -20;
    const auto status = [](PlaybackStatus st, bool wanted) {
        api::PlayerState s = threeTracks(1, RepeatMode::OFF);
        s.status = st;
        s.playWhenReady = wanted;
        s.durationMs = 60000;
        return s;
    };
    api::PlayerState single;
    single.status = PlaybackStatus::READY;
    single.queue = {item("solo", "Solo", "art:solo")};
    single.currentIndex = 0;
    single.repeatMode = RepeatMode::ALL;
    const auto shuffled = [](std::vector<std::int32_t> order) {
        api::PlayerState s = threeTracks(0, RepeatMode::OFF);
        s.shuffleEnabled = true;
        s.playOrder = std::move(order);
        return s;
    };
    api::PlayerState twice = threeTracks(1, RepeatMode::OFF);
    twice.queue = {item("abc"), item("abc")};

    const std::vector<Case> cases{
        {"an empty queue mirrors only the playback fields",
         empty,
         [](PlayerUiState& ui) {
             ui.positionMs = 1200;
             ui.durationMs = 9000;
             ui.repeatMode = RepeatMode::ALL;
             ui.shuffleEnabled = true;
             ui.error = api::PlaybackError{"The track could not be loaded."};
         },
         {"a"},
         {"a"}},
        {"an index outside the queue shows no track, yet skip follows the queue", outside,
         [](PlayerUiState& ui) { ui.canSkipNext = true; }},
        {"an album of blanks is none, a title of blanks stays", blanks,
         [&](PlayerUiState& ui) {
             withTrack(ui, "0:a", "   ", std::nullopt);
             ui.album = std::nullopt;
             ui.artist = std::nullopt;
             ui.year = std::nullopt;
             ui.canSkipNext = true;
             ui.hasNextTrack = true;
             ui.nextArtwork = "art:b";
         }},
        {"a duration of 0 is none and offers no seek; a negative position is 0", noLength,
         [&](PlayerUiState& ui) {
             middle(ui);
             ui.durationMs = std::nullopt;
         }},
        {"buffering while wanted", status(PlaybackStatus::BUFFERING, true),
         [&](PlayerUiState& ui) {
             middle(ui);
             ui.isBuffering = ui.canSeek = true;
         }},
        {"buffering while paused", status(PlaybackStatus::BUFFERING, false),
         [&](PlayerUiState& ui) {
             middle(ui);
             ui.canSeek = true;
         }},
        {"ready while wanted", status(PlaybackStatus::READY, true),
         [&](PlayerUiState& ui) {
             middle(ui);
             ui.isPlaying = ui.canSeek = true;
         }},
        {"ready while paused", status(PlaybackStatus::READY, false),
         [&](PlayerUiState& ui) {
             middle(ui);
             ui.canSeek = true;
         }},
        {"ended offers no seek", status(PlaybackStatus::ENDED, true), middle},
        {"idle offers no seek", status(PlaybackStatus::IDLE, true), middle},
        {"one item under ALL skips but is nobody's neighbour", single,
         [&](PlayerUiState& ui) {
             withTrack(ui, "0:solo", "Solo", "art:solo");
             ui.repeatMode = RepeatMode::ALL;
             ui.canSkipNext = true;
         }},
        {"three items at 0 under OFF: only a next", threeTracks(0, RepeatMode::OFF),
         [&](PlayerUiState& ui) {
             withTrack(ui, "0:a", "A", "art:a");
             ui.canSkipNext = ui.hasNextTrack = true;
             ui.nextArtwork = "art:b";
         }},
        {"three items at 0 under ALL: the last is previous", threeTracks(0, RepeatMode::ALL),
         [&](PlayerUiState& ui) {
             withTrack(ui, "0:a", "A", "art:a");
             ui.repeatMode = RepeatMode::ALL;
             ui.canSkipNext = ui.hasNextTrack = ui.hasPreviousTrack = true;
             ui.nextArtwork = "art:b";
             ui.previousArtwork = "art:c";
         }},
        {"three items at 2 under ONE: nothing next", threeTracks(2, RepeatMode::ONE),
         [&](PlayerUiState& ui) {
             withTrack(ui, "2:c", "C", "art:c");
             ui.repeatMode = RepeatMode::ONE;
             ui.hasPreviousTrack = true;
             ui.previousArtwork = "art:b";
         }},
        {"play order [2,0,1] at 0: previous 2, next 1", shuffled({2, 0, 1}),
         [&](PlayerUiState& ui) {
             withTrack(ui, "0:a", "A", "art:a");
             ui.shuffleEnabled = true;
             ui.canSkipNext = ui.hasNextTrack = ui.hasPreviousTrack = true;
             ui.previousArtwork = "art:c";
             ui.nextArtwork = "art:b";
         }},
        {"a short play order counts as queue order", shuffled({2, 0}),
         [&](PlayerUiState& ui) {
             withTrack(ui, "0:a", "A", "art:a");
             ui.shuffleEnabled = true;
             ui.canSkipNext = ui.hasNextTrack = true;
             ui.nextArtwork = "art:b";
         }},
        {"play order [1,2,1] at 0: no neighbours, yet skip", shuffled({1, 2, 1}),
         [&](PlayerUiState& ui) {
             withTrack(ui, "0:a", "A", "art:a");
             ui.shuffleEnabled = true;
             ui.canSkipNext = true;
         }},
        {"the same id at another index has another key", twice,
         [&](PlayerUiState& ui) {
             withTrack(ui, "1:abc", "Track", std::nullopt);
             ui.hasPreviousTrack = true;
         }},
        {"marks come from the current id only",
         threeTracks(1, RepeatMode::OFF),
         [&](PlayerUiState& ui) {
             middle(ui);
             ui.durationMs = std::nullopt;
             ui.isFavorite = true;
         },
         {"a", "b", "c"},
         {"a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerUiState expected;
        c.expect(expected);
        EXPECT_EQ(toUiState(c.state, c.favorites, c.playlist), expected);
    }
    api::PlayerState first = twice;
    first.currentIndex = 0;
    EXPECT_EQ(toUiState(first, {}, {}).trackKey, "0:abc");
}

TEST(PlayerContractTest, TextFormsAndTheSeekIntentsBitEquality) {
    PlayerUiState ui;
    ui.title = "Harbor";
    ui.durationMs = 150000;
    EXPECT_EQ(text(ui),
              "PlayerUiState(hasTrack=false, title=Harbor, album=null, artist=null, artwork=null, positionMs=0, "
              "durationMs=150000, isPlaying=false, isBuffering=false, repeatMode=OFF, shuffleEnabled=false, "
              "canSkipNext=false, canSeek=false, isFavorite=false, inPlaylist=false, year=null, error=null, "
              "trackKey=null, hasPreviousTrack=false, previousArtwork=null, hasNextTrack=false, nextArtwork=null)");
    EXPECT_EQ(text(PlayerIntent{intent::PlayPause{}}), "PlayPause");
    EXPECT_EQ(text(PlayerIntent{intent::PreviousTrack{}}), "PreviousTrack");
    EXPECT_EQ(text(PlayerIntent{intent::SeekTo{0.5f}}), "SeekTo(fraction=0.5)");
    EXPECT_EQ(text(PlayerIntent{intent::SeekTo{1.f}}), "SeekTo(fraction=1.0)");
    EXPECT_EQ(text(PlayerEffect::NAVIGATE_BACK), "NavigateBack");

    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(intent::SeekTo{nan}, intent::SeekTo{nan});
    EXPECT_NE(intent::SeekTo{0.f}, intent::SeekTo{-0.f});
    EXPECT_EQ(intent::SeekTo{0.25f}, intent::SeekTo{0.25f});
    EXPECT_NE(PlayerIntent{intent::Next{}}, PlayerIntent{intent::Previous{}});
    EXPECT_EQ(std::variant_size_v<PlayerIntent>, 12u);
}

}  // namespace
}  // namespace orv::feature::player
