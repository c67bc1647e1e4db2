#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "design/component/OrvelProgressBar.hpp"
#include "design/theme/OrvelColors.hpp"
#include "ui/foundation/Canvas.hpp"
#include "ui/input/KeyEvent.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::design::component {
namespace {

using namespace ui::unit::literals;
using theme::DarkOrvelColors;
using ui::layout::Modifier;
using ui::test::asciiPicture;
using ui::test::ComposeTester;

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

const std::vector<std::pair<ui::graphics::Color, char>> LEGEND = {{DarkOrvelColors.border, 'b'},
                                                                  {DarkOrvelColors.accent, 'a'}};

// A w x h gauge with outline thickness `line` and a fill `fill` pixels wide ('b' outline, 'a' fill).
std::string gaugePicture(int w, int h, int line, int fill) {
    std::string out;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool outline = x < line || x >= w - line || y < line || y >= h - line;
            const bool filled = x >= 2 * line && x < 2 * line + fill && y >= 2 * line && y < h - 2 * line;
            out += outline ? 'b' : filled ? 'a' : '.';
        }
        out += '\n';
    }
    return out;
}

// The first progress range in the tree.
ui::layout::ProgressBarRangeInfo reported(const ComposeTester& tester) {
    for (const auto& node : tester.semanticsNodes()) {
        if (node.config.progressBarRangeInfo)
            return *node.config.progressBarRangeInfo;
    }
    throw std::runtime_error("no progress reported");
}

