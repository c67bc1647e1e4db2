// ui/text: laying out and drawing 1,000 list rows of mixed-script text (Latin, kana, Hangul, simplified
// Chinese) in DotGothic16 with Unifont behind it, one line each with an ellipsis, as a long list shows them; and
// the same rows as BasicText composables in a 1920x1080 scene.
#include "bench/BenchFonts.hpp"
#include "platform/concurrent/MainDispatcher.hpp"
#include "ui/foundation/BasicText.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/text/FontCollection.hpp"
#include "ui/text/TextMeasurer.hpp"
#include "ui/text/TextRaster.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace orv::ui::text;

// Times the same 1,000 rows at four depths: layoutText called directly, a measurer that has
// already seen every input, drawing finished layouts into a pixel buffer, and recomposing and
// rendering a whole scene. rows() supplies the text for all four and runs before the timed loops,
// so building strings is never measured. The first three share one font collection, while the
// scene loads its own. Each reports iterations times ROWS as items, so the rates are rows per
// second and can be compared.
constexpr int ROWS = 1000;

// The function-local static loads the fonts on the first call and keeps them until the program
// ends, so the returned reference stays valid across benchmarks; the first caller pays for
// loading, which is why it is called before the timed loop.
FontCollection& benchFonts() {
    static std::shared_ptr<FontCollection> fonts = orv::bench::loadBenchFonts();
    return *fonts;
}

std::vector<TextLayoutInput> rows() {
    static const char* const pieces[] = {"Overworld かなカナ", "한글 트랙", "简体中文 音乐", "Boss Battle ÉÀ",
                                         "ステージ 3"};
    std::vector<TextLayoutInput> inputs;
    for (int i = 0; i < ROWS; ++i) {
        // The three indices count like digits in base 5, giving 125 mixes of scripts, and the
        // leading number makes every row distinct, so no two rows can share a cached layout. For i
        // = 37 the indices are 2, 2 and 1, and the row starts with "38. ".
        std::string text =
            std::to_string(i + 1) + ". " + pieces[i % 5] + " — " + pieces[(i / 5) % 5] + " " + pieces[(i / 25) % 5];
        inputs.push_back({.text = std::move(text),
                          .style = {"font:base", 16.0f, 22.0f},
                          .maxWidth = 480,
                          .maxLines = 1,
                          .overflow = TextOverflow::ELLIPSIS});
    }
    return inputs;
}

void BM_TextLayout1000Rows(benchmark::State& state) {
    FontCollection& fonts = benchFonts();
    const std::vector<TextLayoutInput> inputs = rows();
    for (auto _ : state) {
        for (const TextLayoutInput& input : inputs) {
            // DoNotOptimize keeps the compiler from dropping a layout whose result is otherwise
            // unused.
            benchmark::DoNotOptimize(layoutText(fonts, input));
        }
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_TextLayout1000Rows)->Unit(benchmark::kMillisecond);

void BM_TextMeasureCached1000Rows(benchmark::State& state) {
    TextMeasurer measurer(benchFonts(), 2048);
    const std::vector<TextLayoutInput> inputs = rows();
    // An untimed pass measures each input once, so the loop below repeats only requests the
    // measurer has already answered.
    for (const TextLayoutInput& input : inputs) {
        measurer.measure(input);
    }
    for (auto _ : state) {
        for (const TextLayoutInput& input : inputs) {
            benchmark::DoNotOptimize(measurer.measure(input));
        }
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_TextMeasureCached1000Rows)->Unit(benchmark::kMillisecond);

void BM_TextDraw1000Rows(benchmark::State& state) {
    FontCollection& fonts = benchFonts();
    std::vector<TextLayoutResult> layouts;
    // Layouts are made up front, which leaves only drawing in the timed loop.
    for (const TextLayoutInput& input : rows()) {
        layouts.push_back(layoutText(fonts, input));
    }
    TextRasterizer raster;
    RgbaBuffer canvas(1920, 1080);
    for (auto _ : state) {
        // 49 rows of 22 px take 1,078 of the 1,080 px. Row 49 starts the second column at x = 480,
        // and row 196 returns to x = 0, y = 0, so later rows are drawn over earlier ones, and the
        // canvas is not cleared between iterations.
        for (int i = 0; i < ROWS; ++i) {
            // 49 rows of 22 px per column, four columns of 480 px.
            raster.draw(layouts[static_cast<std::size_t>(i)], canvas, (i / 49 % 4) * 480, (i % 49) * 22,
                        {255, 255, 255, 255});
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_TextDraw1000Rows)->Unit(benchmark::kMillisecond);

// Composing, laying out and drawing 1,000 BasicText rows (four columns of 250, 22 px apart; the rows below the
// window are laid out and clipped): a recomposition from the root, with every layout found in the cache.
void BM_BasicTextFullFrame1000Rows(benchmark::State& state) {
    using namespace orv::ui;
    auto fonts = orv::bench::loadBenchFonts();
    auto services = std::make_shared<foundation::TextServices>(fonts, 2048);
    std::vector<std::string> texts;
    for (const TextLayoutInput& input : rows())
        texts.push_back(input.text.text);

    auto main = orv::platform::concurrent::MainDispatcher::forTests();
    layout::ComposeScene scene(
        main, {.width = 1920, .height = 1080, .density = {1, 1.f}, .background = graphics::Color::BLACK});
    const foundation::BasicTextOptions options{.style = {.color = graphics::Color::WHITE,
                                                         .fontSize = unit::Sp{16.f},
                                                         .fontFamily = "font:base",
                                                         .lineHeight = unit::Sp{22.f}},
                                               .overflow = TextOverflow::ELLIPSIS,
                                               .maxLines = 1};
    scene.setContent([&] {
        runtime::CompositionLocalProvider({foundation::LocalTextServices.provides(services)}, [&] {
            layout::Row([&] {
                for (int column = 0; column < 4; ++column) {
                    // column is captured by value because the content may run again after the loop
                    // variable is gone. Column 2 shows texts 500 to 749.
                    layout::Column(layout::Modifier().width(unit::Dp{480.f}), [&, column] {
                        for (int i = column * 250; i < (column + 1) * 250; ++i) {
                            foundation::BasicText(texts[static_cast<std::size_t>(i)], {}, options);
                        }
                    });
                }
            });
        });
    });
    // Renders once before timing, so the first composition and the first layout of each text stay
    // out of the result.
    scene.render(0);
    for (auto _ : state) {
        // Marks the composition as out of date, so that the render that follows has work to do
        // even though no text has changed.
        scene.composition().invalidate(runtime::Phase::COMPOSITION);
        scene.render(0);
    }
    state.SetItemsProcessed(state.iterations() * ROWS);
}
BENCHMARK(BM_BasicTextFullFrame1000Rows)->Unit(benchmark::kMillisecond);

}  // namespace
