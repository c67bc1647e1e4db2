#include "playback/mpris/NowPlayingBridge.hpp"

#include <gtest/gtest.h>
#include <sdbus-c++/sdbus-c++.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/concurrent/Delay.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "platform/log/ProcessLog.hpp"
#include "platform/portal/FileAddress.hpp"
#include "playback/player/EnginePlaybackController.hpp"
#include "playback/player/tests/ControllerFakes.hpp"
#include "testing/EndableSessionBus.hpp"
#include "testing/RecordingLog.hpp"
#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::playback::mpris {
namespace {

namespace concurrent = platform::concurrent;
using api::PlaybackItem;
using api::PlaybackStatus;
using api::PlayerState;
using api::RepeatMode;

constexpr const char* PLAYER = MprisService::PLAYER_INTERFACE;
using Metadata = std::map<std::string, sdbus::Variant>;

// The controller as the desktop sees it work: every command changes the published state at once.
class FakeController final : public api::PlaybackController {
  public:
    concurrent::MutableStateFlow<PlayerState> flow;
    std::vector<std::string> calls;
    std::vector<std::int64_t> seeks;

    concurrent::StateFlow<PlayerState> state() const override { return flow.asStateFlow(); }
    void pause() override {
        calls.push_back("pause");
        change([](PlayerState& s) { s.playWhenReady = false; });
    }
    void play() override {
        calls.push_back("play");
        change([](PlayerState& s) {
            s.playWhenReady = true;
            s.status = PlaybackStatus::READY;
        });
    }
    void seekTo(std::int64_t positionMs) override {
        seeks.push_back(positionMs);
        change([positionMs](PlayerState& s) { s.positionMs = positionMs; });
    }
    void setQueue(std::vector<PlaybackItem> items, std::int32_t startIndex, bool playNow) override {
        change([&](PlayerState& s) {
            s.queue = std::move(items);
            s.currentIndex = s.queue.empty() ? -1 : startIndex;
            s.positionMs = 0;
            s.status = s.queue.empty() ? PlaybackStatus::IDLE : PlaybackStatus::READY;
            s.playWhenReady = playNow;
        });
    }
    void setRepeatMode(RepeatMode mode) override {
        change([mode](PlayerState& s) { s.repeatMode = mode; });
    }
    void setShuffleEnabled(bool enabled) override {
        change([enabled](PlayerState& s) { s.shuffleEnabled = enabled; });
    }
    void skipToIndex(std::int32_t index) override {
        change([index](PlayerState& s) { s.currentIndex = index; });
    }
    void skipToNext() override {
        calls.push_back("next");
        change([](PlayerState& s) {
            if (s.hasNext()) {
                s.currentIndex = (s.currentIndex + 1) % static_cast<std::int32_t>(s.queue.size());
                s.positionMs = 0;
            }
        });
    }
    void skipToPrevious() override {
        calls.push_back("previous");
        change([](PlayerState& s) { s.currentIndex = std::max(0, s.currentIndex - 1); });
    }
    void stop() override {
        calls.push_back("stop");
        change([](PlayerState& s) {
            s.status = PlaybackStatus::IDLE;
            s.playWhenReady = false;
        });
    }

    template <typename F>
    void change(F edit) {
        auto next = flow.value();
        edit(next);
        flow.setValue(std::move(next));
    }
};

PlaybackItem track(std::string id, std::string title, std::optional<std::string> artworkUri = std::nullopt) {
    return PlaybackItem{std::move(id), {std::move(title), "Star Harbor", "K. Ito", std::move(artworkUri), 1989}};
}

// What the desktop heard: the names in each PropertiesChanged of the player interface, and each Seeked.
struct Heard {
    std::vector<std::string> changed;
    std::vector<std::int64_t> seeked;
};

// A second connection on the same bus, acting as the desktop's media controls.
class Desktop {
  public:
    Desktop()
        : proxy_(sdbus::createProxy(sdbus::createSessionBusConnection(), MprisService::BUS_NAME,
                                    MprisService::OBJECT_PATH)) {
        proxy_->uponSignal("PropertiesChanged")
            .onInterface("org.freedesktop.DBus.Properties")
            .call([this](const std::string& interface, const Metadata& changed, const std::vector<std::string>&) {
                if (interface != PLAYER)
                    return;
                std::lock_guard lock(mutex_);
                for (const auto& [name, value] : changed)
                    heard_.changed.push_back(name);
                heard_.changed.push_back("|");
                wake_.notify_all();
            });
        proxy_->uponSignal("Seeked").onInterface(PLAYER).call([this](std::int64_t positionUs) {
            std::lock_guard lock(mutex_);
            heard_.seeked.push_back(positionUs);
            wake_.notify_all();
        });
        proxy_->finishRegistration();
    }
    // The proxy's thread runs the handlers above: it stops before what they write goes.
    ~Desktop() { proxy_.reset(); }

