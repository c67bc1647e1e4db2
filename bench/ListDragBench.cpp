// design/component, feature/playlist: drags over 10,000 rows at 1920x1080. A lazy list of track rows
// (emblem, title over game and time, heart and remove buttons) in the fast scroller: a frame while its thumb is
// dragged across the list, and a frame of a reorder drag held at the bottom edge (the list scrolls under the row,
// which changes place with each row passing). The playlist tab in arrange mode: a frame of a held drag with
// auto-scroll, the frame right after a move (the tab composed with the new order), and entering arrange mode. Goal:
// each frame under 8 ms; entering arrange mode is a figure.
#include <benchmark/benchmark.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "bench/BenchScene.hpp"
#include "design/component/OrvelArtwork.hpp"
#include "design/component/OrvelFastScroller.hpp"
#include "design/component/OrvelListItem.hpp"
#include "design/component/OrvelReorder.hpp"
#include "design/component/OrvelRowActions.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "feature/playlist/PlaylistScreen.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/foundation/StringResources.hpp"
#include "ui/host/WindowEnvironment.hpp"
#include "ui/input/PointerInputDispatcher.hpp"
#include "ui/lazy/LazyList.hpp"

namespace {

using namespace orv::ui;
using namespace orv::ui::unit::literals;
namespace component = orv::design::component;
namespace theme = orv::design::theme;
namespace playlist = orv::feature::playlist;

using layout::Modifier;

constexpr int ROWS = 10'000;

// A 1920x1080 scene with the bundle's fonts and strings, the window's locals and the dark Classic theme; the mouse
// through the pointer dispatcher, a frame every 16 ms.
struct DragScene : orv::bench::BenchScene {
    input::NoHapticFeedback haptics;
    host::WindowEnvironment environment{true, true, haptics, main};
    std::shared_ptr<const resources::ResourceLookup> lookup = std::make_shared<resources::ResourceLookup>(
        std::make_shared<orv::platform::files::PosixFileSystem>(), ORV_BENCH_BUNDLE, [](std::string_view) {});
    std::unique_ptr<input::PointerInputDispatcher> pointers = std::make_unique<input::PointerInputDispatcher>(*scene);
    int64_t now = 0;

    void show(std::function<void()> content) {
        scene->setContent([this, content = std::move(content)] {
            environment.provideLocals([&] {
                runtime::CompositionLocalProvider(
                    {foundation::LocalTextServices.provides(services), foundation::LocalResourceLookup.provides(lookup),
                     foundation::LocalResourceEnvironment.provides(resources::environmentForTag("en"))},
                    [&] {
                        theme::OrveltideTheme(true, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(),
                                              content);
                    });
            });
        });
        frame();
    }
    void frame() {
        now += 16;
        main->advanceTimeBy(16);
        main->runUntilIdle();
        scene->render(now);
        main->runUntilIdle();
    }
    void send(input::PointerEventType type, input::Offset at, bool pressed) {
        pointers->send({type, {0}, input::PointerType::MOUSE, at, pressed, now, {}});
        main->runPending();
    }
    ~DragScene() {
        pointers.reset();
        scene->composition().dispose();
        main->runUntilIdle();
    }
};

// One track row as the lists compose it.
void TrackRow(int id) {
    component::OrvelListItem("Stage " + std::to_string(id % 100) + " — ボス戦", [] {}, {},
                             {.subtitle = "Game number " + std::to_string(id / 100),
                              .leading =
                                  [id] {
                                      component::OrvelArtwork("emblem:game-" + std::to_string(id / 100),
                                                              Modifier().size(component::ArtworkThumbnailSize::width,
                                                                              component::ArtworkThumbnailSize::height));
                                  },
                              .trailing =
                                  [id] {
                                      component::OrvelRowActions(
                                          id % 3 == 0, [] {}, component::OrvelPlaylistAction::REMOVE, [] {});
                                  },
                              .subtitleSuffix = " · 3:12"});
}

// The 10,000 rows in the fast scroller, reorderable by the 80 dp strip at their end.
struct TrackList : DragScene {
    lazy::LazyListState list;
    runtime::MutableState<std::vector<int>> order;

