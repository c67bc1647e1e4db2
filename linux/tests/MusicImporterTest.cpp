// The music importer over a temporary imported-music folder, the real decoders' probe and music files and zips
// made by the tests; the catalog, its refresh and the queue hook are counted.

#include "services/library/MusicImporter.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "linux/LinuxMusicFolder.hpp"
#include "linux/PickedFile.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/files/FaultyFileSystem.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/files/tests/ReadCountingFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "playback/api/DecoderFactories.hpp"
#include "playback/api/SourceBundle.hpp"
#include "playback/decoders/GmeDecoderFactory.hpp"
#include "playback/decoders/GsfDecoderFactory.hpp"
#include "playback/decoders/KssDecoderFactory.hpp"
#include "services/library/DecoderProbe.hpp"
#include "services/library/LibrarySoundtrackStore.hpp"
#include "services/library/tests/LibraryFakes.hpp"
#include "shared/music/GsfMaker.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/SpcMaker.hpp"
#include "shared/music/VgmMaker.hpp"
#include "testing/RecordingLog.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"
#include "testing/ZipFixture.hpp"

namespace orv::linux {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using core::userdata::ImportOutcome;
using orv::testing::FixtureEntry;
using orv::testing::FixtureZip;
using services::library::IncomingFile;
using services::library::MusicImporter;
namespace music = orv::shared::music;

// The string_view stops at a literal's terminating zero, so the bytes hold the text and nothing
// after it.
Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// A picked file held in memory.
class Picked final : public IncomingFile {
  public:
    Picked(std::string name, Bytes bytes, std::string place = "")
        : name_(std::move(name)), place_(std::move(place)), bytes_(std::move(bytes)) {}
    std::string name() const override { return name_; }
    std::string place() const override { return place_; }
    std::optional<std::uint64_t> size() override { return bytes_.size(); }
    // The size check comes before the copy, and a file of exactly `limit` bytes still passes.
    // Returning a copy leaves the held bytes whole, so one Picked can be read again or put into a
    // second import.
    std::optional<Bytes> read(std::uint64_t limit) override {
        if (bytes_.size() > limit)
            return std::nullopt;
        return bytes_;
    }

  private:
    std::string name_;
    std::string place_;
    Bytes bytes_;
};

std::shared_ptr<IncomingFile> picked(std::string name, Bytes bytes, std::string place = "") {
    return std::make_shared<Picked>(std::move(name), std::move(bytes), std::move(place));
}

// Builds a new set of factories on each call. The importer's inspector and the bundle check in the
// nesting test therefore probe with separate sets made from the same list.
std::shared_ptr<playback::api::AudioDecoderFactory> decoderFactories() {
    return std::make_shared<playback::api::DecoderFactories>(
        std::vector<std::shared_ptr<playback::api::AudioDecoderFactory>>{
            std::make_shared<playback::decoders::GsfDecoderFactory>(),
            std::make_shared<playback::decoders::KssDecoderFactory>(),
            std::make_shared<playback::decoders::GmeDecoderFactory>()});
}

class MusicImporterTest : public ::testing::Test {
  protected:
    // Calling collaborators() here works because `importer` is the last member: the folder, the
    // log and the containers the lambdas reach for are already built when it is initialized.
    explicit MusicImporterTest(std::uint64_t gsfBudget = MusicImporter::DEFAULT_GSF_BUDGET_BYTES)
        : importer(collaborators(), gsfBudget) {}

    MusicImporter::Collaborators collaborators() {
        // The folder and the log are handed over as they are now, while names, catalog hashes and
        // hooks are read through `this` at call time. A test can therefore fill builtInNames or
        // catalogFiles after the importer exists and still be heard.
        return {folder,
                [this] { return builtInNames; },
                [this](const std::string& hex) { return catalogFiles.count(hex) > 0; },
                services::library::probeInspector(
                    [f = decoderFactories()](std::span<const std::uint8_t> bytes) { return f->probe(bytes); }),
                [this](std::stop_token) {
                    ++refreshes;
                    // An empty std::function throws when called, and most tests leave this hook
                    // unset.
                    if (duringRefresh)
                        duringRefresh();
                },
                [this](const std::string& prefix) { droppedQueues.push_back(prefix); },
                log};
    }

    // The closure owns the list and returns a copy of it, so the picked files stay alive until
    // import() is back. A test about when the importer releases them has to pass its own picker
    // instead.
    ImportOutcome importOf(MusicImporter::PickedFiles files) {
        return importer.import([files = std::move(files)](std::stop_token) { return files; });
    }

    std::vector<std::string> storedNames() {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "imported-music"))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so names are sorted by byte before comparing. A space
        // comes before '@', which is why "Sound Lib (2)@..." stands ahead of "Sound Lib@..." in
        // the expectations.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The importer's file list as a collector on the main dispatcher sees it.
    std::vector<core::userdata::ImportedFile> listedFiles() {
        const orv::testing::PostSignal posts;
        auto main = orv::testing::pumpedMain(posts);
        std::optional<std::vector<core::userdata::ImportedFile>> first;
        auto subscription = importer.files().collect(main, [&](const auto& files) {
            if (!first)
                first = files;
        });
        EXPECT_TRUE(orv::testing::pumpUntil(
            posts, [&] { main->runUntilIdle(); }, [&] { return first.has_value(); }));
        return first.value_or(std::vector<core::userdata::ImportedFile>{});
    }

