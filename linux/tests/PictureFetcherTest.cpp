// The picture fetcher over the desktop's picture folder in a temporary folder, the real preference file, a
// catalog whose games the test sets, and a loopback HTTPS server that serves the pictures.
#include "core/addons/AddOnsHttpClient.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "platform/concurrent/CancelledJobs.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "services/library/FetchedPictureFiles.hpp"
#include "services/library/tests/RecordingLog.hpp"
#include "services/pictures/PictureFetcher.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
#include "testing/fakes/FakeCatalogRepository.hpp"
#include "testing/http/LoopbackHttpsServer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orv::linux {
namespace {

namespace concurrent = platform::concurrent;
using core::model::Game;
using core::model::GameSystem;
using orv::testing::http::LoopbackHttpsServer;
using services::pictures::PictureFetcher;
using services::pictures::TitleScreenFinder;
using ::testing::ElementsAre;

const std::string NES = "Nintendo_-_Nintendo_Entertainment_System";
const std::string REVISION = "0123456789abcdef0123456789abcdef01234567";
const std::string SIGNATURE = "\x89PNG\r\n\x1A\n";

std::string pngNamed(const std::string& what) {
    return SIGNATURE + what;
}

// The desktop's picture folder, counting its listings, with a failure a test may switch on.
class WatchedPictures final : public services::library::FetchedPictures {
  public:
    WatchedPictures(const std::filesystem::path& folder)
        : inner_(folder, std::make_shared<platform::files::PosixFileSystem>()) {}

    std::atomic<int> lists = 0;
    // Every call fails, or only the writes.
    std::atomic<bool> failing = false;
    std::atomic<bool> failingWrites = false;

    std::vector<std::string> list() override {
        ++lists;
        failIfAsked();
        return inner_.list();
    }
    std::optional<std::vector<std::uint8_t>> read(std::string_view name) override { return inner_.read(name); }
    void remove(std::string_view name) override {
        failIfAsked();
        inner_.remove(name);
    }
    std::string version() override { return inner_.version(); }
    void write(std::string_view name, std::span<const std::uint8_t> bytes) override {
        if (failingWrites)
            throw platform::files::IoError("The disk is full");
        failIfAsked();
        inner_.write(name, bytes);
    }

  private:
    void failIfAsked() {
        if (failing)
            throw platform::files::IoError("The disk is full");
    }
    LinuxFetchedPictures inner_;
};

Game localGame(const std::string& hex, const std::string& title, std::optional<std::string> artwork = std::nullopt) {
    Game game;
    game.id = "local-" + hex;
    game.title = title;
    game.system = GameSystem::NES;
    game.artwork = std::move(artwork);
    return game;
}

class PictureFetcherTest : public ::testing::Test {
  protected:
    PictureFetcherTest() {
        std::string list = REVISION + "\n";
        for (const std::string title : {"Alpha", "Beta", "Gamma", "Delta", "Missing"})
            list += title + " (USA)\n" + title + " (Japan)\n";
        lists[NES] = list;
        for (const std::string title : {"Alpha", "Beta", "Gamma", "Delta"}) {
            serve(title + " (USA)");
            serve(title + " (Japan)");
        }
    }

    ~PictureFetcherTest() override { stop(); }

    void serve(const std::string& name) { server.reply(pathOf(name), {.body = pngNamed(name)}); }
    std::string addressOf(const std::string& name) { return finder->addressOf(NES, REVISION, name); }
    std::string pathOf(const std::string& name) { return addressOf(name).substr(server.url("").size()); }
    std::set<std::string> requested() {
        std::set<std::string> paths;
        for (const auto& request : server.requests())
            paths.insert(request.path);
        return paths;
    }