    TrackList() {
        std::vector<int> rows(ROWS);
        std::iota(rows.begin(), rows.end(), 0);
        order.setValue(rows);
        show([this] {
            const component::OrvelReorderState reorder = component::rememberOrvelReorderState(
                list,
                [this](int from, int to) {
                    std::vector<int> next = order.peek();
                    const int row = next[static_cast<size_t>(from)];
                    next.erase(next.begin() + from);
                    next.insert(next.begin() + to, row);
                    order.setValue(std::move(next));
                },
                [](const runtime::AnyKey&) {});
            auto shown = std::make_shared<const std::vector<int>>(order.value());
            component::OrvelFastScroller(list, Modifier().fillMaxSize(), {}, [&] {
                lazy::LazyColumn(component::orvelReorderHandles(Modifier().fillMaxSize(), reorder, 80_dp),
                                 {.state = list}, [&](lazy::LazyListScope& scope) {
                                     scope.items(
                                         ROWS, [shown](int i) { return runtime::AnyKey::of((*shown)[size_t(i)]); }, {},
                                         [shown](const lazy::LazyItemScope&, int i) { TrackRow((*shown)[size_t(i)]); });
                                 });
            });
        });
    }
};

// The thumb taken at the top and dragged down and up across the whole list, 9 px a frame.
void BM_FastScrollerThumbDragFrame10000Rows(benchmark::State& state) {
    TrackList rows;
    const float x = 1920.f - 6.f;
    float y = 20.f;
    float step = 9.f;
    rows.send(input::PointerEventType::PRESS, {x, y}, true);
    rows.frame();
    for (auto _ : state) {
        if (y + step < 20.f || y + step > 1060.f)
            step = -step;
        y += step;
        rows.send(input::PointerEventType::MOVE, {x, y}, true);
        rows.frame();
    }
    state.counters["first"] = rows.list.firstVisibleItemIndex();
    rows.send(input::PointerEventType::RELEASE, {x, y}, false);
}
BENCHMARK(BM_FastScrollerThumbDragFrame10000Rows)->Unit(benchmark::kMillisecond);

// A row taken in the strip and held past the bottom edge: each frame scrolls the list and moves the row.
void BM_ReorderHeldDragAutoScrollFrame10000Rows(benchmark::State& state) {
    TrackList rows;
    const float x = 1920.f - 40.f;
    rows.send(input::PointerEventType::PRESS, {x, 100.f}, true);
    rows.send(input::PointerEventType::MOVE, {x, 2000.f}, true);
    rows.frame();
    const uint64_t compositions = rows.scene->composition().recompositionCount();
    for (auto _ : state)
        rows.frame();
    state.counters["recompositions/frame"] =
        static_cast<double>(rows.scene->composition().recompositionCount() - compositions) /
        static_cast<double>(state.iterations());
    state.counters["first"] = rows.list.firstVisibleItemIndex();
    rows.send(input::PointerEventType::RELEASE, {x, 2000.f}, false);
}
BENCHMARK(BM_ReorderHeldDragAutoScrollFrame10000Rows)->Unit(benchmark::kMillisecond);

// The playlist tab with 10,000 rows, the intents dropped (the order the user makes stands).
struct PlaylistTab : DragScene {
    runtime::MutableState<bool> arrange{true};

    PlaylistTab() {
        playlist::PlaylistState state{.isLoading = false};
        for (int n = 0; n < ROWS; ++n) {
            state.tracks.push_back(playlist::PlaylistTrackItem{
                .entryId = n + 1,
                .track = {.id = "source-" + std::to_string(n / 100) + ":" + std::to_string(n % 100),
                          .title = n % 7 ? std::optional("Stage " + std::to_string(n % 100)) : std::nullopt,
                          .position = n % 100 + 1,
                          .gameTitle = "Game number " + std::to_string(n / 100),
                          .lengthMs = 90'000 + n % 60'000,
                          .isFavorite = n % 3 == 0,
                          .artwork = "emblem:game-" + std::to_string(n / 100)}});
        }
        show([this, state] {
            // A new key composes the tab anew: in arrange mode from the start, or not.
            runtime::key(arrange.value(), [&] {
                playlist::PlaylistScreen(
                    state, [](const playlist::PlaylistIntent&) {}, {}, true, arrange.value());
            });
        });
    }
    // The strip of the rows at the right, inside the window's frame and the scroller's gutter.
    float stripX() const { return 1920.f - 60.f; }
};

void BM_PlaylistHeldDragAutoScrollFrame10000Rows(benchmark::State& state) {
    PlaylistTab tab;
    tab.send(input::PointerEventType::PRESS, {tab.stripX(), 300.f}, true);
    tab.send(input::PointerEventType::MOVE, {tab.stripX(), 2000.f}, true);
    tab.frame();
    for (auto _ : state)
        tab.frame();
    tab.send(input::PointerEventType::RELEASE, {tab.stripX(), 2000.f}, false);
}
BENCHMARK(BM_PlaylistHeldDragAutoScrollFrame10000Rows)->Unit(benchmark::kMillisecond);

// A held row moved one row down and back up, each move followed by its frame (the tab composed with the new order).
void BM_PlaylistFrameAfterAMove10000Rows(benchmark::State& state) {
    PlaylistTab tab;
    const float y = 300.f;
    tab.send(input::PointerEventType::PRESS, {tab.stripX(), y}, true);
    tab.frame();
    const uint64_t compositions = tab.scene->composition().recompositionCount();
    float dy = 60.f;
    for (auto _ : state) {
        tab.send(input::PointerEventType::MOVE, {tab.stripX(), y + dy}, true);
        tab.frame();
        dy = dy > 0.f ? 0.f : 60.f;
    }
    state.counters["recompositions/frame"] =
        static_cast<double>(tab.scene->composition().recompositionCount() - compositions) /
        static_cast<double>(state.iterations());
    tab.send(input::PointerEventType::RELEASE, {tab.stripX(), y + dy}, false);
}
BENCHMARK(BM_PlaylistFrameAfterAMove10000Rows)->Unit(benchmark::kMillisecond);

// Arrange mode on and off again: the frame that composes the tab in arrange mode (and the one back, in pairs).
void BM_PlaylistEnterArrangeMode10000Rows(benchmark::State& state) {
    PlaylistTab tab;
    tab.arrange.setValue(false);
    tab.frame();
    for (auto _ : state) {
        tab.arrange.setValue(!tab.arrange.peek());
        tab.frame();
    }
}
BENCHMARK(BM_PlaylistEnterArrangeMode10000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