    // Subscribes, drains the dispatcher once and keeps the last value delivered. The result is
    // empty if nothing was waiting to be delivered, so call it after the import has returned or
    // thrown.
    std::optional<ImportOutcome> lastOutcome() {
        std::optional<ImportOutcome> seen;
        auto main = platform::concurrent::MainDispatcher::forTests();
        auto subscription = importer.lastOutcome().collect(main, [&](const auto& outcome) { seen = outcome; });
        main->runUntilIdle();
        return seen;
    }

    // Declared first and so destroyed last, after the importer and the folder that work below this
    // path.
    orv::testing::TempDir dir;
    std::shared_ptr<platform::files::PosixFileSystem> posix = std::make_shared<platform::files::PosixFileSystem>();
    // Wraps `posix` so that tests can make a chosen operation fail and count calls. What a test
    // writes through `posix` itself passes by these counts and failures.
    std::shared_ptr<platform::files::FaultyFileSystem> files =
        std::make_shared<platform::files::FaultyFileSystem>(posix);
    std::shared_ptr<LinuxMusicFolder> folder = std::make_shared<LinuxMusicFolder>(dir / "imported-music", files);
    std::set<std::string> builtInNames;
    std::set<std::string> catalogFiles;
    // Atomic because the refresh runs as part of import(), which the busy test calls from a second
    // thread.
    std::atomic<int> refreshes = 0;
    std::function<void()> duringRefresh;
    std::vector<std::string> droppedQueues;
    std::shared_ptr<orv::testing::RecordingLog> log = std::make_shared<orv::testing::RecordingLog>();
    // Must stay the last member: its construction uses the members above, and it has to be
    // destroyed before the state its lambdas point to.
    MusicImporter importer;
};

// The two differ in pitch and title, hence in bytes and hash, so neither is taken for the other.
const Bytes NSF_A = music::makeNsf({.frequencyHz = 440.0, .title = "Alpha"});
const Bytes NSF_B = music::makeNsf({.frequencyHz = 660.0, .title = "Beta"});

