#include "feature/library/TrackRowsOnDemand.hpp"

#include <gtest/gtest.h>

#include "testing/fakes/RecordBuilders.hpp"

namespace orv::feature::library {
namespace {

using core::model::TrackListing;

TrackListing listing(const std::string& id, const std::string& game, std::optional<std::string> title) {
    return testing::fakes::listingOf(testing::fakes::trackOf(id, game, 1, std::move(title)),
                                     testing::fakes::gameOf(game, "Game " + game));
}

std::shared_ptr<const TrackIndex> indexOf(std::vector<TrackListing> listings) {
    return indexTracks(std::make_shared<const std::vector<TrackListing>>(std::move(listings)));
}

std::shared_ptr<const std::vector<const IndexedTrack*>> all(const std::shared_ptr<const TrackIndex>& index) {
    return std::make_shared<const std::vector<const IndexedTrack*>>(index->pointers());
}

std::shared_ptr<const TrackMarks> marks(std::optional<std::string> current, std::set<std::string> favorites = {},
                                        std::set<std::string> playlist = {}) {
    return std::make_shared<const TrackMarks>(
        TrackMarks{std::move(current), std::move(favorites), std::move(playlist)});
}

TEST(TrackRowsOnDemandTest, TwoListingsHaveTheSameFaceExactlyWhenTheirRowsAreEqual) {
    const TrackListing base = listing("g:1", "g", "Song");
    struct Case {
        const char* name;
        TrackListing other;
        bool same;
    };
    auto changed = [&](auto change) {
        TrackListing other = base;
        change(other);
        return other;
    };
    for (const Case& c : std::vector<Case>{
             {"equal", base, true},
             {"another id", changed([](TrackListing& l) { l.track.id = "g:2"; }), false},
             {"another title", changed([](TrackListing& l) { l.track.title = "Other"; }), false},
             {"untitled", changed([](TrackListing& l) { l.track.title.reset(); }), false},
             {"another position", changed([](TrackListing& l) { l.track.position = 2; }), false},
             {"another game title", changed([](TrackListing& l) { l.gameTitle = "Game h"; }), false},
             {"another length", changed([](TrackListing& l) { l.track.lengthMs = 1; }), false},
             {"a fade of its own", changed([](TrackListing& l) { l.track.fadeMs = 5; }), false},
             {"another game, no artwork", changed([](TrackListing& l) { l.track.gameId = "h"; }), false},
             {"the emblem's address as artwork", changed([](TrackListing& l) { l.gameArtwork = "emblem:g"; }), true},
             {"another game's emblem as artwork", changed([](TrackListing& l) { l.gameArtwork = "emblem:h"; }), false},
             {"an emblem of a longer id", changed([](TrackListing& l) { l.gameArtwork = "emblem:gg"; }), false},
             {"artwork", changed([](TrackListing& l) { l.gameArtwork = "asset:art/g.png"; }), false},
             {"what the row does not show", changed([](TrackListing& l) {
                  l.track.sourceId = "other";
                  l.track.subsongIndex = 9;
                  l.track.alternateTitles = {"Alias"};
                  l.gameSystem = core::model::GameSystem::GB;
              }),
              true},
         }) {
        EXPECT_EQ(sameRowFace(base, c.other), c.same) << c.name;
        EXPECT_EQ(sameRowFace(c.other, base), c.same) << c.name;
        EXPECT_EQ(playback::api::trackRowOf(base) == playback::api::trackRowOf(c.other), c.same) << c.name;
    }
    TrackListing drawn = base;
    drawn.gameArtwork = "asset:art/g.png";
    TrackListing drawnToo = changed([](TrackListing& l) { l.track.gameId = "h"; });
    drawnToo.gameArtwork = "asset:art/g.png";
    EXPECT_TRUE(sameRowFace(drawn, drawnToo));
}

TEST(TrackRowsOnDemandTest, RowsAreMadeWithTheirMarksAndSharedWhileTheMarksAgree) {
    const auto index =
        indexOf({listing("g:1", "g", "One"), listing("g:2", "g", std::nullopt), listing("h:1", "h", "Three")});
    auto store = std::make_shared<TrackRowStore>(index);
    const auto plain = marks(std::nullopt);
    const auto marked = marks("g:2", {"h:1"}, {"g:1", "h:1"});
    const RowList<TrackRowItem> before = trackRowsOnDemand(store, all(index), plain);
    const RowList<TrackRowItem> after = trackRowsOnDemand(store, all(index), marked);
    ASSERT_EQ(after.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(before[i], toRowItem(*(*index)[i].listing, std::nullopt, {}, {})) << i;
        EXPECT_EQ(after[i], toRowItem(*(*index)[i].listing, marked->current, marked->favorites, marked->playlist)) << i;
    }
    // A new current track: the list after it shares the rows whose marks stay, and keeps what it gave.
    const RowList<TrackRowItem> current = trackRowsOnDemand(store, all(index), marks("g:1"));
    const RowList<TrackRowItem> next = trackRowsOnDemand(store, all(index), marks("g:2"));
    const TrackRowItem* given = &current[0];
    EXPECT_EQ(&current[2], &next[2]);
    EXPECT_NE(&current[0], &next[0]);
    EXPECT_NE(&current[1], &next[1]);
    EXPECT_EQ(&current[0], given);
    EXPECT_TRUE(current[0].isCurrent);
    EXPECT_FALSE(next[0].isCurrent);
    EXPECT_TRUE(next[1].isCurrent);
    // The rows of a few tracks, in their own order.
    const RowList<TrackRowItem> some = trackRowsOnDemand(
        store, std::make_shared<const std::vector<const IndexedTrack*>>(std::vector{&(*index)[2], &(*index)[0]}),
        plain);
    EXPECT_EQ(some.find("g:1"), 1u);
    EXPECT_EQ(some.find("g:2"), std::nullopt);
    EXPECT_EQ(some.toVector(), (std::vector{before[2], before[0]}));
}

TEST(TrackRowsOnDemandTest, ListsCompareAsTheirRowsDo) {
    const std::vector<TrackListing> listings = {listing("g:1", "g", "One"), listing("g:2", "g", std::nullopt),
                                                listing("h:1", "h", "Three")};
    const auto index = indexOf(listings);
    // The same listings in a second delivery, and with one face changed.
    const auto redelivered = indexOf(listings);
    std::vector<TrackListing> retitled = listings;
    retitled[1].track.title = "Two";
    const auto changedIndex = indexOf(retitled);
    auto store = std::make_shared<TrackRowStore>(index);
    auto rows = [&](const std::shared_ptr<const TrackIndex>& of, std::vector<std::size_t> picked,
                    std::shared_ptr<const TrackMarks> with) {
        std::vector<const IndexedTrack*> tracks;
        for (std::size_t p : picked)
            tracks.push_back(&(*of)[p]);
        auto own = of == index ? store : std::make_shared<TrackRowStore>(of);
        return trackRowsOnDemand(own, std::make_shared<const std::vector<const IndexedTrack*>>(std::move(tracks)),
                                 std::move(with));
    };
    const RowList<TrackRowItem> first = rows(index, {0, 1, 2}, marks(std::nullopt));
    struct Case {
        const char* name;
        RowList<TrackRowItem> other;
    };
    for (const Case& c : std::vector<Case>{
             {"the same tracks, equal marks", rows(index, {0, 1, 2}, marks(std::nullopt))},
             {"another order", rows(index, {1, 0, 2}, marks(std::nullopt))},
             {"fewer", rows(index, {0, 1}, marks(std::nullopt))},
             {"a current track shown", rows(index, {0, 1, 2}, marks("g:2"))},
             {"a current track not shown", rows(index, {0, 1, 2}, marks("x:1"))},
             {"a favourite", rows(index, {0, 1, 2}, marks(std::nullopt, {"h:1"}))},
             {"in the playlist", rows(index, {0, 1, 2}, marks(std::nullopt, {}, {"g:1"}))},
             {"marks of tracks not shown", rows(index, {0, 1, 2}, marks("x:1", {"x:2"}, {"x:3", "x:4"}))},
             {"a second delivery of the same", rows(redelivered, {0, 1, 2}, marks(std::nullopt))},
             {"a second delivery with a mark", rows(redelivered, {0, 1, 2}, marks(std::nullopt, {"g:1"}))},
             {"a changed title", rows(changedIndex, {0, 1, 2}, marks(std::nullopt))},
             {"given whole", RowList<TrackRowItem>::of(first.toVector())},
         }) {
        const bool equal = c.other == first;
        EXPECT_EQ(equal, c.other.toVector() == first.toVector()) << c.name;
        EXPECT_EQ(first == c.other, equal) << c.name;
    }
    // Lists over one vector of tracks (as a new current track or a toggle makes them) with other marks.
    const auto shared = all(index);
    const RowList<TrackRowItem> plain = trackRowsOnDemand(store, shared, marks(std::nullopt));
    const auto some = std::make_shared<const std::vector<const IndexedTrack*>>(std::vector{&(*index)[0]});
    const RowList<TrackRowItem> fewer = trackRowsOnDemand(store, some, marks(std::nullopt));
    for (const Case& c : std::vector<Case>{
             {"the same marks", trackRowsOnDemand(store, shared, marks(std::nullopt))},
             {"a current track shown", trackRowsOnDemand(store, shared, marks("h:1"))},
             {"a current track not shown", trackRowsOnDemand(store, shared, marks("x:1"))},
             {"a favourite and the playlist", trackRowsOnDemand(store, shared, marks(std::nullopt, {"g:2"}, {"g:1"}))},
         }) {
        EXPECT_EQ(c.other == plain, c.other.toVector() == plain.toVector()) << c.name;
    }
    for (const Case& c : std::vector<Case>{
             {"a shown track's mark", trackRowsOnDemand(store, some, marks("g:1"))},
             {"another track's marks", trackRowsOnDemand(store, some, marks("g:2", {"h:1"}, {"g:2"}))},
         }) {
        EXPECT_EQ(c.other == fewer, c.other.toVector() == fewer.toVector()) << c.name;
    }
}

}  // namespace
}  // namespace orv::feature::library
