#include "playback/api/TrackRow.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace orv::playback::api {
namespace {

core::model::TrackListing listing(std::optional<std::string> title, std::optional<std::string> artwork) {
    return core::model::TrackListing{
        .track = {.id = "src:2",
                  .gameId = "g7",
                  .sourceId = "src",
                  .subsongIndex = 2,
                  .position = 3,
                  .title = std::move(title),
                  .lengthMs = 61'000,
                  .fadeMs = 500,
                  .alternateTitles = {"Other"}},
        .gameTitle = "Game Seven",
        .gameArtwork = std::move(artwork),
    };
}

// A listing becomes a row with every mark false, and the row plays as the queue entry the lists hand the player.
TEST(TrackRowTest, AListingBecomesARowAndTheRowItsQueueEntry) {
    struct Case {
        const char* what;
        core::model::TrackListing listing;
        TrackRow row;
        PlaybackItem item;
    };
    const Case cases[] = {
        {"titled, with artwork",
         listing("Stage 1", "art:g7"),
         {.id = "src:2",
          .title = "Stage 1",
          .position = 3,
          .gameTitle = "Game Seven",
          .lengthMs = 61'000,
          .fadeMs = 500,
          .artwork = "art:g7"},
         {.id = "src:2", .metadata = {.title = "Stage 1", .album = "Game Seven", .artworkUri = "art:g7"}}},
        {"untitled, without artwork: the emblem and an empty title",
         listing(std::nullopt, std::nullopt),
         {.id = "src:2",
          .position = 3,
          .gameTitle = "Game Seven",
          .lengthMs = 61'000,
          .fadeMs = 500,
          .artwork = "emblem:g7"},
         {.id = "src:2", .metadata = {.title = "", .album = "Game Seven", .artworkUri = "emblem:g7"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TrackRow row = trackRowOf(c.listing);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(playbackItemOf(row), c.item);
        TrackRow marked = row;
        marked.isCurrent = marked.isFavorite = marked.inPlaylist = true;
        EXPECT_EQ(playbackItemOf(marked), c.item) << "marks do not reach the queue";
    }
    std::ostringstream text;
    text << trackRowOf(listing(std::nullopt, std::nullopt));
    EXPECT_EQ(text.str(),
              "TrackRow(id=src:2, title=null, position=3, gameTitle=Game Seven, lengthMs=61000, fadeMs=500, "
              "isCurrent=false, "
              "isFavorite=false, inPlaylist=false, artwork=emblem:g7)");
}

}  // namespace
}  // namespace orv::playback::api