TEST_F(MusicImporterTest, KeepsWhatPlaysOnceAndCountsWhatTheLibraryHolds) {
    // An empty pick still publishes an outcome, all zeros, but gives no reason to refresh the
    // catalog.
    EXPECT_EQ(importOf({}), (ImportOutcome{0, 0, 0}));
    EXPECT_EQ(lastOutcome(), (ImportOutcome{0, 0, 0}));
    EXPECT_EQ(refreshes, 0);

    // Equality goes by content, not name: the second file has other letters in its name but the
    // same bytes, so it counts as already there within the very same import. Both together cause
    // one refresh.
    EXPECT_EQ(importOf({picked("Alpha.nsf", NSF_A), picked("copy of Alpha.nsf", NSF_A)}), (ImportOutcome{1, 1, 0}));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Alpha.nsf"}));
    // Nothing was added, so the refresh count stays at 1.
    EXPECT_EQ(importOf({picked("Alpha.nsf", NSF_A)}), (ImportOutcome{0, 1, 0}));
    EXPECT_EQ(refreshes, 1);

    // Known to the catalog (built-in music, a pack), garbage, a text, an unreadable file, a name the bundle holds.
    catalogFiles.insert(platform::hash::Sha256::hex(NSF_B));
    builtInNames = {"Gamma.nsf"};
    const Bytes gamma = music::makeNsf({.frequencyHz = 330.0, .title = "Gamma"});
    // One byte over the limit, which is 8388608 bytes as the log line below spells out.
    auto tooLarge = picked("big.nsf", Bytes(MusicImporter::MAX_MUSIC_BYTES + 1, 0));
    // Added is Gamma, already there is Beta, and noise, notes and big are the three turned down.
    // The noise file starts with the NSF signature, so it gets as far as the decoder and fails
    // there, while the text is refused by its first bytes; the log tells the two apart.
    EXPECT_EQ(importOf({picked("Beta.nsf", NSF_B), picked("noise.nsf", bytesOf("NESM\x1Agarbage")),
                        picked("notes.txt", bytesOf("hello")), tooLarge, picked("Gamma.nsf", gamma)}),
              (ImportOutcome{1, 1, 3}));
    // A name the bundle holds is taken even though no such file is in the folder, so Gamma is
    // stored with the next free number, 2.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Alpha.nsf", "Gamma (2).nsf"}));
    EXPECT_EQ(listedFiles().size(), 2u);
    // Each file turned down is in the log with its name and why; the screen has only the count.
    const auto lines = log->lines();
    // An ASSERT, since the lines are indexed next and a shorter log would be read past its end.
    ASSERT_EQ(lines.size(), 3u);
    // Searching backwards from position 0 is a test for a prefix. The rest of the line is the
    // decoder's own reason, whose wording is left open here.
    EXPECT_EQ(lines[0].rfind("info: Import: \"noise.nsf\" is not usable: it does not play: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1],
              "info: Import: \"notes.txt\" is not usable: its first bytes are those of no music format "
              "this player knows");
    EXPECT_EQ(lines[2], "info: Import: \"big.nsf\" is not usable: a music file may have at most 8388608 bytes");
}

// An arcade VGZ for the YM2151, which no player here has, would play as silence: its probe refuses it, so the
// import counts it as not usable and keeps only what plays.
TEST_F(MusicImporterTest, AVgzForAChipNoPlayerHasIsNotUsable) {
    music::VgmStream stream;
    stream.commands = {0x54, 0x08, 0x78, 0x61, 0x44, 0xAC};
    stream.totalSamples = 44100;
    // With the SN76489 switched off, the YM2151 is the one chip the file has, so no other chip can
    // make it playable.
    const Bytes arcade = music::makeVgz({.fmChip = music::VgmFmChip::YM2151, .sn76489 = false}, stream);
    EXPECT_EQ(importOf({picked("Arcade.vgz", arcade), picked("Alpha.nsf", NSF_A)}), (ImportOutcome{1, 0, 1}));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Alpha.nsf"}));
}

TEST_F(MusicImporterTest, KeepsThePickedPlaylistsLinesWithTheFilesTheyName) {
    // The lines spell the name in two ways to show that matching ignores case. The comment and the
    // line for other.nsf, which was not picked, must not reach the stored playlist.
    const std::string m3u = "# a comment\nalpha.NSF::NSF,1,First,1:00\nALPHA.nsf::NSF,2,Second\nother.nsf::NSF,1\n";
    // The playlist comes first in the pick and its extension is in capitals, and neither matters.
    // It counts as neither added nor turned down: the outcome is for the music file alone.
    EXPECT_EQ(importOf({picked("songs.M3U", bytesOf(m3u)), picked("Alpha.nsf", NSF_A)}), (ImportOutcome{1, 0, 0}));
    // The kept lines are stored as written, with their own spelling of the name, not rewritten to
    // "Alpha.nsf".
    EXPECT_EQ(folder->readPlaylist("Alpha.nsf"),
              std::optional<std::string>("alpha.NSF::NSF,1,First,1:00\nALPHA.nsf::NSF,2,Second\n"));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Alpha.nsf", "Alpha.nsf.m3u"}));
}

TEST_F(MusicImporterTest, OpensZipsAndTakesWhatPlaysInThem) {
    const Bytes readme = FixtureZip{.entries = {{.name = "README.txt", .data = bytesOf("read me")},
                                                {.name = "list.m3u", .data = bytesOf("a.nsf::NSF,1\n")}}}
                             .bytes();
    // A zip with nothing playable in it is one file turned down, not one for each of its entries.
    EXPECT_EQ(importOf({picked("docs.zip", readme)}), (ImportOutcome{0, 0, 1}));

    FixtureEntry broken{.name = "broken.nsf", .data = NSF_B};
    // A checksum that does not match the data makes this entry unreadable, although its music
    // would play.
    broken.crc = 1234;
    // One folder is written with a slash and one with a backslash; both are cut off, leaving the
    // bare file names. The playlist names "Track 1.nsf" without its folder and is still matched to
    // it.
    const Bytes pack = FixtureZip{.entries = {{.name = "dir/Track 1.nsf", .data = NSF_A},
                                              broken,
                                              {.name = "dir\\Other.spc", .data = music::makeSpc({})},
                                              {.name = "inner.zip", .data = readme},
                                              {.name = "list.m3u", .data = bytesOf("Track 1.nsf::NSF,1,Intro\n")}}}
                           .bytes();
    // Once something in a zip plays, the entries that do not are passed over without a count: the
    // broken song and the inner zip leave the third number at 0.
    EXPECT_EQ(importOf({picked("Pack.zip", pack)}), (ImportOutcome{2, 0, 0}));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Other.spc", "Track 1.nsf", "Track 1.nsf.m3u"}));
    EXPECT_EQ(folder->readPlaylist("Track 1.nsf"), std::optional<std::string>("Track 1.nsf::NSF,1,Intro\n"));
}

TEST_F(MusicImporterTest, StoresGsfSongsWithTheirLibrariesUnderOneStem) {
    const Bytes library = music::makeGsfLib({.frequencyHz = 220.0});
    const Bytes songA = music::makeMiniGsf({.frequencyHz = 330.0, .library = "Sound Lib.gsflib"});
    const Bytes songB = music::makeMiniGsf({.frequencyHz = 440.0, .library = "Sound Lib.gsflib"});
    // A song names its library by file name, and the library is looked for among files of the same
    // place. That makes `place` part of the set's identity: the same names elsewhere form another
    // set.
    const auto set = [&](const std::string& place) {
        // A song stands before its library here, so a song cannot be settled when it is read; the
        // set has to be gathered first.
        return MusicImporter::PickedFiles{picked("Song B.minigsf", songB, place),
                                          picked("Sound Lib.gsflib", library, place),
                                          picked("Song A.minigsf", songA, place)};
    };
    // The outcome counts songs. The library is stored with them but appears in none of the three
    // numbers.
    EXPECT_EQ(importOf(set("/GBA")), (ImportOutcome{2, 0, 0}));
    // Stored names are the stem, '@' and the picked name. The stem comes from the library's name
    // without its extension, so files that belong together share it.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Sound Lib@Song A.minigsf", "Sound Lib@Song B.minigsf",
                                                       "Sound Lib@Sound Lib.gsflib"}));
    // Importing the same set again must leave the stored library untouched, and an unchanged write
    // time shows that it was not written anew.
    const auto before = fs::last_write_time(dir / "imported-music" / "Sound Lib@Sound Lib.gsflib");
    EXPECT_EQ(importOf(set("/GBA")), (ImportOutcome{0, 2, 0}));
    EXPECT_EQ(fs::last_write_time(dir / "imported-music" / "Sound Lib@Sound Lib.gsflib"), before);

    // Another set of the same library name takes the next free stem; in an archive, the archive names it.
    const Bytes songC = music::makeMiniGsf({.frequencyHz = 550.0, .library = "Sound Lib.gsflib"});
    // Same library name but other bytes, so Song C cannot share the stored "Sound Lib" stem
    // without playing with the wrong library.
    const Bytes libraryD = music::makeGsfLib({.frequencyHz = 250.0});
    EXPECT_EQ(importOf({picked("Song C.minigsf", songC, "/Other"), picked("Sound Lib.gsflib", libraryD, "/Other")}),
              (ImportOutcome{1, 0, 0}));
    const Bytes songE = music::makeMiniGsf({.frequencyHz = 600.0, .library = "Sound Lib.gsflib"});
    // The archive holds the library that is already stored under "Sound Lib (2)". It is stored
    // once more under "Game Pack", since the stem of a set from an archive comes from the
    // archive's name.
    const Bytes archive = FixtureZip{.entries = {{.name = "gba/Song E.minigsf", .data = songE},
                                                 {.name = "gba/Sound Lib.gsflib", .data = libraryD}}}
                              .bytes();
    EXPECT_EQ(importOf({picked("Game Pack.zip", archive)}), (ImportOutcome{1, 0, 0}));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Game Pack@Song E.minigsf", "Game Pack@Sound Lib.gsflib",
                                                       "Sound Lib (2)@Song C.minigsf", "Sound Lib (2)@Sound Lib.gsflib",
                                                       "Sound Lib@Song A.minigsf", "Sound Lib@Song B.minigsf",
                                                       "Sound Lib@Sound Lib.gsflib"}));

    // A lone library, and a song whose library is missing from its set, are turned down.
    const Bytes orphan = music::makeMiniGsf({.frequencyHz = 700.0, .library = "Missing.gsflib"});
    EXPECT_EQ(importOf({picked("Lone.gsflib", library, "/x"), picked("Orphan.minigsf", orphan, "/y")}),
              (ImportOutcome{0, 0, 2}));
}

