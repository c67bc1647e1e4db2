// Every colour text is drawn in, against every fill it is drawn on, in each built-in frame style and both schemes:
// a window's text, dimmed text and accent on each band of its fill as drawn, the inverted colours of a pressed or
// selected item, the text on the accent, and the scheme's own text on the screen around the windows.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "design/component/OrvelWindow.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "design/component/tests/TextContrast.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/layout/Box.hpp"

namespace orv::design::component {
namespace {

using theme::OrvelColors;
using theme::OrvelFrameStyle;
using ui::graphics::Color;
using ui::layout::Modifier;
using namespace ui::unit::literals;

std::string hex(Color c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red(), c.green(), c.blue());
    return text;
}

TEST(TextContrastTest, EveryTextColourStandsOutFromEveryFillInEveryFrameAndScheme) {
    ASSERT_EQ(OrvelFrameStyle::builtIn().size(), 19u);
    for (const OrvelFrameStyle& frame : OrvelFrameStyle::builtIn()) {
        for (const bool isDark : {true, false}) {
            SCOPED_TRACE(frame.name + (isDark ? " dark" : " light"));
            testing::ComponentHost host({.width = 200, .height = 400, .density = {1}});
            OrvelColors scheme;
            OrvelColors inside;
            host.setContent(
                [&] {
                    theme::OrveltideTheme(isDark, frame, theme::OrvelFontStyle::Classic(), [&] {
                        scheme = theme::OrvelTheme::colors();
                        OrvelScreen(Modifier(), {24_dp, 24_dp, 24_dp, 24_dp}, [&] {
                            OrvelWindow(Modifier().fillMaxSize(), {}, [&] {
                                inside = theme::OrvelTheme::colors();
                                ui::layout::Box(Modifier().fillMaxSize().testTag("inside"));
                            });
                        });
                    });
                },
                isDark);
            // The fill as drawn: every band down the middle of the window's inside.
            const auto box = host.tester.onNodeWithTag("inside").boundsInRoot;
            std::set<std::uint32_t> fills;
            for (int y = box.top; y < box.bottom; ++y)
                fills.insert(host.pixel((box.left + box.right) / 2, y).argb);
            ASSERT_FALSE(fills.empty());

            struct Pair {
                const char* what;
                Color ink, fill;
            };
            std::vector<Pair> pairs = {
                {"pressed or selected text", inside.surface, inside.text},
                {"text on the accent", inside.onAccent, inside.accent},
                {"text around the windows", scheme.text, scheme.background},
                {"dimmed text around the windows", scheme.textDim, scheme.background},
                {"accent around the windows", scheme.accent, scheme.background},
            };
            for (const std::uint32_t fill : fills) {
                pairs.push_back({"text", inside.text, Color(fill)});
                pairs.push_back({"dimmed text", inside.textDim, Color(fill)});
                pairs.push_back({"accent", inside.accent, Color(fill)});
            }
            for (const Pair& pair : pairs) {
                EXPECT_GE(testing::contrast(pair.ink, pair.fill), testing::BODY_TEXT_CONTRAST)
                    << pair.what << ": " << hex(pair.ink) << " on " << hex(pair.fill);
            }
        }
    }
}

}  // namespace
}  // namespace orv::design::component
