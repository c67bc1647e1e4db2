#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "playback/api/AudioDecodeException.hpp"
#include "playback/player/EnginePlaybackController.hpp"
#include "playback/player/tests/ControllerFakes.hpp"
#include "testing/RecordingLog.hpp"

namespace orv::playback::player {
namespace {

using api::PlaybackItem;
using api::PlaybackStatus;
using api::RepeatMode;
using testing::FakeEngine;
using testing::FakeLoader;
using testing::FakeModeStore;
using testing::FakeQueueStore;
using testing::FakeResolver;

constexpr std::int64_t DEFAULT_LENGTH = 150000;
constexpr std::int64_t DEFAULT_FADE = 8000;

// Every dispatcher of these tests is the test's own main on a virtual clock, and the fakes answer at once, so a
// pump() leaves nothing under way anywhere and each test runs the same way on any machine under any load. The
// check at the end keeps it so: a pool creeping in (a collaborator left at its default) starts threads, and the
// test fails on every run, not on a loaded machine's unlucky one.
class ControllerTest : public platform::concurrent::testing::MainThreadTest {
  protected:
    static std::ptrdiff_t threadsOfThisProcess() {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    }
    void TearDown() override {
        MainThreadTest::TearDown();
        EXPECT_EQ(threadsOfThisProcess(), threadsAtStart) << "a controller test started a thread";
    }
    const std::ptrdiff_t threadsAtStart = threadsOfThisProcess();

  public:
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    int providerCalls = 0;
    std::shared_ptr<FakeResolver> resolver = std::make_shared<FakeResolver>();
    std::shared_ptr<FakeLoader> loader = std::make_shared<FakeLoader>();
    std::shared_ptr<FakeQueueStore> queueStore;
    std::shared_ptr<FakeModeStore> modeStore;
    // The file's own lengths by track index; a probe of a track not listed gives none.
    std::map<std::int32_t, std::int64_t> fileLengths;
    bool probeFails = false;
    int probes = 0;
    std::function<void()> duringProbe;  // called by every probe of a file's length
    std::shared_ptr<orv::testing::RecordingLog> log = std::make_shared<orv::testing::RecordingLog>();
    std::int64_t policyLength = DEFAULT_LENGTH;
    std::int64_t policyFade = DEFAULT_FADE;
    std::unique_ptr<EnginePlaybackController> controller;
    // Given to the controller when set: whether the catalog cannot answer now.
    std::shared_ptr<platform::concurrent::MutableStateFlow<bool>> catalogUnready;

    void build() {
        EnginePlaybackController::Collaborators with;
        with.engineProvider = [this] {
            ++providerCalls;
            return engine;
        };
        with.resolver = resolver;
        with.sourceLoader = loader;
        with.timingPolicy = [this] { return api::TimingPolicy(policyLength, policyFade); };
        with.trackLength = [this](std::span<const std::uint8_t>, std::int32_t track) -> std::optional<std::int64_t> {
            ++probes;
            if (duringProbe)
                duringProbe();
            if (probeFails)
                throw api::AudioDecodeException("Nothing here plays this kind of file", api::FailureKind::UNSUPPORTED);
            const auto found = fileLengths.find(track);
            if (found == fileLengths.end())
                return std::nullopt;
            return found->second;
        };
        with.modeStore = modeStore;
        with.queueStore = queueStore;
        // Draws always 0, so shuffled orders are known.
        with.random = [](std::int32_t) { return 0; };
        with.io = main;
        with.log = log;
        if (catalogUnready)
            with.catalogUnready = catalogUnready->asStateFlow();
        controller = std::make_unique<EnginePlaybackController>(*scope, std::move(with));
    }

    // A catalog track in file `source` (three bytes at "uri:<source>").
    void addTrack(const std::string& id, const std::string& source = "", std::int32_t track = 0,
                  std::optional<std::int64_t> lengthMs = 60000, std::optional<std::int64_t> fadeMs = 5000) {
        const std::string sourceId = source.empty() ? "s-" + id : source;
        resolver->tracks[id] = api::ResolvedPlaybackItem{
            PlaybackItem{id, {"Catalog " + id, "Game", std::nullopt, "emblem:g", std::nullopt}},
            api::AudioSourceRef{sourceId, "uri:" + sourceId}, track, lengthMs, fadeMs};
        loader->files["uri:" + sourceId] = {1, 2, 3};
    }

    static PlaybackItem item(const std::string& id) { return PlaybackItem{id, {"given " + id, {}, {}, {}, {}}}; }
    static std::vector<PlaybackItem> items(std::initializer_list<const char*> ids) {
        std::vector<PlaybackItem> out;
        for (const char* id : ids)
            out.push_back(item(id));
        return out;
    }

