// The user-data notices over a screen, with the app frame's texts from the bundle.
#include "app/notices/UserDataNoticeDialogs.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/notices/UserDataNotices.hpp"
#include "design/component/OrvelDialog.hpp"
#include "design/component/tests/ComponentHost.hpp"
#include "platform/concurrent/StateFlow.hpp"
#include "ui/input/Clickable.hpp"
#include "ui/layout/Box.hpp"

namespace orv::app::notices {
namespace {

using core::userdata::UserDataState;
using design::component::testing::ComponentHost;
using ui::layout::Box;
using ui::layout::Modifier;
namespace state = core::userdata::user_data_state;

const std::string UNAVAILABLE =
    "Your favorites, history and playlist could not be opened. Orveltide goes on without them; nothing is saved until "
    "the next start.";
const std::string NOT_SAVED =
    "That change could not be saved: another program is using your favorites and playlist, or they cannot be "
    "written. What you see is what is saved.";
const std::string MENDED =
    "Your favorites, history and playlist were damaged. Orveltide repaired them and kept everything that could still "
    "be read; a copy of the damaged file is kept beside them.";
const std::string MENDED_LOST =
    "Your favorites, history and playlist were damaged. Orveltide repaired them and kept what could still be read; a "
    "copy of the damaged file is kept beside them. These could not be kept in full:";
const std::string WITHOUT =
    "Orveltide is open in another window, so this window goes on without your favorites, history and playlist.";
const std::string HANDED_OVER =
    "Orveltide is now open in another window. Your favorites, history and playlist are saved there; reload this "
    "window to go on here.";

class StatusOfTest final : public core::userdata::UserDataStatus {
  public:
    explicit StatusOfTest(UserDataState initial) : state_(std::move(initial)) {}
    platform::concurrent::StateFlow<UserDataState> state() const override { return state_; }
    platform::concurrent::StateFlow<int> failedSaves() const override { return failedSaves_; }
    void set(UserDataState next) { state_.setValue(std::move(next)); }
    void failSave() {
        failedSaves_.update([](int count) { return count + 1; });
    }
    platform::concurrent::StateFlow<core::database::UserDatabaseMends> mends() const override { return mends_; }
    void mend(std::vector<core::database::UserTable> notAllKept) {
        mends_.update([&](core::database::UserDatabaseMends before) {
            before.count += 1;
            before.last.notAllKept = notAllKept;
            return before;
        });
    }

  private:
    platform::concurrent::MutableStateFlow<UserDataState> state_;
    platform::concurrent::MutableStateFlow<int> failedSaves_{0};
    platform::concurrent::MutableStateFlow<core::database::UserDatabaseMends> mends_{
        core::database::UserDatabaseMends{}};
};

class OtherWindowOfTest final : public OtherWindowNotices {
  public:
    platform::concurrent::StateFlow<OtherWindowState> state() override { return state_; }
    void reload() override { ++reloads; }
    void acknowledge() override { ++acknowledgements; }
    platform::concurrent::MutableStateFlow<OtherWindowState> state_{OtherWindowState::NONE};
    int reloads = 0;
    int acknowledgements = 0;
};

// A screen with a clickable box, a dialog of its own while `otherDialog` holds, and the notices above them.
struct NoticeApp {
    explicit NoticeApp(UserDataState initial, std::shared_ptr<OtherWindowOfTest> otherWindow = nullptr)
        : status(std::make_shared<StatusOfTest>(std::move(initial))),
          notices(std::make_shared<UserDataNotices>(status)),
          other(std::move(otherWindow)) {
        host.setContent([this] {
            Box(Modifier().fillMaxSize().then(ui::input::clickable([this] { ++screenClicks; })));
            if (otherDialog.value())
                design::component::OrvelDialog([] {}, "Welcome", [] {}, {}, {}, [] {});
            UserDataNotice(notices);
            if (other)
                OtherWindowNotice(other);
        });
        host.tester.waitForIdle();
    }
    bool shows(const std::string& text) const {
        return !host.tester.onAllNodes(ui::semantics::hasText(text), ui::semantics::TreeMode::UNMERGED).empty();
    }
    void click(const std::string& text) { host.tester.performClick(host.tester.onNode(ui::semantics::hasText(text))); }

