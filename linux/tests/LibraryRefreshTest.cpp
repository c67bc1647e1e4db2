// The library store, the real decoders' probe and the catalog seeder together, over the bundle's built-in
// tunes, a temporary imported-music folder and a temporary catalog.db.

#include "core/catalogdata/CatalogSeeder.hpp"
#include "core/catalogdata/RoomCatalogRepository.hpp"
#include "core/database/CatalogDatabase.hpp"
#include "core/model/SoundtrackFormat.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "linux/LinuxBundledMusic.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "linux/LinuxLog.hpp"
#include "linux/LinuxMusicFolder.hpp"
#include "linux/PickedFile.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/files/tests/ForwardingFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "playback/decoders/DecoderChain.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"
#include "playback/isolated/tests/Faults.hpp"
#include "playback/isolated/tests/PatientBounds.hpp"
#include "services/library/CatalogRefresher.hpp"
#include "services/library/DecoderProbe.hpp"
#include "services/library/LibrarySoundtrackStore.hpp"
#include "services/library/MusicImporter.hpp"
#include "services/library/RememberedProbes.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/KssMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/SgcMaker.hpp"
#include "shared/music/VgmMaker.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orv::linux {
namespace {

namespace fs = std::filesystem;
using playback::api::AudioDecoderFactory;

// The system's file system, counting how often each folder is listed.
class ListCountingFileSystem final : public platform::files::testing::ForwardingFileSystem {
  public:
    std::optional<std::vector<fs::path>> list(const fs::path& folder) override {
        {
            const std::lock_guard lock(mutex_);
            ++lists_[folder];
        }
        return ForwardingFileSystem::list(folder);
    }
    int listsOf(const fs::path& folder) {
        const std::lock_guard lock(mutex_);
        return lists_[folder];
    }
    void reset() {
        const std::lock_guard lock(mutex_);
        lists_.clear();
    }

  private:
    std::mutex mutex_;
    std::map<fs::path, int> lists_;
};

class LibraryRefreshTest : public ::testing::Test {
  protected:
    const fs::path assets = fs::path(ORV_SOURCE_DIR) / "assets";
    orv::testing::TempDir dir;
    std::shared_ptr<ListCountingFileSystem> listing = std::make_shared<ListCountingFileSystem>();
    std::shared_ptr<platform::files::FileSystem> files = listing;
    std::shared_ptr<LinuxMusicFolder> folder = std::make_shared<LinuxMusicFolder>(dir / "imported-music", files);
    std::shared_ptr<services::library::LibrarySoundtrackStore> store =
        std::make_shared<services::library::LibrarySoundtrackStore>(
            std::make_shared<LinuxBundledMusic>(assets, "test", files), folder,
            std::make_shared<LinuxAddOnStorage>(
                dir / "add-ons", dir / "add-on-downloads", [] { return std::optional<std::int64_t>(); }, files),
            std::make_shared<LinuxFetchedPictures>(dir / "fetched-artwork", files));
    std::shared_ptr<AudioDecoderFactory> factory = playback::decoders::makeDecoderChain();
    std::shared_ptr<core::database::CatalogDatabase> database =
        core::database::createCatalogDatabase(dir / "catalog.db");
    std::ostringstream logText;
    services::library::CatalogRefresher refresher = refresherWith(factory);

    services::library::CatalogRefresher refresherWith(std::shared_ptr<AudioDecoderFactory> decoders) {
        return refresherProbing(
            [f = std::move(decoders)](std::span<const std::uint8_t> bytes) { return f->probe(bytes); });
    }
    services::library::CatalogRefresher refresherProbing(services::library::Probe probe) {
        return services::library::CatalogRefresher{
            std::make_shared<core::catalogdata::CatalogSeeder>(database, store,
                                                               services::library::probeInspector(std::move(probe))),
            std::make_shared<LinuxLog>(logText)};
    }