    // The fetcher of a new process over the same files: the process's finder and the set of games tried are new.
    void startAgain() {
        stop();
        finder = newFinder();
        scope = std::make_unique<concurrent::Scope>("pictures", concurrent::Dispatchers::background());
        start();
    }
    void stop() {
        scope->cancel();
        concurrent::waitForJobs(*scope);
        fetcher.reset();
    }
    std::filesystem::path unmatchedFile() const { return dir / "unmatched-titles.txt"; }
    std::string unmatchedText() const {
        std::ifstream in(unmatchedFile(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::shared_ptr<TitleScreenFinder> newFinder() {
        return std::make_shared<TitleScreenFinder>(
            [this](const std::string& folder, std::stop_token) -> std::optional<std::string> {
                ++listReads;
                const auto found = lists.find(folder);
                return found == lists.end() ? std::nullopt : std::optional(found->second);
            },
            server.url("/"));
    }

    void start() {
        fetcher = std::make_unique<PictureFetcher>(PictureFetcher::Collaborators{
            .catalog = catalog,
            .preferences = preferences,
            .pictures = pictures,
            .finder = finder,
            .unmatched = std::make_shared<services::pictures::UnmatchedTitles>(
                std::make_shared<platform::files::PosixFileSystem>(), [this] { return unmatchedFile(); }),
            .downloader = std::make_shared<services::pictures::PictureDownloader>(core::addons::addOnsHttpClient(
                30'000, {.trustedCertificatesPem = LoopbackHttpsServer::authorityPem()})),
            .language = language,
            .refresh = [this](std::stop_token) { refreshCatalog(); },
            .log = log,
            .scope = scope.get(),
            .io = concurrent::Dispatchers::io(),
        });
    }

    // What the catalog refresh does for the pictures: a local game's artwork is its fetched picture when there is
    // one, and a fetched picture that is gone is no artwork.
    void refreshCatalog() {
        const auto names = folder.list();
        const std::set<std::string> present(names.begin(), names.end());
        // One update of the catalog's games: a change the test makes meanwhile is kept, not written over.
        catalog->games.update([&present](std::vector<Game> games) {
            for (auto& game : games) {
                if (!game.id.starts_with("local-"))
                    continue;
                const std::string name = game.id + ".png";
                if (present.contains(name))
                    game.artwork = services::library::FetchedPictureFiles::location(name);
                else if (game.artwork && services::library::FetchedPictureFiles::nameOf(*game.artwork))
                    game.artwork.reset();
            }
            return games;
        });
        ++refreshes;
    }

    // Waits until `done` holds.
    static bool eventually(const std::function<bool()>& done) { return orv::testing::waitUntil(done); }
    // Waits until the fetcher's pools are quiet: what the last change started has ended.
    static void settle() {
        ASSERT_TRUE(orv::testing::settle({*concurrent::Dispatchers::io(), *concurrent::Dispatchers::background()}));
    }
    bool logHas(std::size_t count) {
        return eventually([&] { return log->lines().size() >= count; });
    }
    std::string pictureText(const std::string& game) {
        const auto bytes = folder.read("local-" + game + ".png");
        return bytes ? std::string(bytes->begin(), bytes->end()) : "none";
    }
    std::vector<std::string> pictureNames() { return folder.list(); }

    orv::testing::TempDir dir;
    LoopbackHttpsServer server;
    std::map<std::string, std::string> lists;
    // Reads of any folder's list through the finder.
    std::atomic<int> listReads = 0;
    std::shared_ptr<TitleScreenFinder> finder = newFinder();
    std::shared_ptr<WatchedPictures> pictures = std::make_shared<WatchedPictures>(dir / "fetched-artwork");
    // The same folder, for the test's own looks and for the refresh.
    LinuxFetchedPictures folder{dir / "fetched-artwork", std::make_shared<platform::files::PosixFileSystem>()};
    std::shared_ptr<core::preferences::PreferencesRepository> preferences =
        core::preferences::createPreferencesRepository((dir / "orveltide.preferences_pb").string());
    std::shared_ptr<orv::testing::fakes::FakeCatalogRepository> catalog =
        std::make_shared<orv::testing::fakes::FakeCatalogRepository>();
    concurrent::MutableStateFlow<std::string> language{"en"};
    std::shared_ptr<services::library::testing::RecordingLog> log =
        std::make_shared<services::library::testing::RecordingLog>();
    std::atomic<int> refreshes = 0;
    std::unique_ptr<concurrent::Scope> scope =
        std::make_unique<concurrent::Scope>("pictures", concurrent::Dispatchers::background());
    std::unique_ptr<PictureFetcher> fetcher;
};

TEST_F(PictureFetcherTest, ImportedGamesWithoutArtworkGetTheirPicturesOnce) {
    // Games of a manifest and games that have artwork are left alone: nothing is listed, fetched or refreshed.
    catalog->games.set(
        {Game{.id = "nes-classic", .title = "Alpha"}, localGame("a0", "Alpha", "addon:p/artwork/a.png")});
    start();
    // Then an imported game with a picture, one the lists do not name, one whose picture the server lacks (its id
    // shaped as the catalog makes them: 16 hex digits).
    catalog->games.set({Game{.id = "nes-classic", .title = "Alpha"}, localGame("a0", "Alpha", "addon:p/artwork/a.png"),
                        localGame("a1", "Beta"), localGame("a2", "Nothing Like It"),
                        localGame("00000000000000a3", "Missing")});
    ASSERT_TRUE(logHas(2));
    ASSERT_TRUE(eventually([&] { return refreshes == 1; }));
    EXPECT_THAT(log->lines(),
                ElementsAre("info: No picture for Missing: " + addressOf("Missing (USA)") + " could not be fetched",
                            "info: Pictures for added games: 1 found"));
    EXPECT_EQ(pictureText("a1"), pngNamed("Beta (USA)"));
    EXPECT_EQ(pictureNames(), std::vector<std::string>{"local-a1.png"});
    EXPECT_EQ(requested(), (std::set<std::string>{pathOf("Beta (USA)"), pathOf("Missing (USA)")}));
    // Listed once before the downloads and once for the clean-up; the refresh's new games start no download.
    EXPECT_EQ(pictures->lists, 2);

    // A new game is fetched in the language of the moment; the ones tried before are not asked for again.
    language.setValue("ja");
    catalog->games.update([](auto games) {
        games.push_back(localGame("a4", "Gamma"));
        return games;
    });
    ASSERT_TRUE(logHas(3));
    EXPECT_EQ(log->lines().back(), "info: Pictures for added games: 1 found");
    EXPECT_EQ(pictureText("a4"), pngNamed("Gamma (Japan)"));
    EXPECT_EQ(server.requests().size(), 3u);
    EXPECT_TRUE(eventually([&] { return refreshes == 2; }));
}

TEST_F(PictureFetcherTest, APictureFromAnEarlierRunIsCountedWithoutADownload) {
    pictures->write("local-b1.png", platform::files::asBytes(pngNamed("kept")));
    catalog->games.set({localGame("b1", "Alpha")});
    start();
    ASSERT_TRUE(logHas(1));
    EXPECT_THAT(log->lines(), ElementsAre("info: Pictures for added games: 1 found"));
    ASSERT_TRUE(eventually([&] { return refreshes == 1; }));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(catalog->games.value().front().artwork, "fetched:local-b1.png");
    EXPECT_EQ(pictureText("b1"), pngNamed("kept"));
}

TEST_F(PictureFetcherTest, PicturesOfRemovedGamesGoAtTheNextPassThatFindsOne) {
    catalog->games.set({localGame("c1", "Alpha"), localGame("c2", "Beta")});
    start();
    ASSERT_TRUE(logHas(1));
    ASSERT_TRUE(eventually([&] { return refreshes == 1; }));
    EXPECT_EQ(pictureNames(), (std::vector<std::string>{"local-c1.png", "local-c2.png"}));

    // c2's file is removed; a pass that finds nothing leaves its picture.
    catalog->games.update([](auto games) {
        games.pop_back();
        games.push_back(localGame("c3", "Missing"));
        return games;
    });
    ASSERT_TRUE(logHas(2));
    EXPECT_EQ(pictureNames(), (std::vector<std::string>{"local-c1.png", "local-c2.png"}));
    // One that finds a picture removes it.
    catalog->games.update([](auto games) {
        games.push_back(localGame("c4", "Delta"));
        return games;
    });
    ASSERT_TRUE(logHas(3));
    EXPECT_EQ(log->lines().back(), "info: Pictures for added games: 1 found");
    EXPECT_EQ(pictureNames(), (std::vector<std::string>{"local-c1.png", "local-c4.png"}));
    EXPECT_TRUE(eventually([&] { return refreshes == 2; }));
}

TEST_F(PictureFetcherTest, SwitchedOffThePicturesGoAndSwitchedOnTheyComeAgain) {
    catalog->games.set({localGame("d1", "Alpha"), localGame("d2", "Beta"), localGame("d3", "Gamma")});
    start();
    ASSERT_TRUE(logHas(1));
    ASSERT_TRUE(eventually([&] { return refreshes == 1; }));
    EXPECT_EQ(pictureNames().size(), 3u);

    preferences->setFetchPictures(false);
    ASSERT_TRUE(eventually([&] { return refreshes == 2; }));
    EXPECT_TRUE(pictureNames().empty());
    for (const auto& game : catalog->games.value())
        EXPECT_EQ(game.artwork, std::nullopt);
    EXPECT_EQ(log->lines().size(), 1u);

    // Every local game without artwork is tried again.
    preferences->setFetchPictures(true);
    ASSERT_TRUE(logHas(2));
    EXPECT_EQ(log->lines().back(), "info: Pictures for added games: 3 found");
    EXPECT_EQ(pictureNames().size(), 3u);
    EXPECT_EQ(server.requests().size(), 6u);
    EXPECT_TRUE(eventually([&] { return refreshes == 3; }));
}

TEST_F(PictureFetcherTest, AStorageFailureEndsThePassAndTheOtherSettingsStartNone) {
    pictures->failing = true;
    catalog->games.set({localGame("e1", "Alpha")});
    start();
    ASSERT_TRUE(logHas(1));
    EXPECT_EQ(log->lines().front(), "error: Pictures for added games failed: The disk is full");
    EXPECT_EQ(refreshes, 0);

    // The game was never marked as tried (the listing failed first), yet a theme change brings no new pass.
    pictures->failing = false;
    preferences->setThemeMode(core::preferences::ThemeMode::DARK);
    settle();
    EXPECT_EQ(log->lines().size(), 1u);
    EXPECT_EQ(pictures->lists, 1);

    // A failing write: the game being stored stays tried, the ones after it wait for the next pair.
    pictures->failingWrites = true;
    catalog->games.set({localGame("e1", "Alpha"), localGame("e2", "Beta")});
    ASSERT_TRUE(logHas(2));
    EXPECT_EQ(log->lines()[1], "error: Pictures for added games failed: The disk is full");
    EXPECT_EQ(requested(), std::set<std::string>{pathOf("Alpha (USA)")});
    pictures->failingWrites = false;
    catalog->games.set({localGame("e1", "Alpha"), localGame("e2", "Beta"), localGame("e3", "Nothing Like It")});
    ASSERT_TRUE(logHas(3));
    EXPECT_EQ(log->lines()[2], "info: Pictures for added games: 1 found");
    EXPECT_EQ(requested(), (std::set<std::string>{pathOf("Alpha (USA)"), pathOf("Beta (USA)")}));
    EXPECT_EQ(pictureNames(), std::vector<std::string>{"local-e2.png"});
    EXPECT_TRUE(eventually([&] { return refreshes == 1; }));
}

TEST_F(PictureFetcherTest, GamesTheListsDoNotNameAreLookedUpAgainOnlyWhenTheirTitleOrListsChange) {
    catalog->games.set(
        {localGame("f1", "Nothing Like It"), localGame("f2", "Not Here Either"), localGame("f3", "Alpha")});
    start();
    ASSERT_TRUE(logHas(1));
    ASSERT_TRUE(eventually([&] { return refreshes == 1; }));
    settle();
    // Two lines: the games without a picture. The lists were read for the fingerprint and for the lookups.
    const std::string firstFile = unmatchedText();
    EXPECT_EQ(std::count(firstFile.begin(), firstFile.end(), '\n'), 3);
    EXPECT_TRUE(firstFile.starts_with("Orveltide unmatched titles 1\n"));
    EXPECT_EQ(listReads, 2);

    struct Launch {
        const char* what;
        std::function<void()> change;
        int listReads;         // 0: no game needed its lists; 1: the fingerprint only; 2: a lookup parsed the list
        int unmatchedLines;    // in the file afterwards
        std::size_t requests;  // to the picture server in all
    };
    const Launch launches[] = {
        {"unchanged", [] {}, 1, 2, 1},
        {"a damaged file", [&] { std::ofstream(unmatchedFile()) << "Orveltide unmatched titles 1\nnot a digest\n"; }, 2,
         2, 1},
        {"a game's title changed",
         [&] {
             catalog->games.update([](auto games) {
                 games[1].title = "Beta";
                 return games;
             });
         },
         2, 1, 2},
        {"the unmatched game gone",
         [&] { catalog->games.update([](auto games) {
                   return decltype(games){games[1], games[2]};
               }); }, 0, 0, 2},
    };
    for (const Launch& launch : launches) {
        SCOPED_TRACE(launch.what);
        launch.change();
        listReads = 0;
        startAgain();
        settle();
        EXPECT_EQ(listReads, launch.listReads);
        const std::string text = unmatchedText();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), launch.unmatchedLines + 1);
        EXPECT_EQ(server.requests().size(), launch.requests);
    }

    // f1 comes back and is looked up in the running process; then a changed list looks it up again at the next
    // launch, and names it.
    catalog->games.update([](auto games) {
        games.push_back(localGame("f1", "Nothing Like It"));
        return games;
    });
    settle();
    lists[NES] += "Nothing Like It (USA)\n";
    serve("Nothing Like It (USA)");
    listReads = 0;
    startAgain();
    ASSERT_TRUE(eventually([&] { return pictureText("f1") == pngNamed("Nothing Like It (USA)"); }));
    settle();
    EXPECT_EQ(listReads, 2);
    EXPECT_EQ(unmatchedText(), "Orveltide unmatched titles 1\n");
}

}  // namespace
}  // namespace orv::linux
