// ui/scroll: 2,000 BasicText rows in a verticalScroll filling a 1920x1080 scene. A frame after a 7 px scroll (a
// relayout that keeps every row's measurement, and a redraw), which must not recompose; and a fling from a swipe
// to its end, after which an idle scene asks for no frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/BenchScene.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/foundation/BasicText.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/input/PointerInputDispatcher.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/scroll/ScrollModifiers.hpp"

namespace {

using namespace orv::ui;

constexpr int ROWS = 2000;

struct ScrolledRows : orv::bench::BenchScene {
    scroll::ScrollState state{0, scene->composition().frameClock()};
    std::vector<std::string> texts;

    ScrolledRows() {
        for (int i = 0; i < ROWS; ++i)
            texts.push_back(std::to_string(i + 1) + ". Stage " + std::to_string(i % 9 + 1) + " — ボス戦 " +
                            std::to_string(i % 7));
        const foundation::BasicTextOptions options{.style = {.color = graphics::Color::WHITE,
                                                             .fontSize = unit::Sp{16.f},
                                                             .fontFamily = "font:base",
                                                             .lineHeight = unit::Sp{22.f}},
                                                   .overflow = text::TextOverflow::ELLIPSIS,
                                                   .maxLines = 1};
        scene->setContent([this, options] {
            runtime::CompositionLocalProvider({foundation::LocalTextServices.provides(services)}, [&] {
                layout::Column(layout::Modifier().fillMaxSize().then(scroll::verticalScroll(state)), [&] {
                    for (const auto& text : texts)
                        foundation::BasicText(text, {}, options);
                });
            });
        });
        scene->render(0);
    }
};

void BM_ScrollFrame2000Rows(benchmark::State& state) {
    ScrolledRows rows;
    uint64_t compositions = rows.scene->composition().recompositionCount();
    float step = 7.f;
    for (auto _ : state) {
        rows.state.scrollBy(step);
        step = -step;
        rows.scene->render(0);
    }
    state.counters["recompositions"] =
        static_cast<double>(rows.scene->composition().recompositionCount() - compositions);
    if (rows.scene->composition().recompositionCount() != compositions)
        state.SkipWithError("scrolling recomposed");
}
BENCHMARK(BM_ScrollFrame2000Rows)->Unit(benchmark::kMillisecond);

// A 600 px swipe up in 100 ms, then frames every 16 ms until the fling rests; then 100 idle turns.
void BM_ScrollFlingToRestThenIdle(benchmark::State& state) {
    ScrolledRows rows;
    input::PointerInputDispatcher pointers(*rows.scene);
    int64_t now = 0;
    double flingFrames = 0, idleFrames = 0;
    for (auto _ : state) {
        rows.state.scrollTo(0);
        rows.scene->render(now);
        auto send = [&](input::PointerEventType type, float y, bool pressed) {
            pointers.send({type, {0}, input::PointerType::MOUSE, {960.f, y}, pressed, now, {}});
            rows.main->runPending();
        };
        send(input::PointerEventType::PRESS, 900.f, true);
        for (int step = 1; step <= 10; ++step) {
            now += 10;
            send(input::PointerEventType::MOVE, 900.f - 60.f * static_cast<float>(step), true);
        }
        send(input::PointerEventType::RELEASE, 300.f, false);
        int frames = 0;
        while (rows.scene->needsFrame() && frames < 10'000) {
            now += 16;
            rows.scene->render(now);
            ++frames;
        }
        flingFrames = frames;
        uint64_t draws = rows.scene->drawCount();
        for (int turn = 0; turn < 100; ++turn) {
            now += 16;
            if (rows.scene->needsFrame())
                ++idleFrames;
            rows.scene->render(now);
        }
        if (rows.scene->drawCount() != draws)
            state.SkipWithError("an idle scene drew after the fling");
    }
    state.counters["flingFrames"] = flingFrames;
    state.counters["idleFrames"] = idleFrames;
    state.counters["restedAt"] = rows.state.value();
}
BENCHMARK(BM_ScrollFlingToRestThenIdle)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
