#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchScene.hpp"
#include "design/component/OrvelArtwork.hpp"
#include "design/component/OrvelText.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/foundation/BasicText.hpp"
#include "ui/image/PngEncoder.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"

namespace {

using namespace orv::ui;
using namespace orv::ui::unit::literals;
namespace component = orv::design::component;
namespace theme = orv::design::theme;
using Clock = std::chrono::steady_clock;

constexpr graphics::Color FIRST{0xFFFCFCFCu};
constexpr graphics::Color SECOND{0xFFE0C040u};

// 1,000 texts in 20 columns of 50 at 1920 x 1080, their colour read at the root: a colour change composes every
// text again. `design` picks OrvelText (the pixel font word by word) or the toolkit's BasicText.
struct ColouredTexts : orv::bench::BenchScene {
    runtime::MutableState<graphics::Color> colour{FIRST};

    explicit ColouredTexts(bool design) {
        scene->setContent([this, design] {
            runtime::CompositionLocalProvider({foundation::LocalTextServices.provides(services)}, [&] {
                theme::OrveltideTheme(true, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(), [&] {
                    const graphics::Color now = colour.value();
                    layout::Row([&] {
                        for (int c = 0; c < 20; ++c) {
                            layout::Column(layout::Modifier().width(96_dp), {}, [&] {
                                for (int r = 0; r < 50; ++r) {
                                    const std::string text = "Track " + std::to_string(c * 50 + r + 1) + " 曲";
                                    if (design) {
                                        component::OrvelText(text, {}, {.color = now, .maxLines = 1});
                                    } else {
                                        foundation::BasicText(
                                            text::AnnotatedString(text), {},
                                            {.style = {.color = now, .fontSize = 16_sp}, .maxLines = 1});
                                    }
                                }
                            });
                        }
                    });
                });
            });
        });
        scene->render(0);
        main->runUntilIdle();
    }

    Clock::duration colourChange() {
        const auto start = Clock::now();
        colour.setValue(colour.peek() == FIRST ? SECOND : FIRST);
        scene->render(0);
        return Clock::now() - start;
    }
};

// The frame after a colour change with 1,000 OrvelTexts, against the same with 1,000 BasicTexts.
void BM_OrvelTextAgainstBasicTextAfterAColourChange(benchmark::State& state) {
    ColouredTexts design(true);
    ColouredTexts basic(false);
    Clock::duration designTime{}, basicTime{};
    for (auto _ : state) {
        designTime += design.colourChange();
        basicTime += basic.colourChange();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["orvel_text_ms"] = std::chrono::duration<double, std::milli>(designTime).count() / iterations;
    state.counters["basic_text_ms"] = std::chrono::duration<double, std::milli>(basicTime).count() / iterations;
    state.counters["ratio"] =
        std::chrono::duration<double>(designTime).count() / std::chrono::duration<double>(basicTime).count();
}
BENCHMARK(BM_OrvelTextAgainstBasicTextAfterAColourChange)->Unit(benchmark::kMillisecond);

// Every key but the emblems' gives the same 256 x 224 picture.
struct OnePicture final : component::ArtworkLoader {
    std::vector<std::uint8_t> png;
    OnePicture() {
        image::RgbaImage picture{256, 224, std::vector<std::uint8_t>(256 * 224 * 4)};
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 7 / 5);
        png = image::encodePng(picture);
    }
    std::optional<std::vector<std::uint8_t>> load(const std::string&) override { return png; }
};

// A 1920 x 1080 frame of 200 list thumbnails (48 x 40 dp) in 10 rows of 20, half emblems, half cached pictures,
// drawn whole.
void BM_ThumbnailsFrame(benchmark::State& state) {
    orv::bench::BenchScene s;
    auto images = std::make_shared<component::ArtworkImages>(std::make_shared<OnePicture>(), 128, s.main);
    s.scene->setContent([&] {
        runtime::CompositionLocalProvider({component::LocalArtworkImages.provides(images)}, [&] {
            theme::OrveltideTheme(true, theme::OrvelFrameStyle::Classic(), theme::OrvelFontStyle::Classic(), [&] {
                layout::Column([&] {
                    for (int r = 0; r < 10; ++r) {
                        layout::Row([&] {
                            for (int c = 0; c < 20; ++c) {
                                const int i = r * 20 + c;
                                const std::string key =
                                    i % 2 ? "emblem:game " + std::to_string(i) : "picture:" + std::to_string(i);
                                runtime::key(i, [&] {
                                    component::OrvelArtwork(key, layout::Modifier()
                                                                     .width(component::ArtworkThumbnailSize::width)
                                                                     .height(component::ArtworkThumbnailSize::height)
                                                                     .padding(2_dp));
                                });
                            }
                        });
                    }
                });
            });
        });
    });
    for (int frame = 0; frame < 4; ++frame) {
        s.scene->render(0);
        s.main->runUntilIdle();
    }
    state.counters["pictures_kept"] = static_cast<double>(images->keptBytes() / (256 * 224 * 4));
    for (auto _ : state) {
        s.scene->composition().invalidate(runtime::Phase::DRAW);
        s.scene->render(0);
    }
}
BENCHMARK(BM_ThumbnailsFrame)->Unit(benchmark::kMillisecond);

}  // namespace