    void call(const std::string& method) { proxy_->callMethod(method).onInterface(PLAYER); }
    sdbus::Variant get(const std::string& property) { return proxy_->getProperty(property).onInterface(PLAYER); }
    template <typename T>
    T read(const std::string& property) {
        return get(property).get<T>();
    }
    template <typename T>
    void set(const std::string& property, const T& value) {
        proxy_->setProperty(property).onInterface(PLAYER).toValue(value);
    }
    sdbus::IProxy& proxy() { return *proxy_; }

    // Waits (a hang guard bounds it) until a PropertiesChanged naming `property` arrived, then returns all heard so
    // far.
    Heard waitForChange(const std::string& property) {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, orv::testing::HANG_GUARD, [&] {
            return std::find(heard_.changed.begin(), heard_.changed.end(), property) != heard_.changed.end();
        });
        return heard_;
    }
    Heard waitForSeeked() {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, orv::testing::HANG_GUARD, [&] { return !heard_.seeked.empty(); });
        return heard_;
    }
    void forget() {
        std::lock_guard lock(mutex_);
        heard_ = {};
    }

  private:
    std::unique_ptr<sdbus::IProxy> proxy_;
    std::mutex mutex_;
    std::condition_variable wake_;
    Heard heard_;
};

using PictureBytes = std::optional<NowPlayingPicture>;

// A picture address starting with "slow:" takes a second to load; a picture "file://..." is a file in place.
concurrent::Task<PictureBytes> pictureFrom(std::map<std::string, std::string> pictures, std::string address) {
    if (address.starts_with("slow:"))
        co_await concurrent::delay(1'000);
    const auto found = pictures.find(address);
    if (found == pictures.end())
        throw std::runtime_error("No such picture");
    if (found->second.starts_with("file://"))
        co_return PictureFile{found->second};
    co_return std::vector<std::uint8_t>(found->second.begin(), found->second.end());
}

class NowPlayingBridgeTest : public concurrent::testing::MainThreadTest {
  protected:
    std::shared_ptr<FakeController> controller = std::make_shared<FakeController>();
    orv::testing::TempDir runtime{"orveltide-mpris"};
    std::map<std::string, std::string> pictures;
    std::vector<std::string> logged;
    int raised = 0;
    std::shared_ptr<NowPlayingBridge> bridge;
    std::optional<Desktop> desktop;

    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
        bridge = NowPlayingBridge::create(
            controller, *scope, [this](std::string address) { return pictureFrom(pictures, std::move(address)); },
            {.log = [this](std::string_view line) { logged.emplace_back(line); },
             .runtimeFolder = runtime.path(),
             .io = main,
             .raise = [this] { ++raised; }});
        bridge->start();
        main->runUntilIdle();
        ASSERT_TRUE(bridge->isConnected());
        desktop.emplace();
    }
    void TearDown() override {
        desktop.reset();
        bridge.reset();
        MainThreadTest::TearDown();
    }

    void pump() { main->runUntilIdle(); }
    // Plays the first of `items` in one state change, and waits until the desktop heard all it caused (an entry,
    // then the transport controls), so that a test hears only what comes after.
    void playQueue(std::vector<PlaybackItem> items, std::optional<std::int64_t> durationMs = 90'000) {
        controller->change([&](PlayerState& s) {
            s.queue = std::move(items);
            s.currentIndex = 0;
            s.status = PlaybackStatus::READY;
            s.playWhenReady = true;
            s.durationMs = durationMs;
        });
        pump();
        desktop->waitForChange("CanGoPrevious");
        desktop->forget();
    }
    // A change the desktop surely hears, so that everything emitted before it has arrived too.
    Heard syncWithDesktop() {
        controller->setShuffleEnabled(!controller->flow.value().shuffleEnabled);
        pump();
        return desktop->waitForChange("Shuffle");
    }
};