    api::PlayerState st() const { return controller->state().value(); }
    std::vector<std::string> queueIds() const {
        std::vector<std::string> ids;
        for (const auto& entry : st().queue)
            ids.push_back(entry.id);
        return ids;
    }
    void pump() { main->runUntilIdle(); }
    void report(const EngineReport& r) {
        engine->report(r);
        pump();
    }
    // Engine load calls since the last take, other calls dropped.
    std::vector<std::string> takeLoads() {
        std::vector<std::string> loads;
        for (auto& call : engine->take()) {
            if (call.rfind("load(", 0) == 0)
                loads.push_back(call);
        }
        return loads;
    }
};

TEST_F(ControllerTest, SetQueueWithoutPlayReachesReadyWithoutSound) {
    for (const char* id : {"a", "b", "c"})
        addTrack(id);
    build();
    controller->setQueue(items({"a", "b", "c"}), 2, false);
    EXPECT_EQ(st().status, PlaybackStatus::BUFFERING);
    EXPECT_EQ(st().currentIndex, 2);
    EXPECT_FALSE(st().playWhenReady);
    EXPECT_EQ(st().durationMs, std::nullopt);

    pump();
    EXPECT_EQ(engine->take(), (std::vector<std::string>{
                                  "setPlaying(false)",
                                  "load(g=1, s-c, bytes=3, track=0, start=0, length=60000, fade=5000)",
                              }));
    EXPECT_EQ(st().status, PlaybackStatus::BUFFERING);
    EXPECT_EQ(st().durationMs, 65000);
    // The load describes the current item, describe the others: every entry shows the catalog's title.
    for (const auto& entry : st().queue)
        EXPECT_EQ(entry.metadata.title, "Catalog " + entry.id);

    report(reports::Loaded{1});
    EXPECT_EQ(st().status, PlaybackStatus::READY);
    EXPECT_TRUE(engine->take().empty());

    controller->play();
    EXPECT_TRUE(st().playWhenReady);
    pump();
    EXPECT_EQ(engine->take(), (std::vector<std::string>{"setActive(true)", "resume", "setPlaying(true)"}));
    EXPECT_EQ(loader->loads.size(), 1u);
    EXPECT_EQ(providerCalls, 1);
    EXPECT_EQ(engine->listenerSets, 1);
}

TEST_F(ControllerTest, TwoQuickSkipsLoadOnlyTheLastItemAndStaleReportsAreDropped) {
    for (const char* id : {"a", "b", "c"})
        addTrack(id);
    build();
    controller->setQueue(items({"a", "b", "c"}), 0, true);
    pump();
    report(reports::Loaded{1});
    engine->take();

    controller->skipToNext();
    controller->skipToNext();
    pump();
    EXPECT_EQ(takeLoads(),
              (std::vector<std::string>{"load(g=3, s-c, bytes=3, track=0, start=0, length=60000, fade=5000)"}));

    const api::PlayerState before = st();
    for (const EngineReport& stale : std::vector<EngineReport>{reports::Position{1, 9999}, reports::Ended{2},
                                                               reports::Loaded{2}, reports::Failed{1, "broken"}}) {
        report(stale);
        EXPECT_EQ(st(), before) << toString(stale);
    }
    EXPECT_EQ(st().status, PlaybackStatus::BUFFERING);
    report(reports::Position{3, 500});
    EXPECT_EQ(st().positionMs, 500);
}

TEST_F(ControllerTest, EndedUnderOneReplaysFromTheBytesItHolds) {
    addTrack("a");
    build();
    controller->setQueue(items({"a"}), 0, true);
    controller->setRepeatMode(RepeatMode::ONE);
    pump();
    report(reports::Loaded{1});
    report(reports::Position{1, 30000});
    engine->take();

    report(reports::Ended{1});
    EXPECT_EQ(st().status, PlaybackStatus::BUFFERING);
    EXPECT_EQ(st().positionMs, 0);
    EXPECT_EQ(takeLoads(),
              (std::vector<std::string>{"load(g=2, s-a, bytes=none, track=0, start=0, length=60000, fade=5000)"}));
    EXPECT_EQ(loader->loads.size(), 1u);
}

TEST_F(ControllerTest, TheNextSongOfTheSameFileIsNotReadAgainButIsAfterAStop) {
    addTrack("a", "file", 0);
    addTrack("b", "file", 1);
    build();
    controller->setQueue(items({"a", "b"}), 0, true);
    pump();
    controller->skipToNext();
    pump();
    EXPECT_EQ(takeLoads(), (std::vector<std::string>{
                               "load(g=1, file, bytes=3, track=0, start=0, length=60000, fade=5000)",
                               "load(g=2, file, bytes=none, track=1, start=0, length=60000, fade=5000)",
                           }));
    controller->stop();
    pump();
    EXPECT_EQ(engine->take().back(), "stop");
    EXPECT_EQ(st().status, PlaybackStatus::IDLE);
    EXPECT_EQ(queueIds(), (std::vector<std::string>{"a", "b"}));
    controller->play();
    pump();
    EXPECT_EQ(takeLoads(),
              (std::vector<std::string>{"load(g=4, file, bytes=3, track=1, start=0, length=60000, fade=5000)"}));
    EXPECT_EQ(loader->loads.size(), 2u);
}

// Each blocking step of a load that keeps the sound waiting for two seconds or more is told once with what it
// waited on (the track's title and id for the lookup, the file's location after it); quick ones say nothing. The clock
// moves only while the step of the case runs.
TEST_F(ControllerTest, ALongStepOfALoadIsLoggedOnceWithWhatItWaitedOn) {
    struct Case {
        const char* step;
        std::int64_t tookMs;
        std::vector<std::string> lines;
    };
    addTrack("a", "song.minigsf", 0, std::nullopt);
    build();
    auto& clock = main->virtualClock();
    std::string slow;
    std::int64_t tookMs = 0;
    const auto step = [&](const char* name) {
        return [&, name] {
            if (slow == name)
                clock.setNowMs(clock.nowMs() + std::exchange(tookMs, 0));
        };
    };
    resolver->during = step("find");
    loader->during = step("read");
    duringProbe = step("probe");
    for (const Case& c : {
             Case{"", 0, {}},
             Case{"read", 1'999, {}},
             Case{"find", 2'000, {"warn: \"given a\" (a): waited 2.0 s for the catalog to find the track's file"}},
             Case{"read", 3'000, {"warn: uri:song.minigsf: waited 3.0 s for the file to be read"}},
             Case{"probe",
                  13'000,
                  {"warn: uri:song.minigsf: waited 13.0 s for the file's own length (a probe of the whole file)"}},
         }) {
        log = std::make_shared<orv::testing::RecordingLog>();
        build();
        slow = c.step;
        tookMs = c.tookMs;
        controller->setQueue(items({"a"}), 0, true);
        pump();
        EXPECT_EQ(takeLoads().size(), 1u) << c.step;
        EXPECT_EQ(engine->names.back(), "uri:song.minigsf") << "the engine's log names the file as well";
        EXPECT_EQ(log->lines(), c.lines) << c.step << " " << c.tookMs << " ms";
    }
}

TEST_F(ControllerTest, LengthAndFadeComeFromCatalogThenFileThenPolicy) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> catalogLength;
        std::optional<std::int64_t> catalogFade;
        std::optional<std::int64_t> fileLength;
        std::int64_t length;
        std::int64_t fade;
        int probes;
    };
    const std::vector<Case> cases = {
        {"catalog length 0 is not probed", 0, std::nullopt, 150000, DEFAULT_LENGTH, DEFAULT_FADE, 0},
        {"file length with catalog fade 0", std::nullopt, 0, 150000, 150000, 0, 1},
        {"nothing known", std::nullopt, std::nullopt, std::nullopt, DEFAULT_LENGTH, DEFAULT_FADE, 1},
        {"file length 0 counts as none", std::nullopt, 3000, 0, DEFAULT_LENGTH, 3000, 1},
        {"catalog fade -1 counts as absent", std::nullopt, -1, 90000, 90000, DEFAULT_FADE, 1},
        {"catalog timing wins", 42000, 1000, 150000, 42000, 1000, 0},
    };
    policyLength = 200000;
    build();
    policyLength = DEFAULT_LENGTH;
    int track = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string id = "t" + std::to_string(track);
        addTrack(id, "", track, c.catalogLength, c.catalogFade);
        if (c.fileLength)
            fileLengths[track] = *c.fileLength;
        probes = 0;
        controller->setQueue({item(id)}, 0, false);
        pump();
        const auto loads = takeLoads();
        ASSERT_EQ(loads.size(), 1u);
        EXPECT_NE(loads[0].find("length=" + std::to_string(c.length) + ", fade=" + std::to_string(c.fade)),
                  std::string::npos)
            << loads[0];
        EXPECT_EQ(st().durationMs, c.length + c.fade);
        EXPECT_EQ(probes, c.probes);
        ++track;
    }
}

TEST_F(ControllerTest, LoadFailuresReachTheStateAsAnIdleError) {
    struct Case {
        const char* name;
        std::function<void(ControllerTest&)> arrange;
        std::string message;
        api::FailureKind kind = api::FailureKind::OTHER;
    };
    const std::vector<Case> cases = {
        {"track left the catalog", [](ControllerTest& t) { t.resolver->tracks.erase("b"); }, "Nothing to play for b",
         api::FailureKind::NO_FILE},
        {"unreadable file", [](ControllerTest& t) { t.loader->files.clear(); }, "The file uri:s-b cannot be read"},
        {"probe refuses the file",
         [](ControllerTest& t) {
             t.resolver->tracks["b"].lengthMs.reset();
             t.probeFails = true;
         },
         "Nothing here plays this kind of file", api::FailureKind::UNSUPPORTED},
        {"default length below 1 ms", [](ControllerTest& t) { t.policyLength = 0; },
         "defaultLengthMs must be positive"},
        {"negative default fade", [](ControllerTest& t) { t.policyFade = -1; }, "defaultFadeMs must not be negative"},
        {"the catalog fails", [](ControllerTest& t) { t.resolver->failing = true; }, "The catalog is not readable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerTest& t = *this;
        addTrack("a");
        addTrack("b");
        probeFails = false;
        resolver->failing = false;
        policyLength = DEFAULT_LENGTH;
        policyFade = DEFAULT_FADE;
        if (!controller)
            build();
        controller->setQueue(items({"a", "b"}), 1, true);
        c.arrange(t);
        pump();
        EXPECT_EQ(st().status, PlaybackStatus::IDLE);
        ASSERT_TRUE(st().error);
        EXPECT_EQ(st().error->message, c.message);
        EXPECT_EQ(st().error->kind, c.kind);
        EXPECT_FALSE(st().playWhenReady);
        EXPECT_EQ(queueIds(), (std::vector<std::string>{"a", "b"}));
        EXPECT_TRUE(takeLoads().empty());
    }
}

TEST_F(ControllerTest, AFailedReportStopsPlaybackAndPlayLoadsTheItemAgainFromThePosition) {
    addTrack("a");
    build();
    controller->setQueue(items({"a"}), 0, true);
    pump();
    report(reports::Loaded{1});
    report(reports::Position{1, 7000});
    report(reports::Failed{1, "The decoder stopped", api::FailureKind::PLAYER_STOPPED});
    EXPECT_EQ(st().status, PlaybackStatus::IDLE);
    EXPECT_EQ(st().error, (api::PlaybackError{"The decoder stopped", api::FailureKind::PLAYER_STOPPED}));
    EXPECT_EQ(log->lines(), (std::vector<std::string>{"warn: a could not be played: The decoder stopped"}))
        << "the screens put it in the user's words; the log keeps the reason";
    EXPECT_EQ(st().positionMs, 7000);
    engine->take();

    controller->play();
    EXPECT_EQ(st().error, std::nullopt);
    pump();
    EXPECT_EQ(takeLoads(),
              (std::vector<std::string>{"load(g=2, s-a, bytes=none, track=0, start=7000, length=60000, fade=5000)"}));
}

TEST_F(ControllerTest, SkipToPreviousRestartsPastThreeSeconds) {
    struct Case {
        std::int32_t start;
        std::int64_t position;
        std::int32_t expectedIndex;
        bool seeks;
    };
    const std::vector<Case> cases = {
        {1, 3000, 0, false}, {1, 3001, 1, true}, {0, 1000, 0, true},  // first place under OFF
    };
    addTrack("a");
    addTrack("b");
    build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        controller->setQueue(items({"a", "b"}), c.start, true);
        pump();
        // The present generation is the only one accepted; find it by trying the ones issued so far.
        for (std::int32_t g = 1; g <= 20; ++g)
            engine->report(reports::Position{g, c.position});
        pump();
        ASSERT_EQ(st().positionMs, c.position);
        engine->take();
        controller->skipToPrevious();
        pump();
        EXPECT_EQ(st().currentIndex, c.expectedIndex);
        const auto calls = engine->take();
        const bool sought = std::any_of(calls.begin(), calls.end(),
                                        [](const std::string& call) { return call.rfind("seek(", 0) == 0; });
        EXPECT_EQ(sought, c.seeks);
        if (c.seeks)
            EXPECT_EQ(st().positionMs, 0);
    }
}

TEST_F(ControllerTest, SeekClampsIntoTheTrackAndIsIgnoredWithoutALoadedTrack) {
    addTrack("a");
    build();
    controller->seekTo(100);
    controller->setQueue(items({"a"}), 0, false);
    pump();
    report(reports::Loaded{1});
    engine->take();
    controller->seekTo(-500);
    controller->seekTo(999999);
    pump();
    EXPECT_EQ(engine->take(), (std::vector<std::string>{"seek(g=1, 0, 60000, 5000)", "seek(g=1, 65000, 60000, 5000)"}));
    EXPECT_EQ(st().positionMs, 65000);
    controller->stop();
    pump();
    engine->take();
    controller->seekTo(100);
    pump();
    EXPECT_TRUE(engine->take().empty());
    EXPECT_EQ(st().positionMs, 0);
    EXPECT_EQ(st().durationMs, std::nullopt);
}

// A seek can take the engine seconds. Until it lands, the track is BUFFERING at the target and what the engine
// still tells of the sound before the seek (its positions, its end) changes nothing; from the landing on the
// position runs from the target and never below it.
TEST_F(ControllerTest, ASlowSeekIsBufferingAtItsTargetUntilItLandsAndThenRunsOnFromIt) {
    struct Case {
        const char* what;
        bool play;
        bool loadedFirst;  // else the seek comes while the engine still loads the track
    };
    const std::vector<Case> cases = {
        {"playing", true, true},
        {"paused", false, true},
        {"while loading", true, false},
    };
    addTrack("a");
    build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        controller->setQueue(items({"a"}), 0, c.play);
        pump();
        const std::int32_t g = static_cast<std::int32_t>(&c - cases.data()) + 1;  // one load per case
        if (c.loadedFirst) {
            report(reports::Loaded{g});
            report(reports::Position{g, 12000});
            ASSERT_EQ(st().status, PlaybackStatus::READY);
        }
        engine->take();

        controller->seekTo(32000);
        pump();
        std::vector<std::int64_t> shown;
        const auto look = [&](PlaybackStatus status) {
            EXPECT_EQ(st().status, status);
            EXPECT_EQ(st().playWhenReady, c.play);
            EXPECT_EQ(st().currentIndex, 0);
            shown.push_back(st().positionMs);
        };
        look(PlaybackStatus::BUFFERING);
        EXPECT_EQ(engine->take(), (std::vector<std::string>{"seek(g=" + std::to_string(g) + ", 32000, 60000, 5000)"}));

        // Reports of the sound before the seek, and the load's own report where it comes now.
        std::vector<EngineReport> meanwhile = {reports::Position{g, 12250}, reports::Position{g, 12500},
                                               reports::Ended{g}};
        if (!c.loadedFirst)
            meanwhile.insert(meanwhile.begin(), reports::Loaded{g});
        for (const EngineReport& r : meanwhile) {
            report(r);
            look(PlaybackStatus::BUFFERING);
        }
        EXPECT_TRUE(engine->take().empty());

        report(reports::Sought{g, 32000});
        look(PlaybackStatus::READY);
        EXPECT_EQ(engine->take(), c.play ? std::vector<std::string>{"setPlaying(true)"} : std::vector<std::string>{});
        for (const std::int64_t heard : {31999, 32000, 32250, 32500}) {
            report(reports::Position{g, heard});
            look(PlaybackStatus::READY);
        }
        // The target from the seek to its landing, then the heard position from it on.
        std::vector<std::int64_t> expected(1 + meanwhile.size() + 1, 32000);
        expected.insert(expected.end(), {32000, 32000, 32250, 32500});
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(ControllerTest, OnlyTheLastOfSeveralSeeksLandsAndAFailureOrALoadEndsTheWait) {
    addTrack("a");
    addTrack("b");
    build();
    controller->setQueue(items({"a", "b"}), 0, true);
    pump();
    report(reports::Loaded{1});
    engine->take();

    controller->seekTo(32000);
    controller->seekTo(61000);
    pump();
    report(reports::Sought{1, 32000});
    report(reports::Position{1, 32250});  // the sound of the first seek, which the second one drops
    EXPECT_EQ(st().status, PlaybackStatus::BUFFERING);
    EXPECT_EQ(st().positionMs, 61000);
    report(reports::Sought{1, 61000});
    EXPECT_EQ(st().status, PlaybackStatus::READY);
    EXPECT_EQ(st().positionMs, 61000);

    // Back: the floor is where the last seek landed, not where the one before it did.
    controller->seekTo(12000);
    pump();
    report(reports::Sought{1, 12000});
    report(reports::Position{1, 12250});
    EXPECT_EQ(st().positionMs, 12250);

    controller->seekTo(40000);
    pump();
    report(reports::Failed{1, "The emulator crashed"});
    EXPECT_EQ(st().status, PlaybackStatus::IDLE);
    EXPECT_EQ(st().error, api::PlaybackError{"The emulator crashed"});
    EXPECT_EQ(st().positionMs, 40000);

    // A skip while a seek is under way: the old track's landing is stale, the new load goes READY on its own.
    controller->play();
    pump();
    report(reports::Loaded{2});
    controller->seekTo(50000);
    controller->skipToNext();
    pump();
    report(reports::Sought{2, 50000});
    EXPECT_EQ(st().status, PlaybackStatus::BUFFERING);
    EXPECT_EQ(st().currentIndex, 1);
    report(reports::Loaded{3});
    EXPECT_EQ(st().status, PlaybackStatus::READY);
    report(reports::Position{3, 250});
    EXPECT_EQ(st().positionMs, 250);
}

TEST_F(ControllerTest, TheEndOfThePlayOrderFollowsTheRepeatRule) {
    addTrack("a");
    addTrack("b");
    build();
    controller->setQueue(items({"a", "b"}), 1, true);
    pump();
    report(reports::Loaded{1});
    engine->take();
    report(reports::Ended{1});
    EXPECT_EQ(st().status, PlaybackStatus::ENDED);
    EXPECT_EQ(st().positionMs, 65000);
    EXPECT_FALSE(st().playWhenReady);
    EXPECT_EQ(engine->take(), (std::vector<std::string>{"setActive(false)", "setPlaying(false)"}));

    controller->play();
    pump();
    EXPECT_EQ(st().currentIndex, 0);
    EXPECT_EQ(takeLoads(),
              (std::vector<std::string>{"load(g=2, s-a, bytes=3, track=0, start=0, length=60000, fade=5000)"}));

    controller->setRepeatMode(RepeatMode::ALL);
    controller->skipToIndex(1);
    pump();
    report(reports::Loaded{3});
    report(reports::Ended{3});
    EXPECT_EQ(st().currentIndex, 0);
    EXPECT_EQ(st().status, PlaybackStatus::BUFFERING);
    EXPECT_TRUE(st().playWhenReady);
}

TEST_F(ControllerTest, SessionReportsPauseAndResumeAsTheUserLeftIt) {
    struct Case {
        const char* name;
        bool playing;
        std::vector<EngineReport> reports;
        bool pauseBetween;
        bool playsAtEnd;
    };
    const std::vector<Case> cases = {
        {"interrupted while paused", false, {reports::Interrupted{}, reports::Resumed{}}, false, false},
        {"interrupted while playing", true, {reports::Interrupted{}, reports::Resumed{}}, false, true},
        {"user paused in between", true, {reports::Interrupted{}, reports::Resumed{}}, true, false},
        {"output lost", true, {reports::OutputLost{}, reports::Resumed{}}, false, false},
    };
    addTrack("a");
    build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller->setQueue(items({"a"}), 0, c.playing);
        pump();
        for (std::int32_t g = 1; g <= 20; ++g)
            engine->report(reports::Loaded{g});
        pump();
        ASSERT_EQ(st().status, PlaybackStatus::READY);
        const auto loadsBefore = loader->loads.size() + resolver->resolved.size();
        engine->report(c.reports[0]);
        pump();
        EXPECT_FALSE(st().playWhenReady);
        if (c.pauseBetween)
            controller->pause();
        engine->take();
        engine->report(c.reports[1]);
        pump();
        EXPECT_EQ(st().playWhenReady, c.playsAtEnd);
        const auto calls = engine->take();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "setPlaying(true)"), c.playsAtEnd ? 1 : 0);
        EXPECT_EQ(loader->loads.size() + resolver->resolved.size(), loadsBefore);
        controller->pause();
    }
}