    std::vector<std::string> builtInTunes() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(assets / "nsf")) {
            if (core::model::ofFileName(entry.path().filename().string()))
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::vector<std::string> gameIds() {
        return database->database()->read([](core::database::Connection& connection) {
            std::vector<std::string> ids;
            SQLite::Statement query(connection, "SELECT id FROM game ORDER BY id");
            while (query.executeStep())
                ids.push_back(query.getColumn(0).getString());
            return ids;
        });
    }

    // Title -> system of every game.
    std::map<std::string, std::string> systemsByTitle() {
        return database->database()->read([](core::database::Connection& connection) {
            std::map<std::string, std::string> systemOf;
            SQLite::Statement query(connection, "SELECT title, system FROM game");
            while (query.executeStep())
                systemOf[query.getColumn(0).getString()] = query.getColumn(1).getString();
            return systemOf;
        });
    }

    // Location -> tracks of the one source of each game.
    std::map<std::string, std::vector<core::database::TrackEntity>> tracksByLocation() {
        std::map<std::string, std::vector<core::database::TrackEntity>> result;
        for (const auto& id : gameIds()) {
            const auto tracks = database->catalogDao().getTracks(id);
            EXPECT_FALSE(tracks.empty()) << id;
            if (tracks.empty())
                continue;
            const auto source = database->catalogDao().getSource(tracks.front().sourceId);
            EXPECT_TRUE(source.has_value()) << id;
            if (source)
                result[source->location] = tracks;
        }
        return result;
    }

    std::vector<std::string> logLines() {
        std::vector<std::string> lines;
        std::istringstream in(logText.str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(LibraryRefreshTest, BuiltInTunesBecomeGamesAndImportsJoinThemOnTheNextRefresh) {
    const std::vector<std::string> tunes = builtInTunes();
    ASSERT_GE(tunes.size(), 4u);

    refresher.refresh();
    auto catalog = tracksByLocation();
    ASSERT_EQ(catalog.size(), tunes.size()) << logText.str();
    // Each tune's tracks, with the lengths and fades the real decoders read from it.
    for (const auto& tune : tunes) {
        const auto probed = factory->probe(files->read(assets / "nsf" / tune, 1u << 24)).tracks;
        const auto& tracks = catalog["asset:nsf/" + tune];
        ASSERT_EQ(tracks.size(), probed.size()) << tune;
        for (const auto& track : tracks) {
            ASSERT_LT(static_cast<std::size_t>(track.subsongIndex), probed.size());
            EXPECT_EQ(track.lengthMs, probed[static_cast<std::size_t>(track.subsongIndex)].lengthMs) << tune;
            EXPECT_EQ(track.fadeMs, probed[static_cast<std::size_t>(track.subsongIndex)].fadeMs) << tune;
        }
    }
    ASSERT_EQ(logLines().size(), 1u) << logText.str();
    EXPECT_TRUE(logLines()[0].starts_with("Orveltide: Catalog seeded: " + std::to_string(tunes.size()) + " games, "));

    // Nothing changed: no rebuild, no line.
    refresher.refresh();
    EXPECT_EQ(logLines().size(), 1u) << logText.str();

    // An imported tune and a damaged file: the tune becomes a game, the damaged file is skipped with a warning.
    folder->put("imported tune.nsf", orv::shared::music::makeNsf({.songCount = 3, .title = "Imported Tune"}));
    std::vector<std::uint8_t> damaged = orv::shared::music::makeNsf({});
    damaged.resize(100);  // the header cut short
    folder->put("damaged.nsf", damaged);
    refresher.refresh();
    catalog = tracksByLocation();
    EXPECT_EQ(catalog.size(), tunes.size() + 1);
    EXPECT_EQ(catalog["imported:imported tune.nsf"].size(), 3u);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 3u) << logText.str();
    EXPECT_TRUE(lines[1].starts_with("Orveltide: Catalog seeded: " + std::to_string(tunes.size() + 1) + " games, "));
    EXPECT_TRUE(lines[2].starts_with("Orveltide warning: Catalog: damaged.nsf ")) << lines[2];
}

// A refresh looks at the imported-music folder once, and what was added or removed before it is what it finds:
// an imported file that hides a built-in tune takes its place, and the tune comes back once it is removed.
TEST_F(LibraryRefreshTest, EachRefreshListsTheImportedFolderOnceAndSeesWhatChangedBefore) {
    const fs::path imported = dir / "imported-music";
    const std::string hidden = builtInTunes().front();
    folder->put("imported tune.nsf", orv::shared::music::makeNsf({.songCount = 3, .title = "Imported Tune"}));
    listing->reset();
    refresher.refresh();
    EXPECT_EQ(listing->listsOf(imported), 1);
    EXPECT_EQ(tracksByLocation().count("imported:imported tune.nsf"), 1u);

    listing->reset();
    refresher.refresh();  // nothing changed
    EXPECT_EQ(listing->listsOf(imported), 1);

    folder->put(hidden, orv::shared::music::makeNsf({.songCount = 2, .title = "Hiding"}));
    folder->remove("imported tune.nsf");
    listing->reset();
    refresher.refresh();
    EXPECT_EQ(listing->listsOf(imported), 1);
    auto catalog = tracksByLocation();
    EXPECT_EQ(catalog.count("imported:imported tune.nsf"), 0u);
    EXPECT_EQ(catalog["imported:" + hidden].size(), 2u);
    EXPECT_EQ(catalog.count("asset:nsf/" + hidden), 0u);

    folder->remove(hidden);
    refresher.refresh();
    catalog = tracksByLocation();
    EXPECT_EQ(catalog.count("imported:" + hidden), 0u);
    EXPECT_EQ(catalog.count("asset:nsf/" + hidden), 1u);
}

TEST_F(LibraryRefreshTest, StoreAndPlayerAgreeOnTheDepthOfLibraries) {
    for (const int depth : {8, 9}) {
        for (const auto& file : orv::shared::music::makeGsfChain({.depth = depth, .stem = "d" + std::to_string(depth)}))
            folder->put(file.name, file.bytes);
    }
    const auto bundle = store->load({"s", "imported:d8.minigsf"});
    EXPECT_EQ(factory->probe(bundle).tracks.size(), 1u);
    EXPECT_THROW(store->load({"s", "imported:d9.minigsf"}), std::invalid_argument);
}

// The FM music our own machines play: each file is catalogued with its tracks and its header's or tag's names.
TEST_F(LibraryRefreshTest, FmFilesAreCataloguedWithTheirTags) {
    namespace music = orv::shared::music;
    folder->put("msx music.kss", music::makeKss({.chips = music::KssChips::MSX_MUSIC}));
    folder->put("msx audio.kss", music::makeKss({.chips = music::KssChips::MSX_AUDIO}));
    folder->put("fm.sgc", music::makeSgc({.songCount = 4, .fm = true, .title = "Fm Quest", .author = "A. Writer"}));
    folder->put("gg.sgc", music::makeSgc({.songCount = 2, .system = music::SgcSystem::GAME_GEAR, .title = "Gg Run"}));
    folder->put("fm.vgz", music::makeVgz({.fmChip = music::VgmFmChip::YM2413,
                                          .fmTone = true,
                                          .title = "Opening",
                                          .game = "Vgm Legend",
                                          .system = "Sega Master System"}));
    refresher.refresh();
    auto catalog = tracksByLocation();
    EXPECT_FALSE(catalog["imported:msx music.kss"].empty());
    EXPECT_FALSE(catalog["imported:msx audio.kss"].empty());
    EXPECT_EQ(catalog["imported:fm.sgc"].size(), 4u);
    EXPECT_EQ(catalog["imported:gg.sgc"].size(), 2u);
    ASSERT_EQ(catalog["imported:fm.vgz"].size(), 1u);
    EXPECT_EQ(catalog["imported:fm.vgz"][0].title, "Opening");
    EXPECT_EQ(catalog["imported:fm.vgz"][0].lengthMs, 3000);
    const auto systems = systemsByTitle();
    EXPECT_EQ(systems.at("Fm Quest"), "SMS");
    EXPECT_EQ(systems.at("Gg Run"), "GG");
    EXPECT_TRUE(systems.contains("Vgm Legend"));
}

// MSX songs made by others, for the AY-3-8910 with the SCC and for the Y8950, picked from disk: the import's probe
// takes them, and the refresh files each under MSX with its tag's game and song, none under the Master System.
TEST_F(LibraryRefreshTest, RealMsxVgmsAreImportedAndCataloguedUnderMsx) {
    const fs::path realMusic = fs::path(ORV_SOURCE_DIR) / "machines" / "fixtures" / "real-music";
    services::library::MusicImporter importer(
        {folder, [] { return std::set<std::string>(); }, [](const std::string&) { return false; },
         services::library::probeInspector(
             [f = factory](std::span<const std::uint8_t> bytes) { return f->probe(bytes); }),
         [this](std::stop_token) { refresher.refresh(); }, [](const std::string&) {}, nullptr});
    services::library::MusicImporter::PickedFiles picked;
    for (const char* name : {"msxgl_scc_salamander_02.vgm", "msxgl_scc_quarth_02.vgm", "msxgl_ma_proyakyu_10.vgm"})
        picked.push_back(std::make_shared<PickedFile>(realMusic / name, "", files));
    EXPECT_EQ(importer.import([&](std::stop_token) { return picked; }), (core::userdata::ImportOutcome{3, 0, 0}));

    const auto games = systemsByTitle();
    EXPECT_EQ(games.at("Salamander"), "MSX");
    EXPECT_EQ(games.at("Quarth"), "MSX2");
    EXPECT_EQ(games.at("Pro Yakyuu Family Stadium Pennant Race"), "MSX2");

    const platform::concurrent::MutableStateFlow<std::string> language{std::string("en")};
    const auto repository =
        core::catalogdata::createCatalogRepository(database, language, platform::concurrent::Dispatchers::background());
    // What Consoles -> MSX lists first: the three songs, each of a game of the MSX.
    std::map<std::string, core::model::Console> consoleOf;
    for (const auto& listing : repository->getFirstTrackListings(true, core::model::Console::MSX, 100))
        consoleOf[listing.track.title.value_or("") + " / " + listing.gameTitle] =
            core::model::console(listing.gameSystem);
    for (const char* song : {"Power of Anger / Salamander", "The Marauding Block (Select) / Quarth",
                             "Game Set (Won) / Pro Yakyuu Family Stadium Pennant Race"}) {
        ASSERT_TRUE(consoleOf.contains(song)) << song;
        EXPECT_EQ(consoleOf.at(song), core::model::Console::MSX) << song;
    }
}

// An import probes each picked file once, through decoder helpers side by side: its refresh takes what the import
// found of the files it stored instead of probing them again, and the catalog is the one a refresh that probes
// every file itself makes. What was remembered goes with the import: a later look probes again.
TEST_F(LibraryRefreshTest, AnImportProbesEachFileOnceAndItsRefreshCataloguesWhatAFullProbeWould) {
    const auto helpers = std::make_shared<playback::isolated::IsolatedDecoderFactory>(
        ORV_FAULTY_DECODER_HELPER, std::function<bool()>{}, playback::isolated::testing::PATIENT);
    std::mutex mutex;
    std::map<std::string, int> probes;  // by checksum
    const auto counted = services::library::probeInspector([&](std::span<const std::uint8_t> bytes) {
        {
            const std::lock_guard lock(mutex);
            ++probes[platform::hash::Sha256::hex(bytes)];
        }
        return helpers->probe(bytes);
    });
    const auto remembered = std::make_shared<services::library::RememberedProbes>(counted);
    services::library::CatalogRefresher remembering{
        std::make_shared<core::catalogdata::CatalogSeeder>(database, store, remembered),
        std::make_shared<LinuxLog>(logText)};
    // More files than are read ahead at once, a duplicate and one that does not play among them.
    const fs::path pickedFolder = dir / "picked";
    fs::create_directories(pickedFolder);
    std::vector<std::string> checksums;
    services::library::MusicImporter::PickedFiles picked;
    constexpr int FILES = 150;
    constexpr int DUPLICATED = 40;
    for (int i = 0; i < FILES; ++i) {
        const auto bytes = orv::shared::music::makeNsf(
            {.frequencyHz = 200.0 + i, .songCount = 1 + i % 3, .title = "Tune " + std::to_string(i)});
        checksums.push_back(platform::hash::Sha256::hex(bytes));
        const fs::path file = pickedFolder / ("tune " + std::to_string(i) + ".nsf");
        files->write(file, bytes);
        picked.push_back(std::make_shared<PickedFile>(file, "", files));
        if (i == DUPLICATED)
            picked.push_back(std::make_shared<PickedFile>(file, "", files));
    }
    auto broken = orv::shared::music::makeNsf({});
    broken[6] = 0;
    files->write(pickedFolder / "broken.nsf", broken);
    picked.push_back(std::make_shared<PickedFile>(pickedFolder / "broken.nsf", "", files));
    services::library::MusicImporter importer(
        {folder, [] { return std::set<std::string>(); }, [](const std::string&) { return false; }, remembered,
         [&](std::stop_token stop) { remembering.refresh(stop); }, [](const std::string&) {}, nullptr, remembered});
    EXPECT_EQ(importer.import([&](std::stop_token) { return picked; }), (core::userdata::ImportOutcome{FILES, 1, 1}));
    // The copy picked twice is probed as the file of its own it is.
    const auto once = [&](int i) { return i == DUPLICATED ? 2 : 1; };
    for (int i = 0; i < FILES; ++i)
        EXPECT_EQ(probes[checksums[i]], once(i)) << i;

    // The same folder refreshed by probing every file.
    const auto fullDatabase = core::database::createCatalogDatabase(dir / "full.db");
    (void)core::catalogdata::CatalogSeeder(fullDatabase, store, counted).seedIfNeeded();
    const auto catalogOf = [](core::database::CatalogDatabase& catalog) {
        const auto ids = catalog.database()->read([](core::database::Connection& connection) {
            std::vector<std::pair<std::string, std::string>> rows;
            SQLite::Statement query(connection, "SELECT id, title || '/' || system FROM game ORDER BY id");
            while (query.executeStep())
                rows.emplace_back(query.getColumn(0).getString(), query.getColumn(1).getString());
            return rows;
        });
        std::map<std::string, std::pair<std::string, std::vector<core::database::TrackEntity>>> games;
        for (const auto& [id, titleAndSystem] : ids)
            games[id] = {titleAndSystem, catalog.catalogDao().getTracks(id)};
        return games;
    };
    const auto imported = catalogOf(*database);
    EXPECT_EQ(imported.size(), builtInTunes().size() + FILES);
    EXPECT_EQ(imported, catalogOf(*fullDatabase));
    for (int i = 0; i < FILES; ++i)
        EXPECT_EQ(probes[checksums[i]], once(i) + 1) << i;

    (void)remembered->inspect(folder->read("tune 0.nsf"));
    EXPECT_EQ(probes[checksums[0]], 3);
}

// The scan inspects up to eight files at once: the decoders' probes must give, side by side, what they give
// one at a time.
TEST_F(LibraryRefreshTest, ProbesOfAllDecodersRunSideBySide) {
    std::vector<std::vector<std::uint8_t>> inputs;
    for (const auto& tune : builtInTunes())
        inputs.push_back(files->read(assets / "nsf" / tune, 1u << 24));
    inputs.push_back(orv::shared::music::makeKss({}));
    inputs.push_back(orv::shared::music::makeGsf({.tags = {.game = "G", .length = "1:00"}}));
    auto inspector = services::library::probeInspector(
        [f = factory](std::span<const std::uint8_t> bytes) { return f->probe(bytes); });
    std::vector<std::optional<core::catalog::InspectedSoundtrack>> alone;
    for (const auto& input : inputs)
        alone.push_back(inspector->inspect(input));
    for (const auto& answer : alone)
        ASSERT_TRUE(answer.has_value());

    std::atomic<int> mismatches{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&, w] {
            for (int round = 0; round < 10; ++round) {
                const std::size_t i = static_cast<std::size_t>(w + round) % inputs.size();
                if (inspector->inspect(inputs[i]) != alone[i])
                    ++mismatches;
            }
        });
    }
    for (auto& worker : workers)
        worker.join();
    EXPECT_EQ(mismatches.load(), 0);
}

// Files no decoder should ever see or that break a decoder, beside one good tune: each is skipped with one
// warning naming it, and the good tune and the built-in music are catalogued.
TEST_F(LibraryRefreshTest, AwkwardFilesAreSkippedOneByOneAndTheRestIsCatalogued) {
    namespace faults = playback::isolated::testing;
    const std::vector<std::string> tunes = builtInTunes();
    folder->put("good.nsf", orv::shared::music::makeNsf({.title = "Good"}));
    const fs::path imported = dir / "imported-music";
    // Unreadable for anyone but the superuser (who reads it and finds no music in it).
    folder->put("locked.nsf", std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    ::chmod((imported / "locked.nsf").c_str(), 0);
    // Over the read cap, taking no room on the disk.
    std::ofstream(imported / "huge.nsf").close();
    fs::resize_file(imported / "huge.nsf", 2ull << 30);
    // A name that is no UTF-8, one holding a control character, and one of 255 bytes, too long to take the
    // playlist's ending.
    std::ofstream(imported / "caf\xE9.nsf", std::ios::binary) << "NESM";
    std::ofstream(imported / "bell\a.nsf", std::ios::binary) << "NESM";
    const std::string longest = std::string(255 - 4, 'n') + ".nsf";
    {
        // Written here: the folder's own writes go through "<name>.part", which such a name cannot take.
        const std::vector<std::uint8_t> tune = orv::shared::music::makeNsf({.title = "Long"});
        std::ofstream(imported / longest, std::ios::binary)
            .write(reinterpret_cast<const char*>(tune.data()), static_cast<std::streamsize>(tune.size()));
    }
    // Files whose probe crashes, spins and answers garbage in the helper.
    for (const auto& [name, fault] :
         std::vector<std::pair<std::string, faults::Fault>>{{"abort.nsf", faults::Fault::ABORT},
                                                            {"spin.nsf", faults::Fault::LOOP},
                                                            {"garbage.nsf", faults::Fault::GARBAGE}}) {
        folder->put(name, faults::faultFile(faults::Step::PROBE, fault));
    }

    // Only a bound tells a probe that spins from a slow one, so the spinning file alone goes to helpers with a short
    // bound; every other probe has one that no load makes a healthy probe miss.
    const std::vector<std::uint8_t> spinning = faults::faultFile(faults::Step::PROBE, faults::Fault::LOOP);
    const auto patient = std::make_shared<playback::isolated::IsolatedDecoderFactory>(
        ORV_FAULTY_DECODER_HELPER, std::function<bool()>{}, playback::isolated::testing::PATIENT);
    const auto hasty = std::make_shared<playback::isolated::IsolatedDecoderFactory>(
        ORV_FAULTY_DECODER_HELPER, std::function<bool()>{},
        playback::isolated::HelperBounds{.probe = std::chrono::milliseconds(4000),
                                         .startup = playback::isolated::testing::PATIENT.startup});
    services::library::CatalogRefresher isolated = refresherProbing([&](std::span<const std::uint8_t> bytes) {
        const bool spins = std::equal(bytes.begin(), bytes.end(), spinning.begin(), spinning.end());
        return (spins ? hasty : patient)->probe(bytes);
    });
    isolated.refresh();
    auto catalog = tracksByLocation();
    EXPECT_EQ(catalog.size(), tunes.size() + 2) << logText.str();
    EXPECT_TRUE(catalog.contains("imported:good.nsf"));
    EXPECT_TRUE(catalog.contains("imported:" + longest));

    std::vector<std::string> warned;
    for (const std::string& line : logLines()) {
        const std::string prefix = "Orveltide warning: Catalog: ";
        if (line.starts_with(prefix))
            warned.push_back(line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size()));
    }
    std::sort(warned.begin(), warned.end());
    EXPECT_EQ(warned, (std::vector<std::string>{"abort.nsf", "bell\\x07.nsf", "caf\xEF\xBF\xBD.nsf", "garbage.nsf",
                                                "huge.nsf", "locked.nsf", "spin.nsf"}))
        << logText.str();
}

}  // namespace
}  // namespace orv::linux