// Seven picked: one song with its library is added; a song naming itself as its library, two songs naming each
// other, a lone library and a song whose library is missing are turned down, each counted once.
TEST_F(MusicImporterTest, EveryPickedGsfFileIsCountedWhateverItsLibrariesName) {
    const Bytes library = music::makeGsfLib({.frequencyHz = 220.0});
    const Bytes good = music::makeMiniGsf({.frequencyHz = 330.0, .library = "Sound Lib.gsflib"});
    const Bytes itself = music::makeMiniGsf({.frequencyHz = 440.0, .library = "Itself.minigsf"});
    const Bytes pingToPong = music::makeMiniGsf({.frequencyHz = 550.0, .library = "Pong.minigsf"});
    // The different case in "ping.MINIGSF" makes sure the cycle is found with names matched
    // regardless of case.
    const Bytes pongToPing = music::makeMiniGsf({.frequencyHz = 660.0, .library = "ping.MINIGSF"});
    const Bytes orphan = music::makeMiniGsf({.frequencyHz = 770.0, .library = "Missing.gsflib"});
    const ImportOutcome outcome =
        importOf({picked("Good.minigsf", good, "/set"), picked("Sound Lib.gsflib", library, "/set"),
                  picked("Itself.minigsf", itself, "/set"), picked("Ping.minigsf", pingToPong, "/set"),
                  picked("Pong.minigsf", pongToPing, "/set"), picked("Lone.gsflib", library, "/other"),
                  picked("Orphan.minigsf", orphan, "/set")});
    // The seven files add up as one song added, five turned down and one library, Sound Lib, that
    // goes along with its song uncounted.
    EXPECT_EQ(outcome, (ImportOutcome{1, 0, 5}));
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Sound Lib@Good.minigsf", "Sound Lib@Sound Lib.gsflib"}));
    // Every one of the five is named in the log once.
    const auto lines = log->lines();
    EXPECT_EQ(lines.size(), 5u);
    // The names are searched with their quotes, so each must be quoted in exactly one line; a
    // library name mentioned in another file's reason must not appear as a second report.
    for (const std::string name : {"Itself.minigsf", "Ping.minigsf", "Pong.minigsf", "Lone.gsflib", "Orphan.minigsf"})
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& line) { return line.find("\"" + name + "\"") != line.npos; }),
                  1)
            << name;

    // A library one song uses and one that only a song-less cycle uses: the cycle's two are turned down.
    const Bytes cycleA = music::makeGsfLib({.frequencyHz = 230.0, .library = "Cycle B.gsflib"});
    const Bytes cycleB = music::makeGsfLib({.frequencyHz = 240.0, .library = "Cycle A.gsflib"});
    const Bytes song = music::makeMiniGsf({.frequencyHz = 350.0, .library = "Sound Lib.gsflib"});
    EXPECT_EQ(importOf({picked("Song.minigsf", song, "/c"), picked("Sound Lib.gsflib", library, "/c"),
                        picked("Cycle A.gsflib", cycleA, "/c"), picked("Cycle B.gsflib", cycleB, "/c")}),
              (ImportOutcome{1, 0, 2}));
}

