/*
 * Times the drawing of a whole-window frame in two styles, with a single opaque fill of an equally
 * large canvas as the yardstick. The canvas is built before the timed loop and not cleared between
 * iterations, so later passes draw over earlier ones.
 */
#include <benchmark/benchmark.h>

#include "design/theme/OrvelFrame.hpp"
#include "ui/graphics/Canvas.hpp"

namespace {

using namespace orv;
using design::theme::OrvelFrameStyle;

// A 1920x1080 window at density 2, framed whole; the figure held against is one opaque fill of the same window.
struct Window {
    ui::graphics::Canvas canvas{1920, 1080};
    // Initialised from canvas, so it must stay declared after it: members are initialised in
    // declaration order.
    ui::layout::DrawScope scope{canvas, {1920, 1080}, {2, 1.f}};

    void frame(const OrvelFrameStyle& style) {
        design::theme::drawOrvelFrame(scope, style, ui::graphics::Color(0xFF101820), ui::graphics::Color(0xFFE0E0E0),
                                      style.borderWidth);
    }
};

const OrvelFrameStyle& styleNamed(const char* name) {
    for (const OrvelFrameStyle& style : OrvelFrameStyle::builtIn()) {
        if (style.name == name)
            return style;
    }
    // Without a match the caller gets Classic, so a misspelt name still yields a timing, but
    // Classic's.
    return OrvelFrameStyle::Classic();
}

void BM_FrameOneOpaqueFill(benchmark::State& state) {
    Window window;
    for (auto _ : state) {
        window.canvas.fillRect({0, 0, 1920, 1080}, ui::graphics::Color(0xFF101820));
        // Makes the compiler assume memory is read here, so the pixel writes can't be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameOneOpaqueFill)->Unit(benchmark::kMicrosecond);

void BM_FrameClassic(benchmark::State& state) {
    Window window;
    for (auto _ : state) {
        window.frame(OrvelFrameStyle::Classic());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameClassic)->Unit(benchmark::kMicrosecond);

// Six rings with stepped corners and a 16-band gradient.
void BM_FramePhantasia(benchmark::State& state) {
    Window window;
    const OrvelFrameStyle& phantasia = styleNamed("Phantasia");
    for (auto _ : state) {
        window.frame(phantasia);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FramePhantasia)->Unit(benchmark::kMicrosecond);

}  // namespace
