// The player screens in the real window on an X server of their own, over the container's real controller (a
// temporary home, the built-in tunes, SDL's disk audio driver): the mini player under a home screen, the
// now-playing screen pushed on a back stack as the frame does, driven by mouse clicks, a drag and Escape.
#include <SDL.h>
#include <SQLiteCpp/SQLiteCpp.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "di/LinuxModule.hpp"
#include "di/ScreensModule.hpp"
#include "feature/player/PlayerRoutes.hpp"
#include "feature/player/tests/RealWindow.hpp"
#include "feature/player/tests/TemporaryHome.hpp"
#include "testing/TempDir.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/LayerHost.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lifecycle/ViewModel.hpp"
#include "ui/navigation/NavDisplay.hpp"
#include "ui/semantics/SemanticsNode.hpp"
#include "ui/window/Window.hpp"
#include "ui/window/tests/XvfbTesting.hpp"

namespace orv::feature::player {
namespace {

namespace fs = std::filesystem;
namespace api = playback::api;
using ui::layout::Modifier;
using ui::semantics::SemanticsNode;
using ui::window::testing::pushButton;
using ui::window::testing::pushKey;
using ui::window::testing::runUntil;

void pushDrag(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = SDL_BUTTON_LMASK;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

class PlayerXvfbTest : public ui::window::testing::XvfbTest {
  protected:
    orv::testing::TempDir home;
    fs::path audio = home / "audio.raw";
    std::shared_ptr<platform::concurrent::MainDispatcher> main;
    std::unique_ptr<di::LinuxModule> module;
    std::unique_ptr<di::ScreensModule> screens;

    void SetUp() override {
        XvfbTest::SetUp();
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", audio.c_str(), 1);
        main = makeMain();
        module = std::make_unique<di::LinuxModule>(testing::temporaryHome(home.path(), main));
        screens = std::make_unique<di::ScreensModule>(*module);
    }
    void TearDown() override {
        screens.reset();
        module.reset();
        main->runUntilIdle();
        ::unsetenv("SDL_DISKAUDIOFILE");
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        XvfbTest::TearDown();
    }

    // The built-in tracks, Tidewake and Lantern Steps (NSF tunes of the default length) first; the controller
    // fills in their titles from the catalog.
    std::vector<api::PlaybackItem> builtInTracks() {
        module->catalogRefresher()->refresh();
        SQLite::Database catalog((home / "app/catalog.db").string());
        SQLite::Statement query(catalog,
                                "SELECT t.id FROM track t JOIN soundtrack_source s ON t.sourceId = s.id "
                                "ORDER BY s.fileName NOT LIKE '%.nsf', s.fileName DESC, t.subsongIndex");
        std::vector<api::PlaybackItem> items;
        while (query.executeStep()) {
            const std::string id = query.getColumn(0).getString();
            items.push_back({id, {}});
        }
        return items;
    }
};

TEST_F(PlayerXvfbTest, TheMiniPlayerOpensNowPlayingWhoseArtworkSwipesPauseSilencesASeekLandsAndEscapeReturns) {
    const std::vector<api::PlaybackItem> items = builtInTracks();
    ASSERT_GE(items.size(), 3u);
    auto controller = module->playbackController();

    const testing::AppLocals locals;
    ui::navigation::NavBackStack<std::string> stack{"home"};
    testing::WindowNodes nodes;
    const auto factory = [this] { return screens->playerViewModel(); };
    ui::window::Window window(main, {.title = "player", .width = 900, .height = 700, .density = 1});
    window.setContent([&] {
        nodes.capture();
        locals.provide([&] {
            ui::layout::Column(Modifier().fillMaxSize(), [&] {
                ui::navigation::NavDisplay(
                    stack, ui::navigation::NavDisplayOptions<std::string>{
                               .modifier = Modifier().fillMaxWidth().weight(1.f),
                               .entryProvider = [&](const std::string& key) {
                                   return ui::navigation::NavEntry<std::string>{
                                       .key = key, .content = [&](const std::string& shown) {
                                           if (shown == "home") {
                                               ui::layout::Box(Modifier().fillMaxSize());
                                               return;
                                           }
                                           NowPlayingRoute(
                                               ui::lifecycle::viewModel<PlayerViewModel>(factory),
                                               [&] { stack.removeAt(stack.size() - 1); }, Modifier().fillMaxSize());
                                       }};
                               }});
                // As the frame: the mini player's model is the window's, and it goes while now
                // playing is on top.
                auto mini = ui::lifecycle::viewModel<PlayerViewModel>(factory, "mini player");
                if (stack.back() != "now playing") {
                    MiniPlayerRoute(mini, [&] {
                        if (stack.back() != "now playing")
                            stack.add("now playing");
                    });
                }
            });
        });
    });
    const auto miniPlayerArea = [&] {
        return nodes.find([](const SemanticsNode& n) { return n.config.onClickLabel == "Open now playing"; });
    };
    const auto progress = [&]() -> float {
        auto bar = nodes.find([](const SemanticsNode& n) { return n.config.progressBarRangeInfo.has_value(); });
        return bar ? bar->config.progressBarRangeInfo->current : -1.f;
    };
    using testing::click;
    const auto state = [&] { return controller->state().value(); };

    ASSERT_TRUE(runUntil(window, [&] { return window.presentedFrameCount() > 0; }));
    EXPECT_FALSE(miniPlayerArea()) << "nothing queued: no mini player";

    // What a click on a row of the tracks list does: the queue from it, playing.
    controller->setQueue(items, 0, true);
    ASSERT_TRUE(runUntil(
        window, [&] { return nodes.showing("Track 1") && nodes.showing("Tidewake") && nodes.described("Pause"); }))
        << nodes.listing() << state();
    ASSERT_TRUE(runUntil(window, [&] { return progress() > 0.f; }));
    const float early = progress();
    ASSERT_TRUE(runUntil(window, [&] { return progress() > early; })) << "the bar grows while it plays";

    click(miniPlayerArea()->boundsInRoot, 0.3f);
    ASSERT_TRUE(runUntil(window, [&] { return stack.size() == 2u && !miniPlayerArea(); }));
    ASSERT_TRUE(runUntil(window, [&] { return nodes.showing("Now playing"); }));

    // A mouse drag to the left on the artwork plays the next track; the pager rests on its middle page again.
    const auto artwork = [&] {
        return nodes.find([](const SemanticsNode& n) { return n.config.testTag == "now-playing-artwork"; });
    };
    ASSERT_TRUE(artwork());
    const ui::unit::IntRect resting = artwork()->boundsInRoot;
    const int y = (resting.top + resting.bottom) / 2;
    const int x = (resting.left + resting.right) / 2;
    pushButton(SDL_MOUSEBUTTONDOWN, x, y);
    for (int step = 1; step <= 10; ++step) {
        pushDrag(x - step * resting.width() / 15, y);
        window.runOnce(16);
    }
    pushButton(SDL_MOUSEBUTTONUP, x - 10 * resting.width() / 15, y);
    ASSERT_TRUE(runUntil(window, [&] { return state().currentIndex == 1; })) << state();
    ASSERT_TRUE(runUntil(
        window, [&] { return nodes.showing("Lantern Steps") && artwork() && artwork()->boundsInRoot == resting; }));

    // A position report redraws the seek bar and the time, a small part of the window.
    const auto shownTime = [&] {
        auto time = nodes.find([](const SemanticsNode& n) {
            return n.config.text && n.config.text->find(" / 2:38") != std::string::npos;
        });
        return time ? *time->config.text : std::string();
    };
    for (int report = 0; report < 2; ++report) {
        const std::string before = shownTime();
        ASSERT_TRUE(runUntil(window, [&] { return shownTime() != before; })) << before;
    }
    const ui::unit::IntRect damage = window.scene().lastDamage();
    EXPECT_LT(static_cast<double>(damage.width()) * damage.height(), 0.05 * 900 * 700)
        << damage.left << "," << damage.top << " " << damage.width() << " x " << damage.height();

    // Pause: what the audio device is given from then on is silence.
    ASSERT_TRUE(runUntil(window, [&] { return nodes.described("Pause").has_value(); })) << nodes.listing() << state();
    {
        std::ifstream played(audio, std::ios::binary);
        const std::vector<char> sound{std::istreambuf_iterator<char>(played), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(std::any_of(sound.begin(), sound.end(), [](char b) { return b != 0; })) << "it played aloud";
    }
    auto pause = nodes.described("Pause");
    click(pause->boundsInRoot);
    ASSERT_TRUE(runUntil(window, [&] { return !state().playWhenReady && nodes.described("Play"); }));
    // The device may still write the buffer it was filling as the pause came; far more than that later, every
    // byte it writes is silence. (64 KiB is a third of a second of 48 kHz stereo, many device buffers.)
    constexpr std::uintmax_t PAST_THE_BUFFER = 64 * 1024;
    const std::uintmax_t paused = fs::file_size(audio);
    ASSERT_TRUE(runUntil(window, [&] { return fs::file_size(audio) >= paused + PAST_THE_BUFFER; }))
        << "the device keeps running";
    const auto before = fs::file_size(audio);
    ASSERT_TRUE(runUntil(window, [&] { return fs::file_size(audio) >= before + PAST_THE_BUFFER; }));
    std::ifstream captured(audio, std::ios::binary);
    captured.seekg(static_cast<std::streamoff>(before));
    const std::vector<char> after{std::istreambuf_iterator<char>(captured), std::istreambuf_iterator<char>()};
    EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](char b) { return b == 0; })) << "silent while paused";

    // A click at three quarters of the seek bar: 0.75 of 2:38.
    auto seekBar = nodes.find([](const SemanticsNode& n) { return static_cast<bool>(n.config.setProgress); });
    ASSERT_TRUE(seekBar);
    click(seekBar->boundsInRoot, 0.75f);
    ASSERT_TRUE(runUntil(window, [&] { return nodes.showing("1:58 / 2:38"); })) << state();

    // Back to the frame: the mini player comes again and, once its model has the player's state, names the track.
    pushKey(SDLK_ESCAPE);
    ASSERT_TRUE(runUntil(window, [&] { return stack.size() == 1u && miniPlayerArea(); }));
    EXPECT_TRUE(runUntil(window, [&] { return miniPlayerArea() && nodes.showing("Lantern Steps"); }))
        << nodes.listing() << state();
}

}  // namespace
}  // namespace orv::feature::player