TEST_F(MusicImporterTest, RemovingTheLastSongOfASetTakesItsLibraryAndEmptiesAQueueThatHoldsIt) {
    const Bytes library = music::makeGsfLib({.frequencyHz = 220.0});
    const Bytes songA = music::makeMiniGsf({.frequencyHz = 330.0, .library = "Sound Lib.gsflib"});
    const Bytes songB = music::makeMiniGsf({.frequencyHz = 440.0, .library = "Sound Lib.gsflib"});
    importOf({picked("Song A.minigsf", songA, "/s"), picked("Song B.minigsf", songB, "/s"),
              picked("Sound Lib.gsflib", library, "/s"), picked("Alpha.nsf", NSF_A)});
    // Taken after the import, so the checks below count the refreshes of the removals alone.
    const int refreshed = refreshes;

    // Song B still needs the library, so it stays; removing Song B next leaves it without a user
    // and it goes too.
    importer.remove("Sound Lib@Song A.minigsf");
    EXPECT_EQ(storedNames(),
              (std::vector<std::string>{"Alpha.nsf", "Sound Lib@Song B.minigsf", "Sound Lib@Sound Lib.gsflib"}));
    importer.remove("Sound Lib@Song B.minigsf");
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Alpha.nsf"}));
    // A queue entry is recognized by the first 16 hex digits of the song's hash and a colon. There
    // is one prefix for each removed song, in order of removal, and none for the library that went
    // with the second.
    EXPECT_EQ(droppedQueues, (std::vector<std::string>{platform::hash::Sha256::hex(songA).substr(0, 16) + ":",
                                                       platform::hash::Sha256::hex(songB).substr(0, 16) + ":"}));
    EXPECT_EQ(refreshes, refreshed + 2);

    // Removing a name that is not stored is harmless: it does not throw and causes no refresh.
    importer.remove("Not there.nsf");
    EXPECT_EQ(refreshes, refreshed + 2);
}

TEST_F(MusicImporterTest, LibrariesNestEightLevelsAsTheLibraryStoreLoadsThem) {
    // Tests both sides of the limit: 8 levels are accepted, 9 are not. The depth is part of the
    // stem, so the two chains have different file names.
    for (const int depth : {8, 9}) {
        MusicImporter::PickedFiles files;
        for (const auto& file : music::makeGsfChain({.depth = depth, .stem = "chain" + std::to_string(depth)}))
            files.push_back(picked(file.name, file.bytes, "/chain"));
        // A chain that is one level too deep counts once, for its song; its libraries are not
        // counted as separate rejects.
        EXPECT_EQ(importOf(files), depth == 8 ? (ImportOutcome{1, 0, 0}) : (ImportOutcome{0, 0, 1})) << depth;
    }
    // The stored set loads as one bundle that the decoders play.
    services::library::LibrarySoundtrackStore store(std::make_shared<services::library::fakes::FakeBundledMusic>(),
                                                    folder, std::make_shared<services::library::fakes::FakeAddOns>(),
                                                    std::make_shared<services::library::fakes::FakePictures>());
    // The id is "imported:" followed by the stored name, whose stem is the library chain8-1.
    // Loading it checks that the store accepts the same depth as the importer, so nothing is
    // imported that could not be played later.
    const Bytes bundle = store.load({"s", "imported:chain8-1@chain8.minigsf"});
    EXPECT_TRUE(playback::api::SourceBundle::isBundle(bundle));
    EXPECT_NO_THROW(decoderFactories()->probe(bundle));
}

class MusicImporterBudgetTest : public MusicImporterTest {
  protected:
    // BUDGET is a compile-time constant, so it can be passed to the base class before this
    // object's own members exist.
    MusicImporterBudgetTest() : MusicImporterTest(BUDGET) {}
    static constexpr std::uint64_t BUDGET = 1024;
};

