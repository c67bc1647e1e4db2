// The app-wide playlist snackbar over the in-memory playlist store and a transfer the test sets, in the test host
// on its virtual clock.
#include "feature/playlist/PlaylistSnackbar.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/userdata/UnsavedPlaylistRepository.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "feature/playlist/tests/PlaylistFakes.hpp"
#include "ui/runtime/MutableState.hpp"

namespace orv::feature::playlist {
namespace {

using core::userdata::PlaylistNotice;
using core::userdata::PlaylistProblem;
using Exported = core::userdata::playlist_outcome::Exported;
using Imported = core::userdata::playlist_outcome::Imported;
using Failed = core::userdata::playlist_outcome::Failed;
using Ids = std::vector<std::string>;

const ui::semantics::SemanticsMatcher isBar{
    "a live region", [](const ui::semantics::SemanticsNode& n) { return n.config.liveRegion.has_value(); }};

class PlaylistSnackbarTest : public ::testing::Test {
  protected:
    explicit PlaylistSnackbarTest(std::string language = "en")
        : host({.width = 400, .height = 300, .density = {2}}, std::move(language)) {}

    void show() {
        host.setContent([this] {
            if (composed.value())
                PlaylistSnackbar(playlist, transfer);
        });
    }
    bool showsText(const std::string& text) const {
        return !host.tester.onAllNodes(ui::semantics::hasText(text), ui::semantics::TreeMode::UNMERGED).empty();
    }
    std::vector<ui::semantics::SemanticsNode> bars() const {
        return host.tester.onAllNodes(isBar, ui::semantics::TreeMode::UNMERGED);
    }
    void advance(std::int64_t ms) { host.tester.advanceTimeBy(ms); }
    void notice(PlaylistNotice n) {
        transfer->shownNotice.setValue(std::move(n));
        host.tester.waitForIdle();
    }
    // Adds or removes through the store, as another screen's playlist button does.
    void add(const Ids& ids) {
        playlist->add(ids);
        host.tester.waitForIdle();
    }
    void removeTracks(const Ids& ids) {
        playlist->removeTracks(ids);
        host.tester.waitForIdle();
    }