TEST_F(ControllerTest, EmptyQueuesAndPlayWithNothingChangeLittle) {
    queueStore = std::make_shared<FakeQueueStore>();
    queueStore->kept = api::SavedQueue{{"x"}, 0};
    build();
    pump();
    controller->play();
    EXPECT_EQ(st(), api::PlayerState{});
    controller->pause();
    pump();
    EXPECT_EQ(providerCalls, 1);

    addTrack("a");
    controller->setQueue({}, 0, true);
    EXPECT_EQ(st().status, PlaybackStatus::IDLE);
    EXPECT_EQ(st().currentIndex, -1);
    EXPECT_FALSE(st().playWhenReady);
    pump();
    EXPECT_TRUE(queueStore->saves.empty());
    EXPECT_EQ(queueStore->kept, (api::SavedQueue{{"x"}, 0}));
}

TEST_F(ControllerTest, TheEngineIsMadeOnlyAtItsFirstUse) {
    addTrack("a");
    build();
    controller->stop();
    controller->setRepeatMode(RepeatMode::ALL);
    pump();
    EXPECT_EQ(providerCalls, 0);
    controller->setQueue(items({"a"}), 0, false);
    pump();
    EXPECT_EQ(providerCalls, 1);
    EXPECT_EQ(engine->listenerSets, 1);
}

