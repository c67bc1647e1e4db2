#include "feature/player/MiniPlayer.hpp"
#include "feature/player/TrackWindow.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "design/component/tests/ComponentHost.hpp"
#include "design/component/tests/TextContrast.hpp"
#include "design/layout/FillingColumn.hpp"
#include "design/theme/OrveltideTheme.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/LayoutId.hpp"
#include "ui/semantics/SemanticsNode.hpp"

namespace orv::feature::player {
namespace {

using design::component::testing::ComponentHost;
using ui::graphics::Color;
using ui::layout::Modifier;
using ui::unit::Dp;
using namespace ui::unit::literals;
const auto& dark = design::theme::DarkOrvelColors;

Lettering lettering(float first) {
    return {{}, Dp{first}, Dp{first}};
}

// Sizes in whole dp, so the fitting's edges are exact: the roomy set needs 2 x 32 + 2 x 28 + 22 + 20 = 162 dp.
TrackWindowSizes handMade() {
    TrackWindowSizes sizes;
    sizes.compact = {lettering(28), lettering(24), lettering(16), lettering(14)};
    sizes.roomy = {lettering(32), lettering(28), lettering(22), lettering(20)};
    sizes.chrome = 100_dp;
    return sizes;
}

struct Fit {
    const char* set;
    int title, album, artist;
    bool year;
    bool operator==(const Fit&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Fit& f) {
    return out << f.set << ' ' << f.title << '/' << f.album << '/' << f.artist << (f.year ? " year" : " no year");
}

TEST(TrackWindowTest, WordsAreFittedToTheMinimumHeightByPriority) {
    const TrackWindowSizes sizes = handMade();
    // The first lines of title and album (compact 28 + 24) and the chrome with its 2 dp slack (102) are always
    // taken; what is left is named in each case.
    const auto compactLeft = [](float left) { return std::optional(Dp{102.f + 52.f + left}); };
    struct Case {
        const char* name;
        std::optional<Dp> minHeight;
        bool artist, year;
        Fit expected;
    };
    const std::vector<Case> cases{
        {"no minimum", std::nullopt, true, true, {"compact", 2, 2, 1, true}},
        {"no minimum, no artist", std::nullopt, false, false, {"compact", 2, 2, 0, false}},
        {"exactly the roomy need", Dp{102.f + 162.f}, true, true, {"roomy", 2, 2, 1, true}},
        {"1 dp less", Dp{102.f + 161.f}, true, true, {"compact", 2, 2, 2, true}},
        {"too small for anything more", Dp{110.f}, true, true, {"compact", 1, 1, 0, false}},
        {"the artist's first line fails, so the year does too",
         compactLeft(15),
         true,
         true,
         {"compact", 1, 1, 0, false}},
        {"the exact fit of artist, year and a second title line",
         compactLeft(16 + 14 + 28),
         true,
         true,
         {"compact", 2, 1, 1, true}},
        {"a third title line after every earlier grant",
         compactLeft(14 + 28 + 24 + 28),
         false,
         true,
         {"compact", 3, 2, 0, true}},
        {"one dp short of the third line", compactLeft(14 + 28 + 24 + 27), false, true, {"compact", 2, 2, 0, true}},
        {"a year that does not fit stops the title", compactLeft(10), false, true, {"compact", 1, 1, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackWords words = sizes.wordsFor(c.minHeight, c.artist, c.year);
        const Fit got{words.words == &sizes.roomy ? "roomy" : "compact", words.titleLines, words.albumLines,
                      words.artistLines, words.showYear};
        EXPECT_EQ(got, c.expected);
    }
    ui::foundation::TextStyle caption;
    caption.fontSize = ui::unit::Sp{12.f};
    caption.lineHeight = ui::unit::Sp{16.f};
    const ui::foundation::TextStyle bigger = larger(caption);
    EXPECT_EQ(bigger.fontSize.value, 14.f);
    EXPECT_EQ(bigger.lineHeight->value, 18.f);
}

PlayerUiState track() {
    PlayerUiState s;
    s.hasTrack = true;
    s.title = "Harbor Lights";
    s.album = "Star Harbor";
    s.artist = "K. Ito";
    s.year = 1989;
    s.positionMs = 45000;
    s.durationMs = 180000;
    s.canSeek = true;
    return s;
}

class TrackWindowHostTest : public ::testing::Test {
  protected:
    ComponentHost host{{.width = 400, .height = 600, .density = {1}}};
    std::vector<PlayerIntent> sent;
    PlayerIntentSink sink = intentSink([this](const PlayerIntent& i) { sent.push_back(i); });

    void show(const PlayerUiState& state, Modifier modifier = {}) {
        host.setContent([this, state, modifier] { TrackWindow(state, sink, modifier); });
    }
    ui::semantics::SemanticsNode seekBar() const {
        return host.tester.onNode(
            {"a progress bar",
             [](const ui::semantics::SemanticsNode& n) { return n.config.progressBarRangeInfo.has_value(); }},
            ui::semantics::TreeMode::UNMERGED);
    }
};

TEST_F(TrackWindowHostTest, WithoutATrackItSaysSoAndOffersNothing) {
    PlayerUiState none;
    none.positionMs = 83000;
    show(none);
    const auto text = host.boundsOfText("Nothing is playing");
    EXPECT_EQ(seekBar().boundsInRoot.top - text.bottom, 8) << "the bar 8 dp down";
    EXPECT_FALSE(seekBar().config.setProgress) << "disabled";
    EXPECT_EQ(seekBar().config.progressBarRangeInfo->current, 0.f);
    EXPECT_TRUE(host.tester.onAllNodes(ui::semantics::hasContentDescription("Add to favorites")).empty());
    EXPECT_NO_THROW(host.boundsOfText("1:23 / -:--"));
    EXPECT_NO_THROW(host.tester.onNodeWithTag("now-playing-track"));
}

TEST_F(TrackWindowHostTest, AnErrorFollowsTheWordsInTheAccentColourOnThreeLinesAtMost) {
    PlayerUiState s = track();
    // A library's own reason, long enough to wrap past three lines after the program's words.
    s.error = playback::api::PlaybackError{
        "The track could not be loaded because its file is damaged, and nothing else could be played in its "
        "place, so the player stopped where it was and waits for another track"};
    show(s);
    const auto error = host.tester
                           .onNode(ui::semantics::hasText("This track could not be played: " + s.error->message),
                                   ui::semantics::TreeMode::UNMERGED)
                           .boundsInRoot;
    const auto year = host.boundsOfText("1989");
    EXPECT_EQ(error.top - year.bottom, 8);
    EXPECT_EQ(host.inkOf(error, dark.surface), dark.accent);
    const auto& caption = design::theme::OrvelTypography::of("").caption;
    const int line = caption.lineHeight->value;
    // Three lines, each of the caption's height; the base font draws the caption at its 16 px grid, so the wrapped
    // lines stand apart by what a line would grow by at that size.
    const int gap = static_cast<int>(std::lround(line * (16.0 / caption.fontSize.value - 1)));
    EXPECT_EQ(error.height(), 3 * line + 2 * gap);
}

TEST_F(TrackWindowHostTest, TheTimeLineAndTheBarFollowPositionDurationAndLoading) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> duration;
        std::int64_t position;
        bool buffering;
        const char* time;
        float fraction;
    };
    const std::vector<Case> cases{
        {"a quarter in", 180000, 45000, false, "0:45 / 3:00", 0.25f},
        {"no duration", std::nullopt, 45000, false, "0:45 / -:--", 0.f},
        {"past the end", 40000, 45000, false, "0:45 / 0:40", 1.f},
        {"loading", 180000, 45000, true, "Loading track…", 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerUiState s = track();
        s.durationMs = c.duration;
        s.positionMs = c.position;
        s.isBuffering = c.buffering;
        show(s);
        EXPECT_NO_THROW(host.boundsOfText(c.time));
        EXPECT_FLOAT_EQ(seekBar().config.progressBarRangeInfo->current, c.fraction);
    }
}

TEST_F(TrackWindowHostTest, ATapSeeksOnceAndTheRowActionsStandOverTheBarsStart) {
    show(track());
    const auto bar = seekBar().boundsInRoot;
    host.tester.press({bar.left + bar.width() * 0.75f, bar.top + bar.height() / 2.f});
    host.tester.release({bar.left + bar.width() * 0.75f, bar.top + bar.height() / 2.f});
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(std::holds_alternative<intent::SeekTo>(sent[0]));
    EXPECT_NEAR(std::get<intent::SeekTo>(sent[0]).fraction, 0.75f, 0.01f);

    const auto heart = host.tester.onNodeWithContentDescription("Add to favorites");
    EXPECT_EQ(heart.boundsInRoot.left, bar.left - 10) << "10 dp towards the start";
    EXPECT_EQ(bar.top - heart.boundsInRoot.top, 32) << "over the bar's 32 dp inset";
    host.tester.performClick(heart);
    host.tester.performClick(host.tester.onNodeWithContentDescription("Add to playlist"));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], PlayerIntent{intent::ToggleFavorite{}});
    EXPECT_EQ(sent[2], PlayerIntent{intent::TogglePlaylist{}});
    PlayerUiState marked = track();
    marked.isFavorite = marked.inPlaylist = true;
    show(marked);
    EXPECT_NO_THROW(host.tester.onNodeWithContentDescription("Remove from playlist"));
    EXPECT_NO_THROW(host.tester.onNodeWithContentDescription("Remove from favorites"));
}

TEST_F(TrackWindowHostTest, AMinimumHeightReachesTheWindowAndPutsTheTimeAtItsFoot) {
    // As the now-playing screen places it: the filler of a filling column over a footer.
    const PlayerUiState s = track();
    host.setContent([this, s] {
        design::layout::FillingColumn(
            Modifier().fillMaxSize(), [] { ui::layout::Box(Modifier().fillMaxWidth().height(40_dp)); },
            [this, s] { TrackWindow(s, sink, Modifier().then(ui::layout::layoutId(design::layout::Fills{}))); });
    });
    const auto window = host.tester.onNodeWithTag("now-playing-track").boundsInRoot;
    EXPECT_EQ(window.height(), 600 - 40 - 12) << "the screen less the footer and its gap";
    const auto time = host.boundsOfText("0:45 / 3:00");
    const auto frame = design::theme::OrvelFrameStyle::Classic();
    EXPECT_EQ(window.bottom - time.bottom, static_cast<int>((frame.thickness() + frame.contentPadding).value))
        << "the window's column took the minimum height and its spacer the rest";
    // With so much room the roomy set is used: the title in larger(title).
    const auto title = host.boundsOfText("Harbor Lights");
    const auto roomyTitle = larger(design::theme::OrvelTypography::of("").title);
    EXPECT_EQ(title.height(), static_cast<int>(roomyTitle.lineHeight->value));
}

// The words of now playing and of the mini player, drawn in the window's own colours: each line stands out from
// the fill it is drawn on in every built-in frame style and both schemes.
TEST(TrackWindowContrastTest, EveryLineStandsOutFromTheWindowsFillInEveryFrameAndScheme) {
    const PlayerUiState s = track();
    const PlayerIntentSink sink = intentSink([](const PlayerIntent&) {});
    struct Place {
        const char* name;
        std::function<void()> content;
        std::vector<std::string> lines;
    };
    const std::vector<Place> places = {
        {"now playing",
         [&] { TrackWindow(s, sink); },
         {"Harbor Lights", "Star Harbor", "K. Ito", "1989", "0:45 / 3:00"}},
        {"mini player",
         [&] { MiniPlayer(s, ui::runtime::State<float>(0.25f), sink); },
         {"Harbor Lights", "Star Harbor"}},
    };
    for (const Place& place : places) {
        for (const design::theme::OrvelFrameStyle& frame : design::theme::OrvelFrameStyle::builtIn()) {
            for (const bool isDark : {true, false}) {
                SCOPED_TRACE(std::string(place.name) + ", " + frame.name + (isDark ? " dark" : " light"));
                ComponentHost host{{.width = 400, .height = 600, .density = {1}}};
                host.setContent(
                    [&] {
                        design::theme::OrveltideTheme(isDark, frame, design::theme::OrvelFontStyle::Classic(),
                                                      place.content);
                    },
                    isDark);
                for (const std::string& line : place.lines) {
                    EXPECT_GE(design::component::testing::textContrast(host, host.boundsOfText(line)),
                              design::component::testing::BODY_TEXT_CONTRAST)
                        << line;
                }
            }
        }
    }
}

}  // namespace
}  // namespace orv::feature::player
