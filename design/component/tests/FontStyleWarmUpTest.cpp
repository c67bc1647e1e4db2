#include "design/theme/FontStyleWarmUp.hpp"

#include <gtest/gtest.h>

#include "design/component/OrvelText.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "design/resources/Fonts.hpp"
#include "design/theme/OrvelTextFace.hpp"
#include "design/theme/OrvelTypography.hpp"
#include "platform/concurrent/Scope.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/text/FontCollection.hpp"

namespace orv::design::component {
namespace {

using theme::FontStylePreview;
using theme::OrvelFontStyle;

const ui::test::ComposeTestOptions WINDOW{.width = 640, .height = 560, .density = {1}};

// Every style with a font of its own and Classic, each over texts the style draws whole, with signs it lacks
// among its letters, and in the base font alone.
std::vector<FontStylePreview> previews() {
    const ui::foundation::TextStyle body = theme::OrvelTypography::of(resources::dotgothic16_regular().id).body;
    std::vector<FontStylePreview> list;
    for (const OrvelFontStyle* style :
         {&OrvelFontStyle::Classic(), &OrvelFontStyle::Chrono(), &OrvelFontStyle::FantasyVI(),
          &OrvelFontStyle::ToThePast(), &OrvelFontStyle::RobotMaster(), &OrvelFontStyle::Mana(),
          &OrvelFontStyle::Bros1()}) {
        for (const char* text : {"Text style 0123", "Sound & (Music)", "Fran\u00E7ais \u8A2D\u5B9A"})
            list.push_back({style, text, body, 1});
    }
    return list;
}

// The previews as rows, each in its own font style, once `shown`.
void Rows(const std::vector<FontStylePreview>& list, bool shown) {
    ui::layout::Column([&] {
        if (!shown)
            return;
        for (const FontStylePreview& preview : list) {
            theme::ProvideOrvelFontStyle(*preview.style, [&] { OrvelText(preview.text, {}, {.maxLines = 1}); });
        }
    });
}

TEST(FontStyleWarmUpTest, WarmedStylesDrawTheSamePixelsWithoutANewGlyphAndNothingIsDrawnWhileWarming) {
    const std::vector<FontStylePreview> list = previews();

    testing::ComponentHost cold(WINDOW);
    cold.setContent([&] { Rows(list, true); });

    testing::ComponentHost warm(WINDOW);
    ui::runtime::MutableState<bool> shown(false);
    warm.setContent([&] { Rows(list, shown.value()); });
    const auto generation = warm.services()->fonts().generation();
    const auto draws = warm.tester.drawCount();
    platform::concurrent::Scope scope("warm-up", warm.tester.sharedDispatcher());
    // The tester's dispatcher stands in for the I/O pool too: every step runs here, in order.
    const auto job =
        scope.launch(theme::warmFontStyles(warm.services(), warm.lookup(), ui::resources::environmentForTag("en"), list,
                                           WINDOW.density, warm.tester.sharedDispatcher()));
    int turns = 0;
    while (!job->isCompleted() && turns < 1000) {
        warm.tester.dispatcher().runUntilIdle();
        warm.tester.dispatcher().advanceTimeBy(1);
        warm.tester.waitForIdle();
        ++turns;
    }
    ASSERT_TRUE(job->isCompleted());
    EXPECT_GT(turns, static_cast<int>(list.size()));  // a preview per turn, after the faces
    EXPECT_EQ(warm.tester.drawCount(), draws);
    EXPECT_EQ(warm.services()->fonts().generation(), generation);
    for (const OrvelFontStyle* style : {&OrvelFontStyle::Chrono(), &OrvelFontStyle::Bros1()})
        EXPECT_TRUE(warm.services()->fonts().contains(style->font()->id));

    const auto glyphs = warm.services()->rasterizer().cachedGlyphs();
    EXPECT_GT(glyphs, 0u);
    shown.setValue(true);
    warm.tester.waitForIdle();
    EXPECT_EQ(warm.services()->rasterizer().cachedGlyphs(), glyphs);
    EXPECT_EQ(warm.services()->fonts().generation(), generation);
    EXPECT_TRUE(warm.tester.captureToImage() == cold.tester.captureToImage());
    EXPECT_TRUE(warm.logged.empty());
}

}  // namespace
}  // namespace orv::design::component