TEST(ProgressBarTest, theGaugeIsAnOutlineAndAFillOneLineInsideGrownToTheFraction) {
    struct Case {
        float progress;
        int fill;
        float reported;
    };
    // At density 2 the bar is 200 x 28 px: lines of 4 px, an inner width of 184 px.
    const std::vector<Case> cases = {
        {0.5f, 92, 0.5f},    {-0.5f, 0, 0.f},     {1.7f, 184, 1.f},
        {1.f, 184, 1.f},     {0.002f, 0, 0.002f},  // 0.37 px: no fill
        {0.003f, 1, 0.003f},                       // 0.55 px rounds up to one
        {NaN, 0, 0.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        ComposeTester tester({.width = 200, .height = 28, .density = {2, 1.f}});
        tester.setContent([&] { OrvelProgressBar(c.progress); });
        EXPECT_EQ(asciiPicture(tester.captureToImage(), LEGEND), gaugePicture(200, 28, 4, c.fill));
        EXPECT_EQ(reported(tester), (ui::layout::ProgressBarRangeInfo{c.reported, 0.f, 1.f, 0}));
    }
}

TEST(ProgressBarTest, aGaugeNoTallerThanFourLinesHasNoFillAndLinesAreAtLeastAPixel) {
    for (int h : {16, 12}) {
        ComposeTester tester({.width = 100, .height = h, .density = {2, 1.f}});
        tester.setContent([&] {
            ui::foundation::Canvas(Modifier().size(50_dp, ui::unit::Dp{h / 2.f}),
                                   [](ui::layout::DrawScope& scope) { drawGauge(scope, DarkOrvelColors, 1.f); });
        });
        EXPECT_EQ(asciiPicture(tester.captureToImage(), LEGEND), gaugePicture(100, h, 4, 0)) << h;
    }
    // At density 1 a line is 2 px; at a fraction of a pixel per dp it would still be 1.
    ComposeTester tester({.width = 20, .height = 14});
    tester.setContent([] { OrvelProgressBar(1.f); });
    EXPECT_EQ(asciiPicture(tester.captureToImage(), LEGEND), gaugePicture(20, 14, 2, 12));
}

// A seek bar 200 px wide at density 1, over the whole tester, recording what it reports.
struct SeekBarFixture {
    explicit SeekBarFixture(float progress = 0.25f) : progress(progress) {
        tester.setContent([this] {
            if (shown.value())
                OrvelSeekBar(this->progress.value(), onSeek.value(), {}, enabled.value());
        });
    }
    ComposeTester tester{{.width = 200, .height = 48}};
    std::vector<float> seeks;
    ui::runtime::MutableState<float> progress;
    ui::runtime::MutableState<bool> enabled{true};
    ui::runtime::MutableState<bool> shown{true};
    ui::runtime::MutableState<std::function<void(float)>> onSeek{[this](float f) { seeks.push_back(f); }};
    ui::semantics::SemanticsNode bar() const {
        return tester.onNode({"has progress", [](const ui::semantics::SemanticsNode& n) {
                                  return n.config.progressBarRangeInfo.has_value();
                              }});
    }
};

TEST(ProgressBarTest, aTapReportsWhereItLandsAcrossTheWidth) {
    SeekBarFixture f;
    f.tester.press({0.f, 24.f});
    f.tester.release({0.f, 24.f});
    f.tester.press({100.f, 40.f});
    f.tester.release({100.f, 40.f});
    f.tester.press({199.99f, 2.f});
    f.tester.release({199.99f, 2.f});
    ASSERT_EQ(f.seeks.size(), 3u);
    EXPECT_EQ(f.seeks[0], 0.f);
    EXPECT_EQ(f.seeks[1], 0.5f);
    EXPECT_NEAR(f.seeks[2], 1.f, 1e-4);
    EXPECT_LE(f.seeks[2], 1.f);
    // The gauge does not move by itself: it shows what the caller passes.
    EXPECT_EQ(reported(f.tester).current, 0.25f);
}

TEST(ProgressBarTest, aDragReportsOnceAtTheReleaseWhereThePointerIsClampedToTheEnds) {
    SeekBarFixture f;
    f.tester.swipe({40.f, 24.f}, {160.f, 24.f}, 100);
    EXPECT_EQ(f.seeks, (std::vector<float>{0.8f}));

    f.seeks.clear();
    f.tester.swipe({100.f, 24.f}, {-60.f, 24.f}, 100);
    f.tester.swipe({100.f, 24.f}, {320.f, 30.f}, 100);
    EXPECT_EQ(f.seeks, (std::vector<float>{0.f, 1.f}));

    // Nothing while the pointer moves; the callback of the latest composition gets the release.
    f.seeks.clear();
    std::vector<float> later;
    f.tester.press({20.f, 24.f});
    for (float x : {40.f, 60.f, 80.f})
        f.tester.moveTo({x, 24.f});
    EXPECT_TRUE(f.seeks.empty());
    f.onSeek.setValue([&](float v) { later.push_back(v); });
    f.tester.waitForIdle();
    f.tester.release({80.f, 24.f});
    EXPECT_TRUE(f.seeks.empty());
    EXPECT_EQ(later, (std::vector<float>{0.4f}));
}

// A tap or a drag gives the bar the focus, so that its keys work after the mouse (End picks 1).
TEST(ProgressBarTest, aTapOrADragGivesTheBarTheFocusForItsKeys) {
    struct Case {
        const char* name;
        std::function<void(ComposeTester&)> gesture;
        float seek;
    };
    const std::vector<Case> cases = {
        {"tap",
         [](ComposeTester& t) {
             t.press({100.f, 24.f});
             t.release({100.f, 24.f});
         },
         0.5f},
        {"drag",
         [](ComposeTester& t) {
             t.swipe({40.f, 24.f}, {160.f, 24.f}, 100);
         },
         0.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeekBarFixture f;
        EXPECT_FALSE(f.bar().config.focused == true);
        c.gesture(f.tester);
        EXPECT_TRUE(f.bar().config.focused == true);
        EXPECT_TRUE(f.tester.pressKey(ui::input::Key::END));
        EXPECT_EQ(f.seeks, (std::vector<float>{c.seek, 1.f}));
    }
}

TEST(ProgressBarTest, aCancelledDragAndADisabledBarReportNothing) {
    SeekBarFixture f;
    f.tester.press({20.f, 24.f});
    f.tester.moveTo({100.f, 24.f});
    f.enabled.setValue(false);  // the handlers leave mid-drag
    f.tester.waitForIdle();
    f.tester.release({100.f, 24.f});
    EXPECT_TRUE(f.seeks.empty());

    f.tester.press({50.f, 24.f});
    f.tester.release({50.f, 24.f});
    f.tester.swipe({40.f, 24.f}, {160.f, 24.f}, 100);
    EXPECT_FALSE(f.tester.performSetProgress(f.bar(), 0.5f));
    EXPECT_TRUE(f.seeks.empty());
    EXPECT_EQ(reported(f.tester), (ui::layout::ProgressBarRangeInfo{0.25f, 0.f, 1.f, 0}));
}

TEST(ProgressBarTest, setProgressIsClampedAndRefusesWhatIsNotANumber) {
    SeekBarFixture f(NaN);
    EXPECT_EQ(reported(f.tester).current, 0.f);
    EXPECT_TRUE(f.tester.performSetProgress(f.bar(), 1.3f));
    EXPECT_TRUE(f.tester.performSetProgress(f.bar(), -0.2f));
    EXPECT_TRUE(f.tester.performSetProgress(f.bar(), 0.6f));
    EXPECT_FALSE(f.tester.performSetProgress(f.bar(), NaN));
    EXPECT_EQ(f.seeks, (std::vector<float>{1.f, 0.f, 0.6f}));
}

TEST(ProgressBarTest, theSeekBarIsTouchHighWithTheGaugeCentred) {
    ComposeTester tester({.width = 100, .height = 96, .density = {2, 1.f}});
    tester.setContent([] { ui::layout::Column(Modifier(), {}, [] { OrvelSeekBar(1.f, [](float) {}); }); });
    // 48 dp = 96 px; the 28 px gauge from row 34 to 62.
    const std::string picture = asciiPicture(tester.captureToImage(), LEGEND);
    std::string expected = std::string(34 * 101, '.');
    for (size_t i = 100; i < expected.size(); i += 101)
        expected[i] = '\n';
    EXPECT_EQ(picture.substr(0, 34 * 101), expected);
    EXPECT_EQ(picture.substr(34 * 101, 28 * 101), gaugePicture(100, 28, 4, 84));
    EXPECT_EQ(picture.substr(62 * 101), expected);
}

}  // namespace
}  // namespace orv::design::component