TEST_F(NowPlayingBridgeTest, metadataShowsTheCurrentTrack) {
    playQueue({track("addon:pack/nsf/star.nsf#3", "Opening"), track("t2", "Map")});

    auto metadata = desktop->read<Metadata>("Metadata");
    EXPECT_EQ(metadata.at("xesam:title").get<std::string>(), "Opening");
    EXPECT_EQ(metadata.at("xesam:album").get<std::string>(), "Star Harbor");
    EXPECT_EQ(metadata.at("xesam:artist").get<std::vector<std::string>>(), std::vector<std::string>{"K. Ito"});
    EXPECT_EQ(metadata.at("mpris:length").get<std::int64_t>(), 90'000'000);
    EXPECT_EQ(std::string(metadata.at("mpris:trackid").get<sdbus::ObjectPath>()),
              trackObjectPath("addon:pack/nsf/star.nsf#3"));
    EXPECT_EQ(metadata.count("mpris:artUrl"), 0u);
    EXPECT_EQ(desktop->read<std::string>("PlaybackStatus"), "Playing");

    // The next track replaces the entry and the desktop is told.
    desktop->call("Next");
    pump();
    EXPECT_EQ(controller->flow.value().currentIndex, 1);
    desktop->waitForChange("Metadata");
    EXPECT_EQ(desktop->read<Metadata>("Metadata").at("xesam:title").get<std::string>(), "Map");
}

