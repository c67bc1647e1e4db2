// Failures from their producers to the player's words: the container's real catalog, file loader, engine and decoder
// helper over a temporary home, added files spoiled after the catalog took them, and the text the screens show.
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "di/LinuxModule.hpp"
#include "feature/player/tests/ShownFailure.hpp"
#include "feature/player/tests/TemporaryHome.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "playback/isolated/tests/Faults.hpp"
#include "shared/music/NsfMaker.hpp"
#include "shared/music/VgmMaker.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::feature::player {
namespace {

namespace fs = std::filesystem;
using playback::api::FailureKind;
using playback::api::PlaybackError;

std::vector<std::uint8_t> nsf(const std::string& title, int songs) {
    return shared::music::makeNsf({.songCount = songs, .title = title});
}

class FailureRoadTest : public ::testing::Test {
  protected:
    orv::testing::TempDir home;
    std::shared_ptr<platform::concurrent::MainDispatcher> main = platform::concurrent::MainDispatcher::forTests();
    std::unique_ptr<di::LinuxModule> module;
    design::component::testing::ComponentHost host;

    void SetUp() override { ::setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void TearDown() override { stop(); }

    void start(const fs::path& helper) {
        stop();
        di::LinuxModuleOptions options = testing::temporaryHome(home.path(), main);
        options.decoderHelper = helper;
        module = std::make_unique<di::LinuxModule>(std::move(options));
    }
    void stop() {
        module.reset();
        main->runUntilIdle();
    }

    // Adds the files as the user's own and lets the catalog take them.
    void add(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files) {
        for (const auto& [name, bytes] : files)
            module->musicFolder()->put(name, bytes);
        module->catalogRefresher()->refresh();
    }

    std::string trackOf(const std::string& fileName, int subsong) {
        SQLite::Database catalog((home / "app/catalog.db").string());
        SQLite::Statement query(catalog,
                                "SELECT t.id FROM track t JOIN soundtrack_source s ON t.sourceId = s.id "
                                "WHERE s.fileName = ? AND t.subsongIndex = ?");
        query.bind(1, fileName);
        query.bind(2, subsong);
        return query.executeStep() ? query.getColumn(0).getString() : std::string();
    }

    // Plays the track until the player stops on its failure.
    PlaybackError failureOf(const std::string& id) {
        auto controller = module->playbackController();
        controller->setQueue({{.id = id, .metadata = {.title = "A track"}}}, 0, true);
        const auto failed = [&] { return controller->state().value().error.has_value(); };
        EXPECT_TRUE(orv::testing::pumpUntil(*main, failed)) << controller->state().value();
        return controller->state().value().error.value_or(PlaybackError{"no failure"});
    }

    std::string shown(const PlaybackError& error, const std::string& language) {
        return testing::shownFailure(host, error, language);
    }
};

TEST_F(FailureRoadTest, EachProducersFailureReachesTheScreenInItsOwnWords) {
    start(ORV_DECODER_HELPER);
    add({{"gone.nsf", nsf("Gone", 1)},
         {"garbage.nsf", nsf("Garbage", 1)},
         {"cut.nsf", nsf("Cut", 1)},
         {"fewer.nsf", nsf("Fewer", 3)},
         {"chip.nsf", nsf("Chip", 1)},
         {"crash.nsf", nsf("Crash", 1)},
         {"fine.nsf", nsf("Fine", 1)}});
    const shared::music::VgmStream ym2151{.commands = {0x54, 0x08, 0x00, 0x62}, .totalSamples = 735};
    const std::vector<std::uint8_t> valid = nsf("Fine", 1);
    const std::vector<std::uint8_t> disk = shared::music::makeNsf({.title = "Disk", .expansionFlags = 0x04});

    struct Case {
        const char* what;
        fs::path helper;
        std::string file;
        int subsong;
        // The file's bytes once the catalog has it; none: the file is deleted.
        std::optional<std::vector<std::uint8_t>> spoiled;
        FailureKind kind;
        std::string german;
    };
    const std::vector<Case> cases{
        {"an added file deleted behind the app's back", ORV_DECODER_HELPER, "gone.nsf", 0, std::nullopt,
         FailureKind::FILE_GONE, "Die Datei dieses Titels ist nicht mehr da. Vielleicht wurde sie gelöscht."},
        {"a file no decoder recognises reaches game-music-emu", ORV_DECODER_HELPER, "garbage.nsf", 0,
         std::vector<std::uint8_t>(4096, 0x55), FailureKind::WRONG_FILE_TYPE,
         "Diese Datei sieht nicht wie eine Musikdatei aus."},
        {"an NSF file for the Famicom Disk System cut after its header", ORV_DECODER_HELPER, "cut.nsf", 0,
         std::vector<std::uint8_t>(disk.begin(), disk.begin() + 128), FailureKind::UNREADABLE,
         "Diese Datei ließ sich nicht lesen. Vielleicht ist sie beschädigt."},
        {"a file that has fewer songs now", ORV_DECODER_HELPER, "fewer.nsf", 2, valid, FailureKind::NO_SUCH_TRACK,
         "Dieser Titel ist in seiner Datei nicht zu finden."},
        {"a VGM file for a chip no decoder has", ORV_DECODER_HELPER, "chip.nsf", 0,
         shared::music::makeVgm({.fmChip = shared::music::VgmFmChip::YM2151}, ym2151), FailureKind::MISSING_CHIP,
         "Diese Datei braucht einen Soundchip, den der Player nicht emulieren kann."},
        {"a helper that crashes on the file", ORV_FAULTY_DECODER_HELPER, "crash.nsf", 0,
         playback::isolated::testing::faultFile(playback::isolated::testing::Step::OPEN,
                                                playback::isolated::testing::Fault::SEGFAULT),
         FailureKind::PLAYER_STOPPED, "Der Player für diese Datei ist abgestürzt."},
        {"a helper that is not there", home / "no-helper", "fine.nsf", 0, valid, FailureKind::PLAYER_NOT_STARTED,
         "Der Player für diese Datei ließ sich nicht starten."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = trackOf(c.file, c.subsong);
        ASSERT_FALSE(id.empty()) << "the catalog took " << c.file;
        if (c.spoiled)
            module->musicFolder()->put(c.file, *c.spoiled);
        else
            fs::remove(home / "app/imported-music" / c.file);
        start(c.helper);
        const PlaybackError error = failureOf(id);
        EXPECT_EQ(error.kind, c.kind) << error;
        const std::string text = shown(error, "de");
        EXPECT_EQ(text, c.german) << error;
        EXPECT_EQ(text.find(error.message), std::string::npos) << "the log's sentence: " << text;
    }

    SCOPED_TRACE("a track that left the catalog");
    start(ORV_DECODER_HELPER);
    const PlaybackError error = failureOf("no-such-track");
    EXPECT_EQ(error.kind, FailureKind::NO_FILE) << error;
    EXPECT_EQ(shown(error, "de"), "Die Datei dieses Titels wurde nicht gefunden.");
    EXPECT_TRUE(host.logged.empty()) << host.logged.front();
}

}  // namespace
}  // namespace orv::feature::player
