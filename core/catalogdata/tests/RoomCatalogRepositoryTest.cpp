/*
 * Runs a RoomCatalogRepository over a real catalog database in a temporary directory and checks
 * both what it answers and how many reads that takes. Tests change the rows through replaceCatalog
 * and the names through the language flow, then look at one-shot answers or at what a Collected
 * gathered from a flow. Emissions arrive from background threads, so the tests wait for a count or
 * a state before they judge. The DAO in between counts its calls and passes them on unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "core/catalog/SearchText.hpp"
#include "core/catalog/tests/FakeSoundtrackStore.hpp"
#include "core/catalogdata/CatalogMappers.hpp"
#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/database/SqliteCatalogDao.hpp"
#include "core/database/tests/CatalogFixtures.hpp"
#include "core/database/tests/DatabaseTesting.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/text/Utf16.hpp"
#include "testing/TempDir.hpp"

namespace orv::core::catalogdata {
namespace {

using database::testing::Collected;
namespace pc = platform::concurrent;

// Counts the batched reads.
class CountingDao : public database::SqliteCatalogDao {
  public:
    using SqliteCatalogDao::SqliteCatalogDao;
    // The number of ids in each getTracksById call, in call order. It is a plain vector without a
    // lock, so read it after the lookup under test has returned.
    std::vector<std::size_t> trackBatches;
    std::atomic<int> gameRowReads{0};
    std::vector<database::TrackEntity> getTracksById(const database::IdList& ids) override {
        trackBatches.push_back(ids.size());
        return SqliteCatalogDao::getTracksById(ids);
    }
    // Atomic because flows are worked on background threads while the test thread reads the count.
    std::atomic<int> listingReads{0};
    database::SharedTrackListings getTrackListings(const database::ListingOfRow& listingOf) override {
        ++listingReads;
        return SqliteCatalogDao::getTrackListings(listingOf);
    }
    std::optional<database::GameRow> getGameRow(const std::string& id) override {
        ++gameRowReads;
        return SqliteCatalogDao::getGameRow(id);
    }
};

// The members depend on those above them: the database file needs the directory, the DAO the
// database, the repository the DAO and the language. Keep this order, which also lets the fixture
// release them in reverse, with the directory last.
class RoomCatalogRepositoryTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    std::shared_ptr<database::CatalogDatabase> catalog = database::createCatalogDatabase(dir / "catalog.db");
    std::shared_ptr<CountingDao> dao = std::make_shared<CountingDao>(catalog->database());
    pc::MutableStateFlow<std::string> language{std::string("en")};
    std::shared_ptr<RoomCatalogRepository> repository =
        std::make_shared<RoomCatalogRepository>(dao, language, pc::Dispatchers::background());

    // Each test starts with game g1, which has the tracks s1:0 to s1:2, and game g2, which has
    // none. Tests that need other rows replace the whole catalog.
    void SetUp() override { dao->replaceCatalog(database::testing::smallCatalog(3)); }
};

// The answer has one slot per id asked for: an unknown id leaves its slot empty and a repeated id
// is answered again, so callers can match answers to ids by position.
TEST_F(RoomCatalogRepositoryTest, playableTracksAnswerEveryIdInOrder) {
    const auto tracks = repository->getPlayableTracks({"s1:0", "nope", "s1:0", "s1:2"});
    ASSERT_EQ(tracks.size(), 4u);
    ASSERT_TRUE(tracks[0]);
    EXPECT_FALSE(tracks[1]);
    EXPECT_EQ(tracks[2], tracks[0]);
    EXPECT_EQ(tracks[3]->track.id, "s1:2");
    EXPECT_EQ(tracks[0]->game.title, "Alpha");
    EXPECT_EQ(tracks[0]->game.publisher, (model::Publisher{"pub", "Publisher"}));
    EXPECT_EQ(tracks[0]->source.region, model::Region::NTSC_U);
    EXPECT_EQ(dao->trackBatches, (std::vector<std::size_t>{3}));  // one statement of the distinct ids
    // Both tracks found belong to g1, whose row is read once for the whole call.
    EXPECT_EQ(dao->gameRowReads.load(), 1);
    // The single lookup must agree with the batched one. It comes after the counts were checked,
    // so its own reads cannot disturb them.
    EXPECT_EQ(repository->getPlayableTrack("s1:0"), tracks[0]);
    EXPECT_EQ(repository->getPlayableTrack("nope"), std::nullopt);

    dao->trackBatches.clear();
    // An empty request must not reach the tracks table at all.
    EXPECT_TRUE(repository->getPlayableTracks({}).empty());
    EXPECT_TRUE(dao->trackBatches.empty());
    std::vector<std::string> many;
    for (int i = 0; i < 1201; ++i)
        many.push_back("id" + std::to_string(i));
    // None of the 1201 ids exists, yet each still gets its empty slot. The ids are distinct, so
    // nothing is merged and they go out in batches of at most 500: 500 + 500 + 201.
    EXPECT_EQ(repository->getPlayableTracks(many).size(), 1201u);
    EXPECT_EQ(dao->trackBatches, (std::vector<std::size_t>{500, 500, 201}));
}

TEST_F(RoomCatalogRepositoryTest, lookUps) {
    // The checksum is matched without regard to letter case, so both spellings find the same file.
    EXPECT_TRUE(repository->containsFile(std::string(64, 'A')));
    EXPECT_TRUE(repository->containsFile(std::string(64, 'a')));
    EXPECT_FALSE(repository->containsFile(std::string(64, 'c')));
    // A game counts when all its tracks are in the set. Two of g1's three are not enough, and
    // unknown ids do no harm. The empty set gives no game, not even g2, which has no tracks that
    // could be absent.
    EXPECT_EQ(repository->gamesWhollyAmong({}), GameIdSet{});
    EXPECT_EQ(repository->gamesWhollyAmong({"s1:0", "s1:1", "x"}), GameIdSet{});
    EXPECT_EQ(repository->gamesWhollyAmong({"s1:0", "s1:1", "s1:2", "x"}), GameIdSet{"g1"});
    const auto detail = repository->getGameDetail("g1");
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->tracks.size(), 3u);
    ASSERT_EQ(detail->sources.size(), 1u);
    EXPECT_EQ(detail->game.composers.at(0).name, "Composer");
    EXPECT_EQ(repository->getGameDetail("g2")->sources.size(), 0u);  // no track uses its file
    EXPECT_EQ(repository->getGameDetail("none"), std::nullopt);
}

// Letter case is ignored, and an unknown text never fails: a system falls back to NES and a format
// to NSF, while a region, which may be absent, becomes empty.
TEST_F(RoomCatalogRepositoryTest, mappersReadStoredTextsLeniently) {
    EXPECT_EQ(systemOf("snes"), model::GameSystem::SNES);
    EXPECT_EQ(systemOf("xyz"), model::GameSystem::NES);
    EXPECT_EQ(systemOf(""), model::GameSystem::NES);
    database::SoundtrackSourceEntity source{"s", "g", "f", "h", "vgm", "l", std::nullopt, "pal", false};
    EXPECT_EQ(toSource(source).format, model::SoundtrackFormat::VGM);
    EXPECT_EQ(toSource(source).region, model::Region::PAL);
    source.format = "mp3";
    source.region = "EU";
    EXPECT_EQ(toSource(source).format, model::SoundtrackFormat::NSF);
    EXPECT_EQ(toSource(source).region, std::nullopt);
}

TEST_F(RoomCatalogRepositoryTest, aLanguageChangeReEmitsTheGames) {
    Collected<Games> games(repository->observeGames());
    auto first = games.waitFor(1);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0]->size(), 2u);
    EXPECT_EQ(first[0]->at(0).title, "Alpha");
    // Changed after the first emission was seen, so the English list is certain to have come
    // before it.
    language.setValue("ja");
    auto after = games.waitFor(2);
    // More than two emissions are allowed; what counts is that the last one has the new names.
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after.back()->at(0).title, "アルファ");
    // A collection that starts after the change gets the Japanese title in its first emission,
    // with no English one before it.
    Collected<TrackListings> listings(repository->observeAllTracks());
    EXPECT_EQ(listings.waitFor(1).at(0)->at(0).gameTitle, "アルファ");
    Collected<std::vector<model::TrackListing>> searchable(repository->observeSearchableTracks());
    EXPECT_EQ(searchable.waitFor(1).at(0).size(), 1u);  // only s1:0 has a (localized) title
}

// Every game of the list carries its own composers in credit order, named in the app's language, whatever order
// their ids, the games' titles and the credits' rows are stored in; a game without credits has none.
TEST_F(RoomCatalogRepositoryTest, theGamesCarryTheirComposersInCreditOrder) {
    auto contents = database::testing::smallCatalog(3);
    contents.composers = {{"comp", "Composer"}, {"a", "Ann"}, {"z", "Zed"}};
    // Its id sorts before the others and its title after them, so the list shows whether games are
    // ordered by title or by id.
    contents.games.push_back({"g0", "Gamma", "NES", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    // The number is the place in the credits. The rows of g1 come as 2, 0, 1 and mixed with other
    // games' rows; read by place they are z, a, comp, which is also not the order of the ids.
    contents.gameComposers = {{"g2", "z", 1}, {"g0", "a", 0}, {"g1", "comp", 2},
                              {"g2", "a", 0}, {"g1", "z", 0}, {"g1", "a", 1}};
    dao->replaceCatalog(contents);
    const auto composersOf = [](const model::Game& game) {
        std::vector<std::string> names;
        for (const auto& composer : game.composers)
            names.push_back(composer.name);
        return names;
    };
    Collected<Games> games(repository->observeGames());
    ASSERT_TRUE(games.waitUntilLast([](const Games& list) { return list->size() == 3; }));
    const auto list = games.waitFor(1).back();
    EXPECT_EQ(list->at(0).id, "g1");
    EXPECT_EQ(composersOf(list->at(0)), (std::vector<std::string>{"Zed", "Ann", "Composer"}));
    EXPECT_EQ(list->at(1).id, "g2");
    EXPECT_EQ(composersOf(list->at(1)), (std::vector<std::string>{"Ann", "Zed"}));
    EXPECT_EQ(list->at(2).id, "g0");
    EXPECT_EQ(composersOf(list->at(2)), (std::vector<std::string>{"Ann"}));

    contents.gameComposers = {{"g1", "comp", 0}};
    dao->replaceCatalog(contents);
    language.setValue("ja");
    // The rows and the language change one after the other and may show up in separate emissions.
    // This state needs both: a single credit left, and its name in Japanese.
    ASSERT_TRUE(games.waitUntilLast(
        [&](const Games& later) { return composersOf(later->at(0)) == std::vector<std::string>{"作曲家"}; }));
    const auto after = games.waitFor(1).back();
    EXPECT_TRUE(after->at(1).composers.empty());
    EXPECT_TRUE(after->at(2).composers.empty());
}

// The listings are mapped with the names of the moment: a change of the names maps the rows again, and rows that
// change later are mapped with the newest names.
TEST_F(RoomCatalogRepositoryTest, theListingsFollowTheNamesAndTheRows) {
    Collected<TrackListings> listings(repository->observeAllTracks());
    struct Seen {
        std::size_t count;
        std::string gameTitle;
        std::optional<std::string> firstTitle;
    };
    // Waits for the last emission to match, so states passed on the way there do no harm.
    const auto seen = [&listings](const Seen& expected) {
        return listings.waitUntilLast([&](const TrackListings& last) {
            return last->size() == expected.count && last->at(0).gameTitle == expected.gameTitle &&
                   last->at(0).track.title == expected.firstTitle;
        });
    };
    EXPECT_TRUE(seen({3, "Alpha", std::nullopt}));
    language.setValue("ja");
    EXPECT_TRUE(seen({3, "アルファ", "曲"}));
    // The rows change while the language stays Japanese: the five new rows must get the names in
    // force, not those of the first mapping.
    dao->replaceCatalog(database::testing::smallCatalog(5));
    EXPECT_TRUE(seen({5, "アルファ", "曲"}));
    auto renamed = database::testing::smallCatalog(5);
    renamed.gameLocalizations = {{"g1", "ja", "アルファ2"}};
    // The count stays at five and the track's title is the same, so the game's new localized name
    // alone has to cause this emission.
    dao->replaceCatalog(renamed);
    EXPECT_TRUE(seen({5, "アルファ2", "曲"}));
    language.setValue("en");
    EXPECT_TRUE(seen({5, "Alpha", std::nullopt}));
}

// A collection that starts while the last listings are held, over the same catalog and names, gets those listings
// without a read; a change of the rows or of the language while nobody collected, or listings nobody holds any
// more, are read anew.
TEST_F(RoomCatalogRepositoryTest, theListingsComeAgainWhileHeldAndUnchanged) {
    // The collector is gone when this returns, so nobody collects between two calls; the returned
    // pointer is what keeps the listings alive.
    const auto collectOnce = [this] {
        Collected<TrackListings> listings(repository->observeAllTracks());
        return listings.waitFor(1).at(0);
    };
    TrackListings held = collectOnce();
    EXPECT_EQ(held->size(), 3u);
    EXPECT_EQ(dao->listingReads, 1);
    // Compares shared pointers, so it asks for the very same list and not just an equal one.
    EXPECT_EQ(collectOnce(), held);
    EXPECT_EQ(dao->listingReads, 1);

    // The earlier listings are still held here, so the second read is due to the changed rows
    // alone.
    dao->replaceCatalog(database::testing::smallCatalog(4));
    TrackListings changed = collectOnce();
    EXPECT_EQ(changed->size(), 4u);
    EXPECT_EQ(dao->listingReads, 2);

    language.setValue("ja");
    held = collectOnce();
    EXPECT_EQ(held->at(0).gameTitle, "アルファ");
    EXPECT_EQ(dao->listingReads, 3);
    EXPECT_EQ(collectOnce(), held);

    // Both pointers are let go while rows and language stay as they were, so the fourth read can
    // come from nothing but the listings no longer being held.
    held.reset();
    changed.reset();
    EXPECT_EQ(collectOnce()->size(), 4u);
    EXPECT_EQ(dao->listingReads, 4);
}

// Sorts the full list itself to learn which tracks come first, then checks that the repository's
// answer contains them. The answer may hold more than the count asked for, but it must not lack
// one of the first and must keep the order of all tracks.
TEST_F(RoomCatalogRepositoryTest, theFirstListingsHoldTheFirstTracksOfEachOrderInTheOrderOfAllTracks) {
    // Games stored out of their order, one in a second letter case, tracks stored out of position, two tracks at
    // one position, untitled tracks, titles that tie once folded, and localized names (which a stored key cannot
    // place: they come whatever the count).
    auto contents = database::testing::smallCatalog(3);
    contents.games.push_back({"g0", "alpha", "GB", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    contents.games.push_back({"g3", "\u00c9clair", "GB", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    for (const char* id : {"s0", "s3"}) {
        const std::string game = id == std::string("s0") ? "g0" : "g3";
        contents.sources.push_back(
            {id, game, game + ".gbs", std::string(64, 'b'), "GBS", game + ".gbs", std::nullopt, std::nullopt, true});
    }
    // The last number is the position: s0:2 is stored first but stands at 3, while s0:0 and s0:1
    // share position 1.
    contents.tracks.push_back({"s0:2", "g0", "s0", 2, 3, "Late", std::nullopt, std::nullopt, std::nullopt});
    contents.tracks.push_back({"s0:0", "g0", "s0", 0, 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    contents.tracks.push_back({"s0:1", "g0", "s0", 1, 1, "Tie", std::nullopt, std::nullopt, std::nullopt});
    const char* titles[] = {"apple", "\u00c4pple", "!!!", "Zebra", "tie", "Apple"};
    for (int t = 0; t < 6; ++t) {
        contents.tracks.push_back(
            {"s3:" + std::to_string(t), "g3", "s3", t, t, titles[t], std::nullopt, std::nullopt, std::nullopt});
    }
    dao->replaceCatalog(contents);
    for (const std::string tag : {"en", "ja"}) {
        language.setValue(tag);
        Collected<TrackListings> listings(repository->observeAllTracks());
        // Copies the list out, as the vector returned by waitFor is gone at the end of the
        // statement.
        const std::vector<model::TrackListing> all = *listings.waitFor(1).at(0);
        std::vector<model::GameSystem> systems = repository->getSystemsWithTracks().value();
        // Sorted before comparing, so the order the systems come in is left open. Two of the three
        // games are GB, which must be listed once.
        std::sort(systems.begin(), systems.end());
        EXPECT_EQ(systems, (std::vector<model::GameSystem>{model::GameSystem::NES, model::GameSystem::GB})) << tag;
        for (const bool byTitle : {true, false}) {
            // The order as the lists make it: stable sorts of the folded titles as shown.
            std::vector<model::TrackListing> ordered = all;
            const auto folded = [](const std::string& text) { return catalog::SearchText::fold(text); };
            // Stable, so games whose titles fold alike, such as "Alpha" and "alpha", keep their
            // tracks in the order of all tracks.
            std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
                return platform::text::compareUtf16(folded(a.gameTitle), folded(b.gameTitle)) < 0;
            });
            if (byTitle) {
                // Untitled tracks go behind the titled ones and stay in game order. This has to
                // precede the sort by title, which dereferences the title of each track it
                // compares. That sort is stable too, so equal titles fall back to game order.
                const auto untitled = std::stable_partition(ordered.begin(), ordered.end(),
                                                            [](const auto& l) { return l.track.title.has_value(); });
                std::stable_sort(ordered.begin(), untitled, [&](const auto& a, const auto& b) {
                    return platform::text::compareUtf16(folded(*a.track.title), folded(*b.track.title)) < 0;
                });
            }
            // There are 3 + 3 + 6 = 12 tracks, so the last count, 14, asks for more than exist.
            for (const std::size_t count : {std::size_t{1}, std::size_t{4}, std::size_t{9}, all.size() + 2}) {
                const auto first = repository->getFirstTrackListings(byTitle, std::nullopt, count);
                const std::string name = tag + (byTitle ? " title " : " game ") + std::to_string(count);
                // In the order of all tracks, as they are there.
                std::size_t at = 0;
                for (const model::TrackListing& listing : first) {
                    // The position moves forward and never back, so a listing that is out of
                    // order, repeated or different in any compared field runs off the end and
                    // fails the assertion below.
                    while (at < all.size() && !(all[at] == listing))
                        ++at;
                    ASSERT_LT(at, all.size()) << name << " " << listing.track.id;
                    ++at;
                }
                // Bounded by the list's size as well, for the count that exceeds it.
                for (std::size_t i = 0; i < std::min(count, ordered.size()); ++i) {
                    EXPECT_NE(std::find(first.begin(), first.end(), ordered[i]), first.end())
                        << name << " " << ordered[i].track.id;
                }
            }
        }
    }
    // A console keeps its own tracks; one without tracks has none.
    const auto gameBoy = repository->getFirstTrackListings(true, model::Console::GAME_BOY, 100);
    // Three tracks of g0 and six of g3; the three of g1 are NES and stay out.
    EXPECT_EQ(gameBoy.size(), 9u);
    EXPECT_TRUE(std::all_of(gameBoy.begin(), gameBoy.end(),
                            [](const auto& l) { return l.gameSystem == model::GameSystem::GB; }));
    EXPECT_TRUE(repository->getFirstTrackListings(true, model::Console::MSX, 100).empty());
    // The language is still Japanese here, so a count of zero gives nothing even where localized
    // names would otherwise come whatever the count.
    EXPECT_TRUE(repository->getFirstTrackListings(true, std::nullopt, 0).empty());
}

TEST_F(RoomCatalogRepositoryTest, gameDetailFollowsARebuild) {
    Collected<std::optional<model::GameDetail>> detail(repository->observeGameDetail("g3"));
    // An unknown game is reported as an empty detail at once; the flow does not wait for the game
    // to appear.
    EXPECT_EQ(detail.waitFor(1).at(0), std::nullopt);
    auto contents = database::testing::smallCatalog(3);
    contents.games.push_back({"g3", "Gamma", "GB", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    dao->replaceCatalog(contents);
    const auto expected = repository->getGameDetail("g3");
    // Must hold before the wait below: an empty expectation would already be met by the first
    // emission.
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->game.title, "Gamma");
    EXPECT_EQ(expected->game.system, model::GameSystem::GB);
    EXPECT_TRUE(detail.waitForLast(expected));
}

// A store whose listing waits until the test lets it go, so the building state can be seen.
class GatedStore : public catalog::testing::FakeSoundtrackStore {
  public:
    std::promise<void> gate;
    // Made from the gate's future, so it must be declared after the gate. Being shared, it can be
    // waited on by several calls, and once the gate is open they all pass.
    std::shared_future<void> opened = gate.get_future().share();
    std::vector<std::string> listFiles() override {
        opened.wait();
        return FakeSoundtrackStore::listFiles();
    }
};

TEST_F(RoomCatalogRepositoryTest, buildingFlagFollowsTheSeeding) {
    auto store = std::make_shared<GatedStore>();
    auto inspector = std::make_shared<catalog::testing::FakeInspector>();
    CatalogSeeder seeder(catalog, store, inspector);
    Collected<bool> building(repository->observeIsBuilding());
    EXPECT_EQ(building.waitFor(1), (std::vector<bool>{false}));
    // Runs on its own thread because it blocks in listFiles until the gate opens. The checks up to
    // the join are EXPECTs on purpose: leaving the test early would destroy a thread not yet
    // joined, which ends the whole program.
    std::thread run([&] { seeder.seedIfNeeded(); });
    // The run cannot finish while the gate is shut, so the flag is seen as true without a race.
    EXPECT_EQ(building.waitFor(2), (std::vector<bool>{false, true}));
    dao->putMeta({"seed_in_progress", "2"});  // another value alone emits nothing
    store->gate.set_value();
    run.join();
    EXPECT_EQ(building.waitFor(3), (std::vector<bool>{false, true, false}));
    // Looks once more after things have settled, so a late or repeated emission would show.
    EXPECT_EQ(building.settled(), (std::vector<bool>{false, true, false}));
}

TEST_F(RoomCatalogRepositoryTest, wholeGamesFollowTheSets) {
    pc::MutableStateFlow<TrackIdSet> sets{TrackIdSet{"s1:0"}};
    Collected<GameIdSet> whole(observeGamesWhollyAmong(repository, sets, pc::Dispatchers::io()));
    // Seen before the set changes, so the empty result is sure to be among the emissions compared
    // at the end.
    EXPECT_TRUE(whole.waitForLast(GameIdSet{}));
    sets.setValue({"s1:0", "s1:1", "s1:2"});
    EXPECT_TRUE(whole.waitForLast(GameIdSet{"g1"}));
    // The extra id belongs to no game, so the answer is again g1 alone, and an equal answer is not
    // emitted twice: two emissions for three sets.
    sets.setValue({"s1:0", "s1:1", "s1:2", "other"});
    EXPECT_EQ(whole.settled(), (std::vector<GameIdSet>{{}, {"g1"}}));
}

}  // namespace
}  // namespace orv::core::catalogdata