TEST_F(MusicImporterBudgetTest, GsfFilesPastTheImportsBudgetAreTurnedDown) {
    // Each GSF-type file waits for its set in memory; the budget bounds what one import holds.
    MusicImporter::PickedFiles files{picked("Alpha.nsf", NSF_A)};
    const Bytes song = music::makeGsf({.frequencyHz = 440.0});
    // Whole songs that fit the budget, assuming that a song's pitch does not change its size. If a
    // song took 300 bytes, 1024 / 300 would give 3; six would be picked, three kept and three
    // turned down.
    const std::size_t fitting = BUDGET / song.size();
    ASSERT_GE(fitting, 2u);
    // Each song gets its own place and pitch, so they are separate sets and none is a duplicate of
    // another.
    for (std::size_t i = 0; i < fitting + 3; ++i)
        files.push_back(picked("Song " + std::to_string(i) + ".gsf",
                               music::makeGsf({.frequencyHz = 300.0 + 40.0 * static_cast<double>(i)}),
                               "/" + std::to_string(i)));
    const ImportOutcome outcome = importOf(files);
    // The extra one is Alpha.nsf, which is no GSF file and does not draw on the budget.
    EXPECT_EQ(outcome.added, static_cast<std::int32_t>(fitting) + 1);
    EXPECT_EQ(outcome.alreadyThere, 0);
    EXPECT_EQ(outcome.rejected, 3);
}

// A probe that holds every caller until WORKERS of them are inside at once: an import that probed one file after
// the other would never get there (and the wait gives up only at the hang guard).
class SideBySideInspector final : public core::catalog::SoundtrackFileInspector {
  public:
    explicit SideBySideInspector(std::shared_ptr<core::catalog::SoundtrackFileInspector> inner)
        : inner_(std::move(inner)) {}

    // The lock is held for the counting and given up while waiting and while the inner probe runs;
    // holding it longer would itself force the callers into single file.
    std::optional<core::catalog::InspectedSoundtrack> inspect(std::span<const std::uint8_t> bytes,
                                                              std::string* whyNot) override {
        {
            std::unique_lock lock(mutex_);
            ++inside_;
            most_ = std::max(most_, inside_);
            // allIn_ is never set back, so the first full group opens the way for all later
            // callers. The last few files, too few to fill a group, would otherwise wait for the
            // hang guard.
            if (inside_ == MusicImporter::WORKERS)
                allIn_ = true;
            changed_.notify_all();
            if (!changed_.wait_for(lock, orv::testing::HANG_GUARD, [this] { return allIn_; }))
                allIn_ = true;  // given up: the rest go on at once
        }
        auto answer = inner_->inspect(bytes, whyNot);
        const std::lock_guard lock(mutex_);
        --inside_;
        return answer;
    }

    int most() {
        const std::lock_guard lock(mutex_);
        return most_;
    }

  private:
    const std::shared_ptr<core::catalog::SoundtrackFileInspector> inner_;
    // Guards inside_, most_ and allIn_, which the importer's workers and the test thread share.
    std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    int most_ = 0;
    bool allIn_ = false;
};

// Picked files are probed WORKERS at a time, and still stored in their order: the first of two files of one name
// keeps the name, the second of two equal files is the one there already, what does not play is counted as such.
TEST_F(MusicImporterTest, PickedFilesAreProbedSideBySideAndStoredInTheirOrder) {
    // A second importer over the same folder, with the inspector swapped before it is built. The
    // fixture's own importer takes no part in this test.
    MusicImporter::Collaborators with = collaborators();
    const auto sideBySide = std::make_shared<SideBySideInspector>(with.inspector);
    with.inspector = sideBySide;
    MusicImporter parallel(with);
    MusicImporter::PickedFiles files;
    std::vector<Bytes> sames;
    // The expected 5 and 4 below hold for 24 rounds, that is 8 workers: i % 5 is 0 at 0, 5, 10, 15
    // and 20, and i % 7 is 0 at 0, 7, 14 and 21. Another WORKERS value needs other numbers there.
    for (int i = 0; i < 3 * MusicImporter::WORKERS; ++i) {
        const Bytes same = music::makeNsf({.frequencyHz = 300.0 + i, .title = "Same " + std::to_string(i)});
        files.push_back(picked("Same.nsf", same));
        sames.push_back(same);
        if (i % 5 == 0)
            files.push_back(picked("again.nsf", same));
        if (i % 7 == 0)
            files.push_back(picked("noise " + std::to_string(i) + ".nsf", bytesOf("NESM\x1Agarbage")));
    }
    EXPECT_EQ(parallel.import([&](std::stop_token) { return files; }),
              (ImportOutcome{3 * MusicImporter::WORKERS, 5, 4}));
    // Equality checks both directions: the probes did run side by side, and never more than
    // WORKERS at once.
    EXPECT_EQ(sideBySide->most(), MusicImporter::WORKERS);
    // The first file keeps the plain name and numbering starts at 2, so the nth picked file is
    // "Same (n).nsf" and the last one carries the number of files. A store in order of finished
    // probes would mix these up.
    EXPECT_EQ(folder->read("Same.nsf"), sames[0]);
    EXPECT_EQ(folder->read("Same (2).nsf"), sames[1]);
    EXPECT_EQ(folder->read("Same (" + std::to_string(sames.size()) + ").nsf"), sames.back());
    EXPECT_FALSE(folder->has("again.nsf"));
}

