// feature/player: the player screens at 1920 x 1080 over the real view model and a controller that plays nothing.
// One position report, from the controller's state to the drawn frame, on the now-playing screen and on a home
// screen of 1,000 list rows with the mini player below (goals: under 2 ms, a redrawn area under 5 % of the
// window); one frame of a mouse drag on the artwork (goal: under 8 ms); and a paused player left idle, which must
// ask for no frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchScene.hpp"
#include "core/userdata/UnsavedFavoritesRepository.hpp"
#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/player/PlayerRoutes.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/fakes/FakePlaybackController.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/host/WindowEnvironment.hpp"
#include "ui/input/HapticFeedback.hpp"
#include "ui/input/PointerInputDispatcher.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/lazy/LazyList.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace {

using namespace orv::ui;
namespace api = orv::playback::api;
namespace player = orv::feature::player;
namespace theme = orv::design::theme;
namespace component = orv::design::component;

constexpr double WINDOW_PX = 1920.0 * 1080.0;

// Three tracks with their games' emblems (as the built-in tunes have), the second current and playing, 2:38 long.
api::PlayerState playingState() {
    api::PlayerState s;
    for (int i = 0; i < 3; ++i)
        s.queue.push_back({"nsf-" + std::to_string(i) + ":0",
                           {"Tidewake " + std::to_string(i + 1), "Harbor Lights", "M. Aoki",
                            "emblem:harbor-" + std::to_string(i), 1991}});
    s.currentIndex = 1;
    s.status = api::PlaybackStatus::READY;
    s.playWhenReady = true;
    s.durationMs = 158'000;
    return s;
}

enum class Shown { NOW_PLAYING, HOME };

// The window with the player's view model in the window's store, showing either screen.
struct PlayerScene : orv::bench::BenchScene {
    input::NoHapticFeedback haptics;
    host::WindowEnvironment environment{true, true, haptics, main};
    std::shared_ptr<orv::testing::fakes::FakePlaybackController> controller =
        std::make_shared<orv::testing::fakes::FakePlaybackController>();
    std::shared_ptr<player::PlayerViewModel> model;
    int64_t now = 0;

    explicit PlayerScene(Shown shown) {
        controller->playerState.setValue(playingState());
        model = environment.viewModelStore().getOrCreate<player::PlayerViewModel>("player", [this] {
            return std::make_shared<player::PlayerViewModel>(
                controller,
                std::make_shared<orv::core::userdata::UnsavedFavoritesRepository>([] { return std::int64_t{0}; }),
                std::make_shared<orv::core::userdata::UnsavedPlaylistRepository>(), main);
        });
        auto lookup = std::make_shared<resources::ResourceLookup>(
            std::make_shared<orv::platform::files::PosixFileSystem>(), ORV_BENCH_BUNDLE, [](std::string_view) {});
        scene->setContent([this, lookup, shown] {
            environment.provideLocals([&] {
                runtime::CompositionLocalProvider({foundation::LocalTextServices.provides(services),
                                                   foundation::LocalResourceLookup.provides(lookup)},
                                                  [&] {
                                                      theme::OrveltideTheme(
                                                          true, theme::OrvelFrameStyle::Classic(),
                                                          theme::OrvelFontStyle::Classic(), [&] {
                                                              if (shown == Shown::NOW_PLAYING)
                                                                  player::NowPlayingRoute(
                                                                      model, [] {}, layout::Modifier().fillMaxSize());
                                                              else
                                                                  home();
                                                          });
                                                  });
            });
        });
        frame();
        frame();
    }
    // A list of 1,000 track rows over the mini player, as the frame stacks them.
    void home() {
        layout::Column(layout::Modifier().fillMaxSize(), [&] {
            lazy::LazyColumn(layout::Modifier().fillMaxWidth().weight(1.f), {}, [](lazy::LazyListScope& list) {
                list.items(1000, [](const lazy::LazyItemScope&, int i) {
                    component::OrvelListItem("Stage " + std::to_string(i + 1), [] {}, {},
                                             {.subtitle = "Harbor Lights", .trailingText = "2:38"});
                });
            });
            player::MiniPlayerRoute(
                model, [] {}, layout::Modifier().fillMaxWidth());
        });
    }
    void frame() {
        main->runUntilIdle();
        now += 16;
        scene->render(now);
        main->runUntilIdle();
    }
    // The controller reports the next second of playback; the frame after it.
    void report() {
        api::PlayerState s = controller->playerState.value();
        s.positionMs = (s.positionMs + 1000) % 150'000;
        controller->playerState.setValue(s);
        frame();
    }
    unit::IntRect boundsOfTag(const std::string& tag) const {
        for (const auto& node : semantics::buildSemanticsTree(*scene->root(), semantics::TreeMode::UNMERGED))
            if (node.config.testTag == tag)
                return node.boundsInRoot;
        return {};
    }
};