TEST_F(ControllerTest, AnEngineThatOutlivesTheControllerReportsToNobody) {
    // The container shares the engine, so it can outlive the controller with reports still on their way.
    addTrack("a");
    build();
    controller->setQueue(items({"a"}), 0, true);
    pump();
    controller.reset();
    EXPECT_EQ(engine->listenerSets, 2);
    engine->report(reports::Position{1, 500});
    engine->report(reports::Ended{1});
    pump();
}

TEST_F(ControllerTest, ShuffleIsPublishedOnlyWhileOnAndModesAreSavedAtEveryCommand) {
    modeStore = std::make_shared<FakeModeStore>();
    for (const char* id : {"a", "b", "c", "d"})
        addTrack(id);
    build();
    controller->setQueue(items({"a", "b", "c", "d"}), 1, false);
    pump();
    EXPECT_TRUE(st().playOrder.empty());
    controller->setShuffleEnabled(true);
    // Others 0, 2, 3 drawn with 0 each time: 3, 2 swapped to the front in turn.
    const std::vector<std::int32_t> drawn{1, 2, 3, 0};
    EXPECT_EQ(st().playOrder, drawn);
    controller->setShuffleEnabled(true);
    EXPECT_EQ(st().playOrder, drawn);
    EXPECT_EQ(st().currentIndex, 1);
    controller->setRepeatMode(RepeatMode::ONE);
    pump();
    EXPECT_EQ(modeStore->saves, (std::vector<api::PlaybackModes>{
                                    {RepeatMode::OFF, true}, {RepeatMode::OFF, true}, {RepeatMode::ONE, true}}));
    EXPECT_TRUE(takeLoads().size() == 1u);
    controller->setShuffleEnabled(false);
    EXPECT_TRUE(st().playOrder.empty());
    EXPECT_EQ(st().currentIndex, 1);
}

