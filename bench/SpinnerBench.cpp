// design/component: a 1920x1080 window idle but for a loading spinner. One step of the ring (a wait,
// then a frame) redraws only the spinner's area; measured against a full redraw of the same frame. Goal: a step
// costs at most 0.05 of a full frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "design/component/OrvelSpinner.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"

namespace {

using namespace orv::ui;
namespace component = orv::design::component;

struct SpinnerWindow {
    std::shared_ptr<orv::platform::concurrent::MainDispatcher> main =
        orv::platform::concurrent::MainDispatcher::forTests();
    std::unique_ptr<layout::ComposeScene> scene = std::make_unique<layout::ComposeScene>(
        main,
        layout::SceneOptions{.width = 1920, .height = 1080, .density = {2, 1.f}, .background = graphics::Color::BLACK});

    SpinnerWindow() {
        scene->setContent([] {
            layout::Box(layout::Modifier().fillMaxSize().background(graphics::Color(0xFF202020)),
                        [] { component::OrvelLoading("Loading"); });
        });
        scene->render(main->clock().nowMs());
    }
    // One step: the 62 ms wait ends, and the frame after it draws.
    void step() {
        main->advanceTimeBy(component::SPINNER_STEP_MS);
        main->runUntilIdle();
        scene->render(main->clock().nowMs());
        main->runUntilIdle();
    }
    ~SpinnerWindow() {
        scene.reset();
        main->runUntilIdle();
    }
};

void BM_SpinnerStepRedraw(benchmark::State& state) {
    SpinnerWindow window;
    const uint64_t compositions = window.scene->composition().recompositionCount();
    for (auto _ : state)
        window.step();
    const unit::IntRect damage = window.scene->lastDamage();
    state.counters["damaged_px"] = static_cast<double>(damage.width()) * damage.height();
    if (window.scene->composition().recompositionCount() != compositions)
        state.SkipWithError("a step recomposed");
}
BENCHMARK(BM_SpinnerStepRedraw)->Unit(benchmark::kMicrosecond);

// The same frame drawn whole (what every step cost when any state read while drawing redrew the window).
void BM_SpinnerFullFrame(benchmark::State& state) {
    SpinnerWindow window;
    for (auto _ : state) {
        window.scene->composition().invalidate(runtime::Phase::DRAW);
        window.step();
    }
}
BENCHMARK(BM_SpinnerFullFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