void positionReport(benchmark::State& state, Shown shown) {
    PlayerScene s(shown);
    for (int i = 0; i < 3; ++i)
        s.report();
    double damaged = 0;
    for (auto _ : state) {
        s.report();
        const unit::IntRect damage = s.scene->lastDamage();
        damaged = std::max(damaged, static_cast<double>(damage.width()) * damage.height() / WINDOW_PX);
    }
    // The share of the window the largest report redrew (the goal is under 0.05).
    state.counters["redrawn_share"] = damaged;
}

void BM_NowPlayingPositionReport(benchmark::State& state) {
    positionReport(state, Shown::NOW_PLAYING);
}
BENCHMARK(BM_NowPlayingPositionReport)->Unit(benchmark::kMillisecond);

void BM_MiniPlayerOverListPositionReport(benchmark::State& state) {
    positionReport(state, Shown::HOME);
}
BENCHMARK(BM_MiniPlayerOverListPositionReport)->Unit(benchmark::kMillisecond);

// A mouse held on the artwork moves 12 px a frame, left and back, never let go (so no track changes).
void BM_NowPlayingArtworkDragFrame(benchmark::State& state) {
    PlayerScene s(Shown::NOW_PLAYING);
    const unit::IntRect art = s.boundsOfTag("now-playing-artwork");
    if (art.isEmpty()) {
        state.SkipWithError("no artwork on the screen");
        return;
    }
    input::PointerInputDispatcher pointers(*s.scene);
    const float y = static_cast<float>(art.top + art.bottom) / 2.f;
    const float start = static_cast<float>(art.left + art.right) / 2.f;
    float x = start;
    float step = -12.f;
    pointers.send({input::PointerEventType::PRESS, {0}, input::PointerType::MOUSE, {x, y}, true, s.now, {}});
    s.frame();
    for (auto _ : state) {
        x += step;
        if (x < start - 240.f || x > start)
            step = -step;
        pointers.send({input::PointerEventType::MOVE, {0}, input::PointerType::MOUSE, {x, y}, true, s.now, {}});
        s.frame();
    }
    pointers.send({input::PointerEventType::RELEASE, {0}, input::PointerType::MOUSE, {start, y}, false, s.now, {}});
    s.frame();
}
BENCHMARK(BM_NowPlayingArtworkDragFrame)->Unit(benchmark::kMillisecond);

// Paused, then 300 idle turns of 16 ms (nearly 5 s) on each screen: no frame is asked for and nothing is drawn.
void BM_PausedPlayerIdleFrames(benchmark::State& state) {
    double asked = 0;
    for (auto _ : state) {
        for (Shown shown : {Shown::NOW_PLAYING, Shown::HOME}) {
            PlayerScene s(shown);
            api::PlayerState paused = s.controller->playerState.value();
            paused.playWhenReady = false;
            s.controller->playerState.setValue(paused);
            s.frame();
            s.frame();
            const uint64_t draws = s.scene->drawCount();
            for (int turn = 0; turn < 300; ++turn) {
                if (s.scene->needsFrame())
                    ++asked;
                s.main->advanceTimeBy(16);
                s.frame();
            }
            if (s.scene->drawCount() != draws)
                state.SkipWithError("a paused player drew while idle");
        }
    }
    state.counters["frames_asked"] = asked;
}
BENCHMARK(BM_PausedPlayerIdleFrames)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
