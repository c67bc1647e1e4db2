#include <benchmark/benchmark.h>

#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"

namespace {

using namespace orv::ui;
using namespace orv::ui::unit::literals;
using orv::platform::concurrent::MainDispatcher;

// One box of the tree as a composable of its own: a restart scope, so a state it reads recomposes it alone.
void Cell(int r, int c, runtime::MutableState<bool> marked, const runtime::Site& site = runtime::Site::current()) {
    runtime::restartableGroup(site, [r, c, marked] {
        bool special = r == 50 && c == 9 && marked.value();
        auto color = special ? graphics::Color::RED : graphics::Color(0xFF000000u | (r * 2 << 8) | c * 12);
        layout::Box(layout::Modifier().weight(1.f).fillMaxHeight().padding(1_dp).background(color));
    });
}

// 100 rows of 19 coloured boxes in a column: 2,001 layout nodes on a 1920x1080 canvas. One box reads `marked`.
struct BigTree {
    std::shared_ptr<MainDispatcher> main = MainDispatcher::forTests();
    layout::ComposeScene scene{
        main, {.width = 1920, .height = 1080, .density = {1, 1.f}, .background = graphics::Color::WHITE}};
    runtime::MutableState<bool> marked{false};

    BigTree() {
        scene.setContent([this] {
            layout::Column(
                layout::Modifier().fillMaxSize(), {.verticalArrangement = layout::Arrangement::spacedBy(2_dp)}, [this] {
                    for (int r = 0; r < 100; ++r) {
                        layout::Row(layout::Modifier().fillMaxWidth().height(8_dp),
                                    {.horizontalArrangement = layout::Arrangement::spacedBy(2_dp)}, [this, r] {
                                        for (int c = 0; c < 19; ++c)
                                            Cell(r, c, marked);
                                    });
                    }
                });
        });
        scene.render(0);
    }

    void fullFrame() {
        scene.composition().invalidate(runtime::Phase::COMPOSITION);
        scene.render(0);
    }
    void frameAfterOneStateChange() {
        marked.setValue(!marked.peek());
        scene.render(0);
    }
};

// A recomposition from the root with nothing changed: every node is composed again (its modifier chain made
// anew) and reused; none measures again, and the frame draws. The figure one state change is held against.
void BM_UiFullFrame2000Nodes(benchmark::State& state) {
    BigTree tree;
    for (auto _ : state)
        tree.fullFrame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiFullFrame2000Nodes)->Unit(benchmark::kMillisecond);

// One state write read by one box, then the frame it causes: that box's scope alone is composed again.
void BM_UiRecomposeAfterOneStateChange(benchmark::State& state) {
    BigTree tree;
    for (auto _ : state)
        tree.frameAfterOneStateChange();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiRecomposeAfterOneStateChange)->Unit(benchmark::kMillisecond);

// Only the drawing of the same tree (a state read while drawing changed).
void BM_UiDrawOnly2000Nodes(benchmark::State& state) {
    BigTree tree;
    for (auto _ : state) {
        tree.scene.composition().invalidate(runtime::Phase::DRAW);
        tree.scene.render(0);
    }
}
BENCHMARK(BM_UiDrawOnly2000Nodes)->Unit(benchmark::kMillisecond);

// An idle frame: nothing invalid, nothing done.
void BM_UiIdleFrame(benchmark::State& state) {
    BigTree tree;
    uint64_t draws = tree.scene.drawCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(tree.scene.render(0));
    if (tree.scene.drawCount() != draws)
        state.SkipWithError("an idle frame drew");
}
BENCHMARK(BM_UiIdleFrame);

}  // namespace