TEST_F(NowPlayingBridgeTest, theEntryLeavesOutWhatIsAbsentAndClearsWithoutACurrentItem) {
    PlaybackItem bare{"t1", {"", std::nullopt, "", std::nullopt, std::nullopt}};
    playQueue({bare}, std::nullopt);

    auto metadata = desktop->read<Metadata>("Metadata");
    EXPECT_EQ(metadata.at("xesam:title").get<std::string>(), "");
    EXPECT_EQ(metadata.count("xesam:album"), 0u);
    EXPECT_EQ(metadata.count("xesam:artist"), 0u);
    EXPECT_EQ(metadata.count("mpris:length"), 0u);

    // A length that becomes known is written.
    controller->change([](PlayerState& s) { s.durationMs = 5'000; });
    pump();
    desktop->waitForChange("Metadata");
    EXPECT_EQ(desktop->read<Metadata>("Metadata").at("mpris:length").get<std::int64_t>(), 5'000'000);

    controller->setQueue({}, 0, false);
    pump();
    desktop->waitForChange("PlaybackStatus");
    EXPECT_TRUE(desktop->read<Metadata>("Metadata").empty());
    EXPECT_EQ(desktop->read<std::string>("PlaybackStatus"), "Stopped");
}

TEST_F(NowPlayingBridgeTest, transportCommandsReachTheController) {
    playQueue({track("t1", "Opening"), track("t2", "Map")});

    desktop->call("PlayPause");
    pump();
    EXPECT_FALSE(controller->flow.value().playWhenReady);
    desktop->waitForChange("PlaybackStatus");
    EXPECT_EQ(desktop->read<std::string>("PlaybackStatus"), "Paused");
    desktop->call("PlayPause");
    pump();
    EXPECT_TRUE(controller->flow.value().playWhenReady);

    for (const char* method : {"Pause", "Play", "Next", "Previous", "Stop"})
        desktop->call(method);
    pump();
    EXPECT_EQ(controller->calls,
              (std::vector<std::string>{"pause", "play", "pause", "play", "next", "previous", "stop"}));
}

TEST_F(NowPlayingBridgeTest, raiseBringsTheWindowUpOnTheMainThread) {
    constexpr const char* ROOT = MprisService::ROOT_INTERFACE;
    EXPECT_TRUE(desktop->proxy().getProperty("CanRaise").onInterface(ROOT).get<bool>());
    desktop->proxy().callMethod("Raise").onInterface(ROOT);
    EXPECT_EQ(raised, 0);  // posted to the main thread, not run on the bus's
    pump();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(controller->calls.empty());
}

TEST(MprisServiceTest, withoutAWindowToRaiseTheDesktopIsToldSoAndRaiseSendsNothing) {
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
    concurrent::SystemClock clock;
    std::vector<RemoteCommand> sent;
    std::mutex mutex;
    MprisService service(clock, [&](RemoteCommand command) {
        std::lock_guard lock(mutex);
        sent.push_back(std::move(command));
    });
    Desktop desktop;
    constexpr const char* ROOT = MprisService::ROOT_INTERFACE;
    EXPECT_FALSE(desktop.proxy().getProperty("CanRaise").onInterface(ROOT).get<bool>());
    desktop.proxy().callMethod("Raise").onInterface(ROOT);
    desktop.call("Play");  // answered after Raise: anything Raise sent is there by now
    std::lock_guard lock(mutex);
    EXPECT_EQ(sent, std::vector<RemoteCommand>{remote::Play{}});
}

TEST_F(NowPlayingBridgeTest, loopStatusAndShuffleMapOntoThePlayModes) {
    playQueue({track("t1", "Opening")});

    struct Case {
        std::string loopStatus;
        RepeatMode mode;
    };
    for (const auto& c :
         std::vector<Case>{{"Track", RepeatMode::ONE}, {"Playlist", RepeatMode::ALL}, {"None", RepeatMode::OFF}}) {
        desktop->set("LoopStatus", c.loopStatus);
        pump();
        EXPECT_EQ(controller->flow.value().repeatMode, c.mode) << c.loopStatus;
        EXPECT_EQ(desktop->read<std::string>("LoopStatus"), c.loopStatus);
    }
    EXPECT_THROW(desktop->set("LoopStatus", std::string("Sometimes")), sdbus::Error);
    pump();
    EXPECT_EQ(controller->flow.value().repeatMode, RepeatMode::OFF);

    desktop->set("Shuffle", true);
    pump();
    EXPECT_TRUE(controller->flow.value().shuffleEnabled);
    desktop->waitForChange("Shuffle");
    EXPECT_TRUE(desktop->read<bool>("Shuffle"));
}

TEST_F(NowPlayingBridgeTest, nextIsOfferedOnlyWhenThereIsANextItem) {
    playQueue({track("t1", "Opening")});
    EXPECT_FALSE(desktop->read<bool>("CanGoNext"));
    EXPECT_TRUE(desktop->read<bool>("CanGoPrevious"));

    controller->setRepeatMode(RepeatMode::ALL);
    pump();
    desktop->waitForChange("CanGoNext");
    EXPECT_TRUE(desktop->read<bool>("CanGoNext"));
}

TEST_F(NowPlayingBridgeTest, aSmallDriftKeepsThePositionAndAJumpIsSeeked) {
    playQueue({track("t1", "Opening")});
    main->advanceTimeBy(1'200);
    // The desktop extrapolates while playing.
    EXPECT_EQ(desktop->read<std::int64_t>("Position"), 1'200'000);

    controller->change([](PlayerState& s) { s.positionMs = 1'250; });
    pump();
    auto heard = syncWithDesktop();
    EXPECT_TRUE(heard.seeked.empty());
    EXPECT_EQ(heard.changed, (std::vector<std::string>{"Shuffle", "|"}));
    EXPECT_EQ(desktop->read<std::int64_t>("Position"), 1'200'000);

    controller->change([](PlayerState& s) { s.positionMs = 11'250; });
    pump();
    heard = desktop->waitForSeeked();
    EXPECT_EQ(heard.seeked, std::vector<std::int64_t>{11'250'000});
    EXPECT_EQ(desktop->read<std::int64_t>("Position"), 11'250'000);
}

TEST_F(NowPlayingBridgeTest, anyChangeOfTheIndexOrTheItemIsANewEntryAndOnlyAJumpWithinOneIsSeeked) {
    // Each change comes with a jump of the position: within the same entry that is a seek, in a new one it is not.
    const struct {
        const char* name;
        std::function<void(PlaybackItem&)> item;
        std::int32_t index;
        bool newEntry;
        bool metadataChanged;
    } cases[] = {
        {"the position alone", [](PlaybackItem&) {}, 0, false, false},
        {"the id", [](PlaybackItem& i) { i.id = "t9"; }, 0, true, true},
        {"the title", [](PlaybackItem& i) { i.metadata.title = "Finale"; }, 0, true, true},
        {"the album", [](PlaybackItem& i) { i.metadata.album = "Moon Harbor"; }, 0, true, true},
        {"the artist", [](PlaybackItem& i) { i.metadata.artist = "M. Sato"; }, 0, true, true},
        {"the year", [](PlaybackItem& i) { i.metadata.year = 1990; }, 0, true, false},
        {"the index, to an equal item", [](PlaybackItem&) {}, 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->forget();
        controller->change([](PlayerState& s) {
            s.queue = {track("t1", "Opening"), track("t1", "Opening")};
            s.currentIndex = 0;
            s.positionMs = 0;
            s.status = PlaybackStatus::READY;
            s.playWhenReady = true;
        });
        pump();
        syncWithDesktop();
        desktop->forget();
        controller->change([&](PlayerState& s) {
            for (auto& item : s.queue)
                c.item(item);
            s.currentIndex = c.index;
            s.positionMs = 30'000;
        });
        pump();
        const Heard heard = syncWithDesktop();
        EXPECT_EQ(heard.seeked.empty(), c.newEntry);
        EXPECT_EQ(std::count(heard.changed.begin(), heard.changed.end(), "Metadata"), c.metadataChanged ? 1 : 0);
        const auto metadata = desktop->read<Metadata>("Metadata");
        EXPECT_EQ(desktop->read<std::int64_t>("Position"), 30'000'000);
        PlaybackItem expected = track("t1", "Opening");
        c.item(expected);
        EXPECT_EQ(metadata.at("xesam:title").get<std::string>(), expected.metadata.title);
        EXPECT_EQ(metadata.at("xesam:album").get<std::string>(), *expected.metadata.album);
        EXPECT_EQ(metadata.at("xesam:artist").get<std::vector<std::string>>(),
                  std::vector<std::string>{*expected.metadata.artist});
        EXPECT_EQ(std::string(metadata.at("mpris:trackid").get<sdbus::ObjectPath>()), trackObjectPath(expected.id));
        // No entry, so that the next case's first one is new.
        desktop->forget();
        controller->change([](PlayerState& s) { s.queue.clear(); });
        pump();
        desktop->waitForChange("Metadata");
    }
}

TEST_F(NowPlayingBridgeTest, aPauseIsWrittenAndThePositionStandsStill) {
    playQueue({track("t1", "Opening")});
    main->advanceTimeBy(3'000);
    controller->change([](PlayerState& s) {
        s.positionMs = 3'000;
        s.playWhenReady = false;
    });
    pump();
    desktop->waitForChange("PlaybackStatus");
    main->advanceTimeBy(5'000);
    EXPECT_EQ(desktop->read<std::string>("PlaybackStatus"), "Paused");
    EXPECT_EQ(desktop->read<std::int64_t>("Position"), 3'000'000);
    EXPECT_TRUE(syncWithDesktop().seeked.empty());
}

// A stop keeps the queue and its current track but unloads it: the desktop shows it stopped, then playing again.
TEST_F(NowPlayingBridgeTest, aStopIsWrittenAsStoppedWithTheTrackKept) {
    playQueue({track("t1", "Opening")});
    controller->change([](PlayerState& s) {
        s.status = PlaybackStatus::IDLE;
        s.playWhenReady = false;
        s.positionMs = 0;
    });
    pump();
    desktop->waitForChange("PlaybackStatus");
    EXPECT_EQ(desktop->read<std::string>("PlaybackStatus"), "Stopped");
    EXPECT_EQ(desktop->read<Metadata>("Metadata").at("xesam:title").get<std::string>(), "Opening");
    controller->change([](PlayerState& s) {
        s.status = PlaybackStatus::READY;
        s.playWhenReady = true;
    });
    pump();
    desktop->waitForChange("PlaybackStatus");
    EXPECT_EQ(desktop->read<std::string>("PlaybackStatus"), "Playing");
}

TEST_F(NowPlayingBridgeTest, seekAndSetPositionMoveWithinTheCurrentTrack) {
    playQueue({track("t1", "Opening"), track("t2", "Map")});
    controller->seekTo(10'000);
    pump();
    controller->seeks.clear();

    struct Case {
        std::string what;
        std::function<void()> call;
        std::vector<std::int64_t> seeks;
    };
    auto& proxy = desktop->proxy();
    const sdbus::ObjectPath current(trackObjectPath("t1"));
    const sdbus::ObjectPath other(trackObjectPath("t2"));
    const std::vector<Case> cases = {
        {"forward 5 s",
         [&] { proxy.callMethod("Seek").onInterface(PLAYER).withArguments(std::int64_t{5'000'000}); },
         {15'000}},
        {"back past the start",
         [&] { proxy.callMethod("Seek").onInterface(PLAYER).withArguments(std::int64_t{-60'000'000}); },
         {0}},
        {"to a position of this track",
         [&] { proxy.callMethod("SetPosition").onInterface(PLAYER).withArguments(current, std::int64_t{42'000'000}); },
         {42'000}},
        {"another track's position",
         [&] { proxy.callMethod("SetPosition").onInterface(PLAYER).withArguments(other, std::int64_t{1'000'000}); },
         {}},
        {"past the end",
         [&] { proxy.callMethod("SetPosition").onInterface(PLAYER).withArguments(current, std::int64_t{91'000'000}); },
         {}},
    };
    for (const auto& c : cases) {
        controller->seeks.clear();
        controller->seekTo(10'000);
        controller->seeks.clear();
        c.call();
        pump();
        EXPECT_EQ(controller->seeks, c.seeks) << c.what;
    }
    // A relative jump past the end goes on to the next track.
    proxy.callMethod("Seek").onInterface(PLAYER).withArguments(std::int64_t{200'000'000});
    pump();
    EXPECT_EQ(controller->flow.value().currentIndex, 1);
}

TEST_F(NowPlayingBridgeTest, artworkIsAPrivateFileInTheRuntimeFolder) {
    pictures["addon:pack/artwork/star.png"] = "PNG picture bytes";
    playQueue({track("t1", "Opening", "addon:pack/artwork/star.png"), track("t2", "Map"),
               track("t3", "Ending", "emblem:missing")});

    const auto metadata = desktop->read<Metadata>("Metadata");
    ASSERT_EQ(metadata.count("mpris:artUrl"), 1u);
    const ArtworkFiles files(runtime.path());
    const auto file = files.fileFor("addon:pack/artwork/star.png");
    EXPECT_EQ(metadata.at("mpris:artUrl").get<std::string>(), platform::portal::fileAddressOf(file));
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PNG picture bytes");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(files.folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // An item without a picture shows none; a loader that fails leaves the entry without one.
    for (int step = 0; step < 2; ++step) {
        controller->skipToNext();
        pump();
        EXPECT_EQ(desktop->read<Metadata>("Metadata").count("mpris:artUrl"), 0u) << step;
    }
}

TEST_F(NowPlayingBridgeTest, aPictureThatIsAFileAlreadyIsHandedOnAsItIsAndNothingIsWritten) {
    pictures["emblem:harbor"] = "file:///home/user/.cache/orveltide/emblems/harbor.png";
    playQueue({track("t1", "Opening", "emblem:harbor")});

    const auto metadata = desktop->read<Metadata>("Metadata");
    ASSERT_EQ(metadata.count("mpris:artUrl"), 1u);
    EXPECT_EQ(metadata.at("mpris:artUrl").get<std::string>(), "file:///home/user/.cache/orveltide/emblems/harbor.png");
    EXPECT_FALSE(std::filesystem::exists(ArtworkFiles(runtime.path()).folder()));
}

TEST_F(NowPlayingBridgeTest, aLoadStillRunningForThePreviousItemIsDropped) {
    pictures["slow:a"] = "picture A";
    playQueue({track("t1", "Opening", "slow:a"), track("t2", "Map")});
    controller->skipToNext();
    pump();
    main->advanceTimeBy(2'000);

    EXPECT_EQ(desktop->read<Metadata>("Metadata").count("mpris:artUrl"), 0u);
    EXPECT_FALSE(std::filesystem::exists(ArtworkFiles(runtime.path()).fileFor("slow:a")));
}

TEST_F(NowPlayingBridgeTest, callsAfterTheBridgeIsGoneChangeNothing) {
    playQueue({track("t1", "Opening")});
    desktop->call("Pause");
    bridge.reset();
    pump();
    EXPECT_TRUE(controller->calls.empty());
}

// Sets an environment variable for the test's duration.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(NowPlayingBridgeWithoutBusTest, thePlayerGoesOnAndTheBridgeLogsOnce) {
    concurrent::testing::ReportedErrors errors;
    orv::testing::TempDir empty{"orveltide-nobus"};
    ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv noRuntimeBus("XDG_RUNTIME_DIR", empty.path().c_str());
    auto main = concurrent::MainDispatcher::forTests();
    {
        concurrent::Scope scope("the test scope", main);
        auto controller = std::make_shared<FakeController>();
        std::vector<std::string> logged;
        auto bridge = NowPlayingBridge::create(
            controller, scope, [](std::string) -> concurrent::Task<PictureBytes> { co_return std::nullopt; },
            {.log = [&logged](std::string_view line) { logged.emplace_back(line); }});
        bridge->start();
        controller->setQueue({track("t1", "Opening"), track("t2", "Map")}, 0, true);
        main->runUntilIdle();
        bridge->show(controller->flow.value());
        controller->skipToNext();
        main->runUntilIdle();

        EXPECT_FALSE(bridge->isConnected());
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_TRUE(logged[0].starts_with("The desktop's media controls are off: ")) << logged[0];
        EXPECT_EQ(controller->flow.value().currentIndex, 1);
        EXPECT_TRUE(controller->flow.value().playWhenReady);
    }
    main->runUntilIdle();
    EXPECT_TRUE(errors.messages().empty());
}

TEST(NowPlayingBridgeBusLostTest, theBusGoingAwayUnderALiveBridgeIsLoggedAndThePlayerGoesOn) {
    concurrent::testing::ReportedErrors errors;
    orv::testing::RecordingLog log;
    const platform::log::ScopedProcessLog logged(log);
    orv::testing::EndableSessionBus bus;
    ASSERT_TRUE(bus.address());
    auto main = concurrent::MainDispatcher::forTests();
    {
        concurrent::Scope scope("the test scope", main);
        auto controller = std::make_shared<FakeController>();
        std::vector<std::string> bridgeLog;
        auto bridge = NowPlayingBridge::create(
            controller, scope, [](std::string) -> concurrent::Task<PictureBytes> { co_return std::nullopt; },
            {.log = [&bridgeLog](std::string_view line) { bridgeLog.emplace_back(line); }});
        bridge->start();
        controller->setQueue({track("t1", "Opening"), track("t2", "Map"), track("t3", "Boss")}, 0, true);
        main->runUntilIdle();
        ASSERT_TRUE(bridge->isConnected());
        {
            // (A proxy runs a loop of sdbus-c++'s own, which would end the test with the bus: it goes first.)
            Desktop desktop;
            EXPECT_EQ(desktop.read<std::string>("PlaybackStatus"), "Playing");
        }

        bus.end();
        ASSERT_TRUE(orv::testing::waitUntil([&] { return !log.lines().empty(); }));
        EXPECT_TRUE(log.lines()[0].starts_with("warn: The media controls: the session bus went away ("))
            << log.lines()[0];
        // The player goes on; what the bridge shows now goes nowhere, quietly.
        controller->skipToNext();
        main->runUntilIdle();
        controller->skipToNext();
        main->runUntilIdle();
        EXPECT_EQ(controller->flow.value().currentIndex, 2);
        EXPECT_TRUE(bridgeLog.empty());
        EXPECT_EQ(log.lines().size(), 1u);
    }
    main->runUntilIdle();
    EXPECT_TRUE(errors.messages().empty());
}

// The real controller behind the bridge, over an engine that lands a seek only when the test says so: what the
// desktop sees while a seek takes the engine seconds, and once it lands.
class SlowSeekOnTheBusTest : public concurrent::testing::MainThreadTest {
  protected:
    std::shared_ptr<player::testing::FakeEngine> engine = std::make_shared<player::testing::FakeEngine>();
    std::shared_ptr<player::EnginePlaybackController> controller;
    orv::testing::TempDir runtime{"orveltide-mpris"};
    std::shared_ptr<NowPlayingBridge> bridge;
    std::optional<Desktop> desktop;

    void SetUp() override {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under dbus-run-session";
        auto resolver = std::make_shared<player::testing::FakeResolver>();
        resolver->tracks["a"] =
            api::ResolvedPlaybackItem{track("a", "Green Hill"), api::AudioSourceRef{"s-a", "uri:a"}, 0, 90'000, 0};
        auto loader = std::make_shared<player::testing::FakeLoader>();
        loader->files["uri:a"] = {1, 2, 3};
        player::EnginePlaybackController::Collaborators with;
        with.engineProvider = [this] { return engine; };
        with.resolver = resolver;
        with.sourceLoader = loader;
        with.timingPolicy = [] { return api::TimingPolicy(150'000, 8'000); };
        with.io = main;
        controller = std::make_shared<player::EnginePlaybackController>(*scope, std::move(with));
        bridge = NowPlayingBridge::create(controller, *scope,
                                          [](std::string address) { return pictureFrom({}, std::move(address)); },
                                          {.runtimeFolder = runtime.path(), .io = main});
        bridge->start();
        pump();
        ASSERT_TRUE(bridge->isConnected());
        desktop.emplace();
    }
    void TearDown() override {
        desktop.reset();
        bridge.reset();
        controller.reset();
        MainThreadTest::TearDown();
    }
    void pump() { main->runUntilIdle(); }
    void report(const player::EngineReport& r) {
        engine->report(r);
        pump();
    }
    // A change the desktop surely hears, so that everything emitted before it has arrived too.
    Heard syncWithDesktop() {
        controller->setShuffleEnabled(!controller->state().value().shuffleEnabled);
        pump();
        return desktop->waitForChange("Shuffle");
    }
};

TEST_F(SlowSeekOnTheBusTest, theDesktopSeesTheTargetStandStillUntilTheSeekLandsAndThenRunFromIt) {
    controller->setQueue({track("a", "Green Hill")}, 0, true);
    pump();
    report(player::reports::Loaded{1});
    report(player::reports::Position{1, 12'000});
    desktop->waitForChange("PlaybackStatus");
    ASSERT_EQ(desktop->read<std::string>("PlaybackStatus"), "Playing");
    syncWithDesktop();
    desktop->forget();

    desktop->proxy()
        .callMethod("SetPosition")
        .onInterface(PLAYER)
        .withArguments(sdbus::ObjectPath(trackObjectPath("a")), std::int64_t{32'000'000});
    pump();
    ASSERT_EQ(controller->state().value().status, PlaybackStatus::BUFFERING);
    desktop->waitForChange("PlaybackStatus");
    // The seek runs: the sound before it goes on being reported, the clock runs, the desktop sees the target.
    for (const std::int64_t heard : {12'250, 12'500, 12'750}) {
        main->advanceTimeBy(1'000);
        report(player::reports::Position{1, heard});
        EXPECT_EQ(desktop->read<std::string>("PlaybackStatus"), "Paused");
        EXPECT_EQ(desktop->read<std::int64_t>("Position"), 32'000'000);
    }

    report(player::reports::Sought{1, 32'000});
    EXPECT_EQ(desktop->read<std::string>("PlaybackStatus"), "Playing");
    EXPECT_EQ(desktop->read<std::int64_t>("Position"), 32'000'000);
    main->advanceTimeBy(1'000);
    report(player::reports::Position{1, 33'000});
    EXPECT_EQ(desktop->read<std::int64_t>("Position"), 33'000'000);

    // One jump, to the target, and none back.
    const Heard heard = syncWithDesktop();
    EXPECT_EQ(heard.seeked, std::vector<std::int64_t>{32'000'000});
    EXPECT_EQ(std::count(heard.changed.begin(), heard.changed.end(), "PlaybackStatus"), 2);
}

}  // namespace
}  // namespace orv::playback::mpris