TEST_F(ControllerTest, KeptQueueIsRestoredFromTheIdsThatStillResolve) {
    struct Case {
        const char* name;
        std::vector<std::string> kept;
        std::int32_t index;
        std::vector<std::string> missing;
        std::vector<std::string> queue;
        std::int32_t current;
    };
    const std::vector<Case> cases = {
        {"all resolve", {"a", "b", "c", "d"}, 2, {}, {"a", "b", "c", "d"}, 2},
        {"current gone, next one current", {"a", "b", "c", "d"}, 2, {"c"}, {"a", "b", "d"}, 2},
        {"nothing at or after the index", {"a", "b", "c"}, 2, {"c"}, {"a", "b"}, 0},
        {"index past the end", {"a", "b"}, 9, {}, {"a", "b"}, 0},
        {"nothing resolves", {"a", "b"}, 0, {"a", "b"}, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resolver = std::make_shared<FakeResolver>();
        for (const auto& id : c.kept)
            addTrack(id);
        for (const auto& id : c.missing)
            resolver->tracks.erase(id);
        queueStore = std::make_shared<FakeQueueStore>();
        queueStore->kept = api::SavedQueue{c.kept, c.index};
        controller.reset();
        build();
        pump();
        EXPECT_EQ(queueIds(), c.queue);
        EXPECT_EQ(st().currentIndex, c.current);
        EXPECT_EQ(st().status, PlaybackStatus::IDLE);
        EXPECT_FALSE(st().playWhenReady);
        EXPECT_EQ(st().durationMs, std::nullopt);
        for (const auto& entry : st().queue)
            EXPECT_EQ(entry.metadata.title, "Catalog " + entry.id);
        EXPECT_EQ(providerCalls, 0);
        EXPECT_TRUE(queueStore->saves.empty());
        EXPECT_TRUE(queueStore->indices.empty());
    }
}

TEST_F(ControllerTest, RestoreGivesWayToTheUsersQueueAndHonoursKeptShuffle) {
    for (const char* id : {"a", "b", "c"})
        addTrack(id);
    queueStore = std::make_shared<FakeQueueStore>();
    queueStore->kept = api::SavedQueue{{"a", "b", "c"}, 1};
    build();
    controller->setQueue(items({"c"}), 0, false);
    pump();
    EXPECT_EQ(queueIds(), (std::vector<std::string>{"c"}));
    // Only the user's item was looked up: the kept queue, read after the user's came, is never described.
    EXPECT_EQ(resolver->resolved, (std::vector<std::string>{"c"}));
    EXPECT_TRUE(resolver->resolvedAll.empty());
    engine->take();

    controller.reset();
    queueStore->kept = api::SavedQueue{{"a", "b", "c"}, 1};
    modeStore = std::make_shared<FakeModeStore>();
    modeStore->kept = api::PlaybackModes{RepeatMode::ALL, true};
    build();
    pump();
    EXPECT_EQ(st().repeatMode, RepeatMode::ALL);
    EXPECT_TRUE(st().shuffleEnabled);
    EXPECT_EQ(st().currentIndex, 1);
    EXPECT_EQ(st().playOrder.front(), 1);
    EXPECT_TRUE(modeStore->saves.empty());

    // The first play loads the restored current item from 0 ms.
    controller->play();
    pump();
    EXPECT_EQ(takeLoads(),
              (std::vector<std::string>{"load(g=1, s-b, bytes=3, track=0, start=0, length=60000, fade=5000)"}));
}

// A catalog that cannot be read at launch (locked, read-only, a full disk) or is being built anew leaves the kept
// queue waiting, not lost: it comes back once the catalog answers again, told by the catalog's state or, when nothing
// tells, by asking again after a delay; a queue the user sets meanwhile wins, and a controller that goes away stops
// waiting.
TEST_F(ControllerTest, KeptQueueComesBackOnceTheCatalogReadsAgain) {
    enum class Answer { CATALOG_READS, DELAY_PASSES, USER_SETS_A_QUEUE, CONTROLLER_GOES };
    const struct {
        const char* name;
        bool told;  // the controller is given the catalog's state
        Answer answer;
        std::vector<std::string> queue;
        bool building = false;  // the catalog answers, with nothing, while it is being built
    } cases[] = {
        {"the catalog says it reads again", true, Answer::CATALOG_READS, {"a", "b", "c"}},
        {"nothing tells, the delay passes", false, Answer::DELAY_PASSES, {"a", "b", "c"}},
        {"the catalog reads but says nothing", true, Answer::DELAY_PASSES, {"a", "b", "c"}},
        {"the user's queue wins", true, Answer::USER_SETS_A_QUEUE, {"c"}},
        {"the controller goes away", true, Answer::CONTROLLER_GOES, {}},
        {"the catalog is built anew", true, Answer::CATALOG_READS, {"a", "b", "c"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resolver = std::make_shared<FakeResolver>();
        for (const char* id : {"a", "b", "c"})
            addTrack(id);
        const auto built = resolver->tracks;
        if (c.building) {
            resolver->tracks.clear();
        } else {
            resolver->failing = true;
        }
        queueStore = std::make_shared<FakeQueueStore>();
        queueStore->kept = api::SavedQueue{{"a", "b", "c"}, 1};
        catalogUnready.reset();
        if (c.told)
            catalogUnready =
                std::make_shared<platform::concurrent::MutableStateFlow<bool>>(c.answer != Answer::DELAY_PASSES);
        controller.reset();
        build();
        pump();
        EXPECT_TRUE(queueIds().empty());
        // Ten seconds of a catalog that still fails: asked again and again, nothing restored.
        main->advanceTimeBy(10000);
        pump();
        EXPECT_TRUE(queueIds().empty());
        const std::size_t asked = resolver->resolvedAll.size();
        EXPECT_GE(asked, c.told && c.answer != Answer::DELAY_PASSES ? 1u : 3u);

        resolver->failing = false;
        resolver->tracks = built;
        switch (c.answer) {
            case Answer::CATALOG_READS:
                catalogUnready->setValue(false);
                pump();
                break;
            case Answer::DELAY_PASSES:
                main->advanceTimeBy(8000);
                pump();
                break;
            case Answer::USER_SETS_A_QUEUE:
                controller->setQueue(items({"c"}), 0, false);
                catalogUnready->setValue(false);
                pump();
                break;
            case Answer::CONTROLLER_GOES:
                controller.reset();
                catalogUnready->setValue(false);
                main->advanceTimeBy(8000);
                pump();
                EXPECT_EQ(resolver->resolvedAll.size(), asked);
                continue;
        }
        EXPECT_EQ(queueIds(), c.queue);
        if (c.answer == Answer::USER_SETS_A_QUEUE)
            continue;
        EXPECT_EQ(st().currentIndex, 1);
        EXPECT_EQ(st().status, PlaybackStatus::IDLE);
        // Play works on the restored queue.
        engine->take();
        controller->play();
        pump();
        EXPECT_EQ(takeLoads(),
                  (std::vector<std::string>{"load(g=1, s-b, bytes=3, track=0, start=0, length=60000, fade=5000)"}));
        // Once restored, nothing asks the catalog for the kept queue again.
        const std::size_t after = resolver->resolvedAll.size();
        main->advanceTimeBy(20000);
        pump();
        EXPECT_EQ(resolver->resolvedAll.size(), after);
    }
}

TEST_F(ControllerTest, PlayingOnWritesOnlyTheIndexAndAFailingStoreChangesNothing) {
    for (const char* id : {"a", "b", "c"})
        addTrack(id);
    queueStore = std::make_shared<FakeQueueStore>();
    build();
    controller->setQueue(items({"a", "b", "c"}), 0, true);
    pump();
    report(reports::Ended{1});
    report(reports::Ended{2});
    controller->skipToIndex(2);
    pump();
    EXPECT_EQ(queueStore->saves, (std::vector<api::SavedQueue>{{{"a", "b", "c"}, 0}}));
    EXPECT_EQ(queueStore->indices, (std::vector<std::int32_t>{1, 2}));

    queueStore->failing = true;
    controller->setQueue(items({"b", "c"}), 1, false);
    controller->skipToIndex(0);
    pump();
    EXPECT_EQ(queueIds(), (std::vector<std::string>{"b", "c"}));
    EXPECT_TRUE(errors.messages().empty());
}

TEST_F(ControllerTest, DescriptionsFollowTheCatalogAndALanguageChange) {
    addTrack("a");
    addTrack("b");
    build();
    controller->describeAnew();
    pump();
    EXPECT_TRUE(resolver->resolvedAll.empty());

    controller->setQueue(items({"a", "b", "a"}), 0, false);
    pump();
    // The load resolves the current item itself; describe asks only for the rest, each id once.
    EXPECT_EQ(resolver->resolvedAll, (std::vector<std::vector<std::string>>{{"b"}}));
    EXPECT_EQ(st().queue[2].metadata.title, "Catalog a");

    resolver->tracks["a"].item.metadata.title = "Katalog a";
    resolver->tracks["b"].item.metadata.title = "Katalog b";
    controller->describeAnew();
    pump();
    EXPECT_EQ(resolver->resolvedAll.back(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(st().queue[0].metadata.title, "Katalog a");
    EXPECT_EQ(st().queue[1].metadata.title, "Katalog b");

    resolver->failing = true;
    controller->describeAnew();
    pump();
    EXPECT_EQ(st().queue[1].metadata.title, "Katalog b");
}

}  // namespace
}  // namespace orv::playback::player