// A zip of exactly `size` bytes: one music file and a stored filler.
Bytes packOf(const Bytes& music, std::uint64_t size) {
    FixtureZip zip{.entries = {{.name = "song.nsf", .data = music}, {.name = "filler.bin", .method = 0}}};
    // Method 0 stores data uncompressed, so each filler byte adds one byte to the zip. The zip is
    // first measured with an empty filler and the difference filled up. `size` must not be below
    // that first measure, as the unsigned subtraction would wrap around.
    zip.entries[1].data.assign(size - zip.bytes().size(), 0);
    return zip.bytes();
}

// Each picked file is read once: one that may wait in memory (MAX_MUSIC_BYTES at most) ahead of its turn, a larger
// one only in its turn; and the reads ahead have no more than AHEAD_BYTES in hand, and one file besides.
TEST_F(MusicImporterTest, EachPickedFileIsReadOnceAndTheReadsAheadKeepToTheirShare) {
    constexpr std::uint64_t MIB = std::uint64_t{1} << 20;
    constexpr std::uint64_t WAITS = MusicImporter::MAX_MUSIC_BYTES;
    struct Case {
        std::string what;
        std::vector<std::uint64_t> sizes;  // of the picked files, in their order; 0: a plain NSF file
    };
    // The sizes sit around WAITS, which is 8 MiB: packs of 7 MiB and of exactly WAITS may be read
    // ahead, those of WAITS + 1, 9 and 20 MiB may not.
    const std::vector<Case> cases = {
        {"small files between packs too large to wait", {0, 20 * MIB, 0, 9 * MIB, WAITS + 1, 0, 0}},
        {"packs that fill the share many times over", std::vector<std::uint64_t>(8, 7 * MIB)},
        {"the largest pack that may wait beside the smallest that may not",
         {WAITS, WAITS + 1, WAITS, WAITS, WAITS + 1, WAITS, WAITS}},
    };
    // Runs on through all cases, giving every song its own pitch and title. Restarting it would
    // make later songs equal to stored ones, and they would count as already there.
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path place = dir / ("picked " + std::to_string(made));
        // New for each case, so counts and the peak do not carry over. The files are made through
        // `posix`, which keeps the writing out of these counts.
        const auto reads = std::make_shared<platform::files::testing::ReadCountingFileSystem>();
        posix->createDirectories(place);
        MusicImporter::PickedFiles files;
        for (const std::uint64_t size : c.sizes) {
            const Bytes music = music::makeNsf({.frequencyHz = 200.0 + made, .title = "Song " + std::to_string(made)});
            const fs::path path = place / ("file " + std::to_string(made++) + (size == 0 ? ".nsf" : ".zip"));
            posix->write(path, size == 0 ? music : packOf(music, size));
            files.push_back(std::make_shared<PickedFile>(path, "", reads));
        }
        // Each picked file yields one song, whether plain or zipped, and the filler in a zip is
        // not counted.
        EXPECT_EQ(importOf(files), (ImportOutcome{static_cast<std::int32_t>(c.sizes.size()), 0, 0}));
        for (std::size_t i = 0; i < files.size(); ++i) {
            const auto& path = static_cast<const PickedFile&>(*files[i]).path();
            EXPECT_EQ(reads->readsOf(path), 1) << path;
            // Exactly WAITS bytes still counts as small enough to wait, hence <=. A plain NSF file
            // has size 0 in the table and falls on the same side.
            EXPECT_EQ(reads->readsAsideOf(path), c.sizes[i] <= WAITS ? 1 : 0) << path;
        }
        // The share may be overshot by one file, since a read can start while there is still room
        // and bring in up to MAX_MUSIC_BYTES.
        EXPECT_LE(reads->mostBytesReadAside(), MusicImporter::AHEAD_BYTES + MusicImporter::MAX_MUSIC_BYTES);
    }
}

// The refresh holds a whole catalog for a moment; an import of a big folder must not hold its picked files on top.
TEST_F(MusicImporterTest, LetsGoOfThePickedFilesBeforeTheCatalogIsRefreshed) {
    std::shared_ptr<IncomingFile> file = picked("Alpha.nsf", NSF_A);
    const std::weak_ptr<IncomingFile> watched = file;
    // Optional, so that a refresh that never ran leaves it empty and fails the comparison with
    // false, instead of passing unnoticed.
    std::optional<bool> heldDuringRefresh;
    duringRefresh = [&] { heldDuringRefresh = !watched.expired(); };
    // The picker moves the test's one reference out, leaving the importer as the owner. importOf()
    // would keep a copy in its closure and the file would seem to be held.
    EXPECT_EQ(importer.import([&file](std::stop_token) { return MusicImporter::PickedFiles{std::move(file)}; }),
              (ImportOutcome{1, 0, 0}));
    EXPECT_EQ(heldDuringRefresh, false);
}