    design::component::testing::ComponentHost host;
    std::shared_ptr<core::userdata::UnsavedPlaylistRepository> playlist =
        std::make_shared<core::userdata::UnsavedPlaylistRepository>();
    std::shared_ptr<testing::FakeTransfer> transfer = std::make_shared<testing::FakeTransfer>();
    ui::runtime::MutableState<bool> composed{true};
};

TEST_F(PlaylistSnackbarTest, EachChangeShowsItsMessageByCaseAndCount) {
    show();
    EXPECT_TRUE(bars().empty());
    add({"a"});
    EXPECT_TRUE(showsText("Added to the playlist"));
    add({"a"});
    EXPECT_TRUE(showsText("Already in the playlist"));
    add({"b", "c", "d"});
    EXPECT_TRUE(showsText("3 tracks added to the playlist"));
    removeTracks({"a"});
    EXPECT_TRUE(showsText("Removed from the playlist"));
    removeTracks({"b", "c"});
    EXPECT_TRUE(showsText("2 tracks removed from the playlist"));
    EXPECT_EQ(bars().size(), 1u) << "a newer change replaces the shown one";
    EXPECT_FALSE(bars()[0].config.liveRegion == ui::layout::LiveRegionMode::ASSERTIVE);

    // Moves, removals by entry and clearing say nothing.
    host.tester.performClick(host.tester.onNodeWithContentDescription("Dismiss"));
    playlist->move(4, std::nullopt);
    playlist->clear();
    host.tester.waitForIdle();
    EXPECT_TRUE(bars().empty());
}

TEST_F(PlaylistSnackbarTest, AChangeShowsTwoSecondsFromTheLatestArrival) {
    show();
    add({"a", "b", "c"});
    advance(1500);
    add({"d", "e", "f"});
    advance(1999);
    EXPECT_TRUE(showsText("3 tracks added to the playlist"));
    advance(1);
    EXPECT_TRUE(bars().empty());
}

TEST_F(PlaylistSnackbarTest, NoticesSayTheOutcomeAndAreAcknowledgedByTheirTimers) {
    show();
    notice({1, Imported{4, 0}});
    EXPECT_TRUE(showsText("4 tracks imported"));
    EXPECT_EQ(
        host.tester.onAllNodes(ui::semantics::hasText("4 tracks imported"), ui::semantics::TreeMode::UNMERGED).size(),
        1u);
    EXPECT_FALSE(showsText("0 tracks aren't in your library"));
    notice({2, Imported{4, 2}});
    EXPECT_TRUE(showsText("2 tracks aren't in your library"));
    advance(3999);
    EXPECT_TRUE(transfer->acknowledged.empty());
    advance(1);
    EXPECT_EQ(transfer->acknowledged, std::vector<std::int32_t>{2});
    host.tester.waitForIdle();
    EXPECT_TRUE(bars().empty());

    notice({3, Failed{PlaylistProblem::NO_SPACE}});
    EXPECT_TRUE(showsText("Couldn't export the playlist"));
    EXPECT_TRUE(showsText("There is not enough space to save the file."));
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_EQ(bars()[0].config.liveRegion, ui::layout::LiveRegionMode::ASSERTIVE);
    advance(7999);
    EXPECT_EQ(transfer->acknowledged.size(), 1u);
    advance(1);
    EXPECT_EQ(transfer->acknowledged, (std::vector<std::int32_t>{2, 3}));

    notice({4, Exported{4}});
    EXPECT_TRUE(showsText("4 tracks exported"));
    host.tester.performClick(host.tester.onNodeWithContentDescription("Dismiss"));
    EXPECT_EQ(transfer->acknowledged.back(), 4);
    host.tester.waitForIdle();
    EXPECT_TRUE(bars().empty());
}

TEST_F(PlaylistSnackbarTest, EveryProblemHasItsOwnDetail) {
    show();
    const std::vector<std::pair<PlaylistProblem, std::string>> cases{
        {PlaylistProblem::NOT_A_PLAYLIST, "This file is not a playlist Orveltide can read."},
        {PlaylistProblem::NOTHING_IN_LIBRARY, "None of the playlist's tracks are in your library."},
        {PlaylistProblem::NO_PERMISSION, "Orveltide is not allowed to use this file."},
        {PlaylistProblem::NO_APP,
         "No file chooser is available on this desktop. To export or import playlists, "
         "install xdg-desktop-portal-gtk, zenity or kdialog."},
        {PlaylistProblem::NO_SPACE, "There is not enough space to save the file."},
        {PlaylistProblem::NOT_READABLE, "The file could not be read."},
        {PlaylistProblem::OTHER, "Something went wrong. Please try again."},
    };
    std::int32_t number = 0;
    for (const auto& [problem, text] : cases) {
        notice({++number, Failed{problem}});
        EXPECT_TRUE(showsText(text)) << text;
    }
}

TEST_F(PlaylistSnackbarTest, AFailureSaysWhichJobFailed) {
    show();
    const std::vector<std::pair<core::userdata::PlaylistWork, std::string>> cases{
        {core::userdata::PlaylistWork::EXPORTING, "Couldn't export the playlist"},
        {core::userdata::PlaylistWork::IMPORTING, "Couldn't import the playlist"},
        {core::userdata::PlaylistWork::SHARING, "Couldn't share the playlist"},
    };
    std::int32_t number = 0;
    for (const auto& [work, text] : cases) {
        notice({++number, Failed{PlaylistProblem::NO_APP}, work});
        EXPECT_TRUE(showsText(text)) << text;
        EXPECT_EQ(bars().size(), 1u);
    }
}

TEST_F(PlaylistSnackbarTest, ASharedFileNothingCouldShowIsToldByItsPathUntilClosed) {
    show();
    const std::string path = "/home/ada/.local/share/orveltide/shared/orveltide-playlist.m3u8";
    notice({1, core::userdata::playlist_outcome::SharedAt{path}, core::userdata::PlaylistWork::SHARING});
    EXPECT_TRUE(showsText("No file manager could be opened. The playlist to share is saved here:"));
    EXPECT_TRUE(showsText(path));
    ASSERT_EQ(bars().size(), 1u);
    EXPECT_NE(bars()[0].config.liveRegion, ui::layout::LiveRegionMode::ASSERTIVE);
    advance(60'000);
    EXPECT_TRUE(transfer->acknowledged.empty()) << "no timer";
    EXPECT_TRUE(showsText(path));
    host.tester.performClick(host.tester.onNodeWithContentDescription("Dismiss"));
    EXPECT_EQ(transfer->acknowledged, std::vector<std::int32_t>{1});
}

TEST_F(PlaylistSnackbarTest, AReplacedNoticesTimerLeavesTheNewerOneStanding) {
    show();
    notice({1, Exported{2}});
    advance(3000);
    notice({2, Exported{5}});
    advance(1000);
    EXPECT_TRUE(transfer->acknowledged.empty());
    EXPECT_TRUE(showsText("5 tracks exported"));
    advance(3000);
    EXPECT_EQ(transfer->acknowledged, std::vector<std::int32_t>{2});
}

TEST_F(PlaylistSnackbarTest, TheNoticeStandsAboveTheChangeEightDpApart) {
    show();
    notice({1, Exported{4}});
    add({"a"});
    const auto shown = bars();
    ASSERT_EQ(shown.size(), 2u);
    const auto exported = host.boundsOfText("4 tracks exported");
    const auto added = host.boundsOfText("Added to the playlist");
    EXPECT_LT(exported.top, added.top);
    const auto& upper = shown[0].boundsInRoot.top < shown[1].boundsInRoot.top ? shown[0] : shown[1];
    const auto& lower = &upper == &shown[0] ? shown[1] : shown[0];
    EXPECT_EQ(lower.boundsInRoot.top - upper.boundsInRoot.bottom, 8 * 2);
}

TEST_F(PlaylistSnackbarTest, ANoticeLeftUnacknowledgedShowsAgainWithAFullTimer) {
    show();
    notice({7, Exported{4}});
    advance(3000);
    composed.setValue(false);
    host.tester.waitForIdle();
    add({"a"});  // while away: never shown
    advance(2000);
    composed.setValue(true);
    host.tester.waitForIdle();
    EXPECT_TRUE(showsText("4 tracks exported"));
    EXPECT_FALSE(showsText("Added to the playlist"));
    advance(3999);
    EXPECT_TRUE(transfer->acknowledged.empty());
    advance(1);
    EXPECT_EQ(transfer->acknowledged, std::vector<std::int32_t>{7});
}

class GermanPlaylistSnackbarTest : public PlaylistSnackbarTest {
  protected:
    GermanPlaylistSnackbarTest() : PlaylistSnackbarTest("de") {}
};

TEST_F(GermanPlaylistSnackbarTest, EveryBarSpeaksGerman) {
    show();
    add({"a", "b"});
    EXPECT_TRUE(showsText("2 Titel zur Playlist hinzugefügt"));
    notice({1, Imported{3, 1}});
    EXPECT_TRUE(showsText("3 Titel importiert"));
    EXPECT_TRUE(showsText("1 Titel ist nicht in deiner Bibliothek"));
    EXPECT_FALSE(host.tester.onAllNodes(ui::semantics::hasContentDescription("Schließen")).empty());
    notice({2, Failed{PlaylistProblem::NO_APP}, core::userdata::PlaylistWork::IMPORTING});
    EXPECT_TRUE(showsText("Die Playlist konnte nicht importiert werden"));
    EXPECT_TRUE(
        showsText("Auf diesem Desktop ist keine Dateiauswahl verfügbar. Installiere xdg-desktop-portal-gtk, "
                  "zenity oder kdialog, um Playlists zu exportieren oder zu importieren."));
}

}  // namespace
}  // namespace orv::feature::playlist
