#include "design/component/OrvelTrackRow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "ui/layout/RowColumn.hpp"

namespace orv::design::component {
namespace {

using core::model::TrackFace;
using ui::layout::Modifier;
const theme::OrvelColors& dark = theme::DarkOrvelColors;

// The length shown is the time the player stops at, as now playing's duration: the length, then the track's own
// fade, else the user's default fade (the setting's 8 s until one is given).
TEST(OrvelTrackRowTest, ShowsTheTitleOrThePlaceInTheGameOverTheGameAndTheLength) {
    struct Case {
        TrackFace face;
        std::string language;
        std::vector<std::string> texts;
        std::optional<std::int64_t> defaultFadeMs = std::nullopt;
    };
    const std::vector<Case> cases{
        {{.title = "Green Hill", .position = 1, .gameTitle = "Sonic", .lengthMs = 192'000},
         "en",
         {"Green Hill", "Sonic", " · 3:20"}},
        {{.title = std::nullopt, .position = 7, .gameTitle = "Sonic", .lengthMs = 65'000, .fadeMs = 0},
         "en",
         {"Track 7", "Sonic", " · 1:05"}},
        {{.title = "Boss", .position = 2, .gameTitle = "Sonic", .lengthMs = 273'000},
         "en",
         {"Boss", "Sonic", " · 4:41"},
         8'000},
        {{.title = "Boss", .position = 2, .gameTitle = "Sonic", .lengthMs = 273'000},
         "en",
         {"Boss", "Sonic", " · 4:33"},
         0},
        {{.title = "Boss", .position = 2, .gameTitle = "Sonic", .lengthMs = 273'000, .fadeMs = 12'000},
         "en",
         {"Boss", "Sonic", " · 4:45"},
         0},
        {{.title = std::nullopt, .position = 7, .gameTitle = "Sonic", .fadeMs = 5'000}, "de", {"Titel 7", "Sonic"}},
        {{.title = std::nullopt, .position = 12, .gameTitle = "Zelda"}, "ja", {"トラック 12", "Zelda"}},
    };
    for (const Case& c : cases) {
        testing::ComponentHost host({.width = 320, .height = 240, .density = {2}}, c.language);
        host.setContent([&] {
            if (!c.defaultFadeMs) {
                OrvelTrackRow(c.face, nullptr, Modifier().testTag("row"));
                return;
            }
            ui::runtime::CompositionLocalProvider({LocalDefaultFadeMs.provides(*c.defaultFadeMs)},
                                                  [&] { OrvelTrackRow(c.face, nullptr, Modifier().testTag("row")); });
        });
        EXPECT_EQ(host.tester.onNode(ui::semantics::hasTestTag("row")).texts, c.texts) << c.texts.front();
        EXPECT_TRUE(host.logged.empty());
    }
}

TEST(OrvelTrackRowTest, TheCurrentTrackIsSelectedInTheAccentAndADraggedRowIsInverted) {
    testing::ComponentHost host;
    int clicks = 0;
    host.setContent([&] {
        ui::layout::Column([&] {
            OrvelTrackRow(
                {.title = "Now", .gameTitle = "Game", .isCurrent = true}, [&] { ++clicks; },
                Modifier().testTag("current"));
            OrvelTrackRow(
                {.title = "Other", .gameTitle = "Game"}, [] {}, Modifier().testTag("other"));
            OrvelTrackRow({.title = "Dragged", .gameTitle = "Game"}, nullptr, Modifier().testTag("dragged"),
                          {.highlighted = true});
        });
    });
    EXPECT_EQ(host.tester.onNodeWithTag("current").config.selected, true);
    EXPECT_NE(host.tester.onNodeWithTag("other").config.selected, true);
    EXPECT_EQ(host.inkOf(host.boundsOfText("Now"), ui::graphics::Color::TRANSPARENT), dark.accent);
    EXPECT_NE(host.inkOf(host.boundsOfText("Other"), ui::graphics::Color::TRANSPARENT), dark.accent);
    EXPECT_EQ(host.inkOf(host.boundsOfText("Dragged"), dark.text), dark.surface);
    // The artwork sits between the cursor column and the title, so every title starts at one place.
    EXPECT_EQ(host.boundsOfText("Now").left, host.boundsOfText("Other").left);
    const auto current = host.tester.onNodeWithTag("current").boundsInRoot;
    host.tester.press({float(current.right - 4), float(current.top + 4)});
    host.tester.release({float(current.right - 4), float(current.top + 4)});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace orv::design::component