TEST_F(MusicImporterTest, AFailingWriteReachesTheCallerAndLeavesTheStoredFilesListedAndCatalogued) {
    const Bytes gamma = music::makeNsf({.frequencyHz = 330.0, .title = "Gamma"});
    // Each song takes one write, so Alpha and Beta are stored and Gamma's write fails.
    files->failNth(platform::files::FileOperation::WRITE, 3);
    EXPECT_THROW(importOf({picked("Alpha.nsf", NSF_A), picked("Beta.nsf", NSF_B), picked("Gamma.nsf", gamma)}),
                 platform::files::IoError);
    EXPECT_EQ(listedFiles().size(), 2u);
    // The refresh runs even though the import throws; without it the two stored songs would be
    // missing from the catalog.
    EXPECT_EQ(refreshes, 1);
    // The outcome keeps the count reached before the failure and adds its kind, so the caller gets
    // the exception and observers still learn that two songs came in.
    EXPECT_EQ(lastOutcome(), (ImportOutcome{2, 0, 0, core::userdata::ImportFailure::NOT_STORED}));
}

// An import's files wait for the disk together: one sync for the bytes, one for the names, however many files. When
// the disk cannot take them, none is in place and none counts as added.
TEST_F(MusicImporterTest, TheFilesOfAnImportAreSyncedTogetherAndNotAddedWhenThatFails) {
    const Bytes gamma = music::makeNsf({.frequencyHz = 330.0, .title = "Gamma"});
    EXPECT_EQ(importOf({picked("Alpha.nsf", NSF_A), picked("Beta.nsf", NSF_B), picked("Gamma.nsf", gamma)}),
              (ImportOutcome{3, 0, 0}));
    EXPECT_EQ(files->calls(platform::files::FileOperation::SYNC), 2);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Alpha.nsf", "Beta.nsf", "Gamma.nsf"}));

    const Bytes delta = music::makeNsf({.frequencyHz = 550.0, .title = "Delta"});
    // The count starts when the failure is set up: 1 means the next sync, although two have been
    // made already. That is the one for the bytes, before any name is in place.
    files->failNth(platform::files::FileOperation::SYNC, 1, EIO);
    EXPECT_THROW(importOf({picked("Delta.nsf", delta)}), platform::files::IoError);
    EXPECT_EQ(lastOutcome(), (ImportOutcome{0, 0, 0, core::userdata::ImportFailure::NOT_STORED}));
    // Delta has left nothing behind, neither under its own name nor as a temporary file.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Alpha.nsf", "Beta.nsf", "Gamma.nsf"}));
}

// The failed import's outcome replaces the earlier one, and a full disk is told as such.
TEST_F(MusicImporterTest, AFullDiskEndsTheImportWithAnOutcomeThatSaysSo) {
    EXPECT_EQ(importOf({picked("Alpha.nsf", NSF_A)}), (ImportOutcome{1, 0, 0}));
    for (const int errorNumber : {ENOSPC, EDQUOT}) {
        files->failNth(platform::files::FileOperation::WRITE, 1, errorNumber);
        // Alpha's bytes are already stored, so it needs no write and counts as already there. The
        // first write, which fails, is Beta's, and because Beta is never stored the second round
        // meets the same situation.
        EXPECT_THROW(importOf({picked("Alpha again.nsf", NSF_A), picked("Beta.nsf", NSF_B)}), platform::files::IoError);
        EXPECT_EQ(lastOutcome(), (ImportOutcome{0, 1, 0, core::userdata::ImportFailure::NO_SPACE})) << errorNumber;
    }
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"Alpha.nsf"}));
}

TEST_F(MusicImporterTest, IsBusyFromBeforeThePickThroughTheRefreshButNotForARemoval) {
    auto main = platform::concurrent::MainDispatcher::forTests();
    std::vector<bool> seen;
    auto subscription = importer.busy().collect(main, [&](bool busy) { seen.push_back(busy); });
    main->runUntilIdle();

    // Two promises fix the order between the threads: `picking` reports that the picker has been
    // entered, `release` holds it there until the test has looked at the busy state.
    std::promise<void> picking;
    std::promise<void> release;
    // import() blocks its caller until it is done, so it needs its own thread while the test
    // watches from this one.
    std::thread importing([&] {
        importer.import([&](std::stop_token) {
            picking.set_value();
            release.get_future().wait();
            return MusicImporter::PickedFiles{picked("Alpha.nsf", NSF_A)};
        });
    });
    picking.get_future().wait();
    main->runUntilIdle();
    // The picker has not returned yet, so busy was raised before it was called, not once files
    // were known.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    release.set_value();
    // The join makes sure the import, refresh included, is over and its last busy value is posted
    // before the dispatcher is drained.
    importing.join();
    main->runUntilIdle();
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));

    importer.remove("Alpha.nsf");
    main->runUntilIdle();
    // The removal adds no entry, so not even a short switch to busy and back went by.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace orv::linux