    ComponentHost host{{.width = 800, .height = 600, .density = {1}}};
    std::shared_ptr<StatusOfTest> status;
    std::shared_ptr<UserDataNotices> notices;
    std::shared_ptr<OtherWindowOfTest> other;
    ui::runtime::MutableState<bool> otherDialog{false};
    int screenClicks = 0;
};

TEST(UserDataNoticesTest, openFromTheStartShowsNothingAndOpeningNothingEither) {
    for (const UserDataState& initial : {UserDataState{state::Open{}}, UserDataState{state::Opening{}}}) {
        NoticeApp app(initial);
        EXPECT_FALSE(app.shows(UNAVAILABLE));
        EXPECT_FALSE(app.shows("OK"));
    }
}

TEST(UserDataNoticesTest, unavailableShowsOverTheScreenAndADialogStaysOnBackAndOutsideAndOkHidesItForGood) {
    NoticeApp app(state::Opening{});
    app.otherDialog.setValue(true);
    app.status->set(state::Unavailable{});
    app.host.tester.waitForIdle();
    ASSERT_TRUE(app.shows(UNAVAILABLE));
    EXPECT_TRUE(app.shows("Welcome")) << "over the other dialog";

    EXPECT_TRUE(app.host.tester.pressBack());
    app.host.tester.press({5, 5});
    app.host.tester.release({5, 5});
    app.host.tester.waitForIdle();
    EXPECT_TRUE(app.shows(UNAVAILABLE)) << "back and a click outside keep it";
    EXPECT_EQ(app.screenClicks, 0);

    const auto ok = app.host.tester.onNode(ui::semantics::hasText("OK"));
    app.host.tester.performClick(ok);
    app.host.tester.performClick(ok);  // a second quick press reaches the same, now gone, button
    app.host.tester.waitForIdle();
    EXPECT_FALSE(app.shows(UNAVAILABLE));
    EXPECT_TRUE(app.notices->acknowledged().value());

    app.status->set(state::Open{});
    app.status->set(state::Unavailable{});
    app.host.tester.waitForIdle();
    EXPECT_FALSE(app.shows(UNAVAILABLE)) << "acknowledged for the rest of the process";
}

TEST(UserDataNoticesTest, leavingUnavailableHidesItAndALaterUnavailableShowsItAgainUntilAcknowledged) {
    NoticeApp app(state::Unavailable{});
    ASSERT_TRUE(app.shows(UNAVAILABLE));
    app.status->set(state::Open{});
    app.host.tester.waitForIdle();
    EXPECT_FALSE(app.shows(UNAVAILABLE));
    EXPECT_FALSE(app.notices->acknowledged().value());
    app.status->set(state::Unavailable{});
    app.host.tester.waitForIdle();
    EXPECT_TRUE(app.shows(UNAVAILABLE));
}

TEST(UserDataNoticesTest, aRefusedChangeShowsItsNoticeUntilOkAndTheNextRefusalShowsItAgain) {
    NoticeApp app(state::Open{});
    EXPECT_FALSE(app.shows(NOT_SAVED));
    app.status->failSave();
    app.status->failSave();
    app.host.tester.waitForIdle();
    ASSERT_TRUE(app.shows(NOT_SAVED));
    EXPECT_TRUE(app.host.tester.pressBack());
    app.host.tester.waitForIdle();
    EXPECT_TRUE(app.shows(NOT_SAVED)) << "back keeps it";

    app.click("OK");
    app.host.tester.waitForIdle();
    EXPECT_FALSE(app.shows(NOT_SAVED)) << "one OK for both refusals seen";

    app.status->failSave();
    app.host.tester.waitForIdle();
    EXPECT_TRUE(app.shows(NOT_SAVED));

    app.status->set(state::Unavailable{});
    app.host.tester.waitForIdle();
    EXPECT_TRUE(app.shows(UNAVAILABLE));
    EXPECT_FALSE(app.shows(NOT_SAVED)) << "the notice that nothing is saved says more";
}

// A mended user.db tells what it could not keep in full, or that everything was kept; OK closes it until the next
// mend, back does not, and a notice that nothing is saved goes before it.
TEST(UserDataNoticesTest, aMendedFileListsWhatCouldNotAllBeKeptUntilOk) {
    using core::database::UserTable;
    NoticeApp app(state::Open{});
    EXPECT_FALSE(app.shows(MENDED));
    app.status->mend({UserTable::FAVORITE_TRACKS, UserTable::PLAYLIST});
    app.host.tester.waitForIdle();
    ASSERT_TRUE(app.shows(MENDED_LOST));
    EXPECT_TRUE(app.shows("· Favorite tracks"));
    EXPECT_TRUE(app.shows("· Playlist"));
    EXPECT_FALSE(app.shows("· Favorite games"));
    EXPECT_FALSE(app.shows("· History"));
    EXPECT_TRUE(app.host.tester.pressBack());
    app.host.tester.waitForIdle();
    EXPECT_TRUE(app.shows(MENDED_LOST)) << "back keeps it";
    app.click("OK");
    app.host.tester.waitForIdle();
    EXPECT_FALSE(app.shows(MENDED_LOST));

    app.status->mend({});
    app.host.tester.waitForIdle();
    EXPECT_TRUE(app.shows(MENDED)) << "a later mend shows again, and says when all was kept";
    EXPECT_FALSE(app.shows("· Playlist"));
    app.status->set(state::Unavailable{});
    app.host.tester.waitForIdle();
    EXPECT_TRUE(app.shows(UNAVAILABLE));
    EXPECT_FALSE(app.shows(MENDED));
}

TEST(UserDataNoticesTest, visibleFollowsTheStateAndTheAcknowledgement) {
    struct Case {
        UserDataState state;
        bool acknowledged;
        bool visible;
    };
    for (const Case& c : {Case{state::Opening{}, false, false}, Case{state::Open{}, false, false},
                          Case{state::Unavailable{}, false, true}, Case{state::Unavailable{}, true, false}})
        EXPECT_EQ(UserDataNotices::shows(c.state, c.acknowledged), c.visible) << c.state;
}

TEST(UserDataNoticesTest, theOtherWindowNoticeOffersOkAndReloadOrOnlyReloadAndNeitherClosesOnBackOrOutside) {
    NoticeApp app(state::Open{});
    EXPECT_FALSE(app.shows(WITHOUT)) << "no notices of a host: nothing";

    NoticeApp withHost(state::Open{}, std::make_shared<OtherWindowOfTest>());
    EXPECT_FALSE(withHost.shows(WITHOUT)) << "NONE: nothing";

    withHost.other->state_.setValue(OtherWindowState::WITHOUT);
    withHost.host.tester.waitForIdle();
    ASSERT_TRUE(withHost.shows(WITHOUT));
    EXPECT_TRUE(withHost.host.tester.pressBack());
    withHost.host.tester.waitForIdle();
    EXPECT_TRUE(withHost.shows(WITHOUT));
    withHost.click("OK");
    withHost.click("Reload");
    EXPECT_EQ(withHost.other->acknowledgements, 1);
    EXPECT_EQ(withHost.other->reloads, 1);

    withHost.other->state_.setValue(OtherWindowState::HANDED_OVER);
    withHost.host.tester.waitForIdle();
    ASSERT_TRUE(withHost.shows(HANDED_OVER));
    EXPECT_FALSE(withHost.shows("OK")) << "only reload";
    EXPECT_TRUE(withHost.host.tester.pressBack());
    withHost.host.tester.waitForIdle();
    EXPECT_TRUE(withHost.shows(HANDED_OVER));
    withHost.click("Reload");
    EXPECT_EQ(withHost.other->reloads, 2);
    EXPECT_EQ(withHost.other->acknowledgements, 1);
}

}  // namespace
}  // namespace orv::app::notices
