// The portal client against a fake portal on the test's own session bus.
#include "platform/portal/PortalFileChooser.hpp"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/concurrent/CancelledError.hpp"
#include "platform/log/ProcessLog.hpp"
#include "platform/portal/FirstAvailableChooser.hpp"
#include "platform/portal/tests/FakePortal.hpp"
#include "testing/EndableSessionBus.hpp"
#include "testing/RecordingLog.hpp"

namespace orv::platform::portal {
namespace {

using testing::FakePortal;
using testing::PortalAnswer;
using Paths = std::vector<std::filesystem::path>;

// A chooser that is always there and answers with one path; counts its calls.
class StandIn final : public FileChooser {
  public:
    Paths open(const OpenRequest&, std::stop_token) override {
        ++calls;
        return {"/stand/in.nsf"};
    }
    std::optional<std::filesystem::path> save(const SaveRequest&, std::stop_token) override {
        ++calls;
        return "/stand/in.xml";
    }
    int calls = 0;
};

TEST(PortalFileChooserTest, picksComeInOrderDecodedAndOnlyAsFiles) {
    FakePortal portal;
    portal.answerNext(
        {0,
         {"file:///music/a%20b.nsf", "https://example.org/x.nsf", "file:///music/Sub/c.spc", "file:///music/d.gbs"}});
    PortalFileChooser chooser;
    const auto paths = chooser.open({"Add music files", true, false, "x11:3a00007"}, {});
    EXPECT_EQ(paths, (Paths{"/music/a b.nsf", "/music/Sub/c.spc", "/music/d.gbs"}));

    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "OpenFile");
    EXPECT_EQ(calls[0].parentWindow, "x11:3a00007");
    EXPECT_EQ(calls[0].title, "Add music files");
    EXPECT_EQ(calls[0].multiple, true);
    EXPECT_EQ(calls[0].directory, std::nullopt);
    EXPECT_FALSE(calls[0].handleToken.empty());
}

TEST(PortalFileChooserTest, eachDialogHasATokenOfItsOwn) {
    FakePortal portal;
    portal.answerNext({0, {"file:///a.nsf"}});
    portal.answerNext({0, {"file:///b.nsf", "file:///c.nsf"}});
    PortalFileChooser chooser;
    EXPECT_EQ(chooser.open({"One", false, false, ""}, {}), (Paths{"/a.nsf"}));
    // A single pick keeps the first of what a portal gives.
    EXPECT_EQ(chooser.open({"One", false, false, ""}, {}), (Paths{"/b.nsf"}));
    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].multiple, false);
    EXPECT_NE(calls[0].handleToken, calls[1].handleToken);
}

TEST(PortalFileChooserTest, cancelIsNothingAndFailureAnError) {
    FakePortal portal;
    portal.answerNext({1, {"file:///ignored.nsf"}});
    portal.answerNext({2, {}});
    portal.answerNext({1, {}});
    PortalFileChooser chooser;
    EXPECT_EQ(chooser.open({"Add music files", true, false, ""}, {}), Paths{});
    EXPECT_THROW(chooser.open({"Add music files", true, false, ""}, {}), FileChooserFailed);
    EXPECT_EQ(chooser.save({"Save", "x.xml", ""}, {}), std::nullopt);
}

TEST(PortalFileChooserTest, foldersNeedVersionThree) {
    {
        FakePortal portal(3);
        portal.answerNext({0, {"file:///music/NES"}});
        PortalFileChooser chooser;
        EXPECT_EQ(chooser.open({"Add a music folder", false, true, ""}, {}), (Paths{"/music/NES"}));
        ASSERT_EQ(portal.calls().size(), 1u);
        EXPECT_EQ(portal.calls()[0].directory, true);
        EXPECT_EQ(portal.calls()[0].multiple, false);
    }
    FakePortal old(2);
    old.answerNext({0, {"file:///a.nsf"}});
    PortalFileChooser chooser;
    EXPECT_THROW(chooser.open({"Add a music folder", false, true, ""}, {}), FileChooserUnavailable);
    EXPECT_TRUE(old.calls().empty());
    // Files it still opens.
    EXPECT_EQ(chooser.open({"Add music files", true, false, ""}, {}), (Paths{"/a.nsf"}));

    auto standIn = std::make_shared<StandIn>();
    FirstAvailableChooser chain({std::make_shared<PortalFileChooser>(), standIn});
    EXPECT_EQ(chain.open({"Add a music folder", false, true, ""}, {}), (Paths{"/stand/in.nsf"}));
    EXPECT_EQ(standIn->calls, 1);
}

TEST(PortalFileChooserTest, savingOffersTheName) {
    FakePortal portal;
    portal.answerNext({0, {"file:///home/u/Backups/orveltide-favorites-2026-03-05.xml"}});
    PortalFileChooser chooser;
    EXPECT_EQ(chooser.save({"Save the favorites backup", "orveltide-favorites-2026-03-05.xml", "x11:10"}, {}),
              std::filesystem::path("/home/u/Backups/orveltide-favorites-2026-03-05.xml"));
    const auto calls = portal.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, "SaveFile");
    EXPECT_EQ(calls[0].currentName, "orveltide-favorites-2026-03-05.xml");
    EXPECT_EQ(calls[0].parentWindow, "x11:10");
}

TEST(PortalFileChooserTest, aStopClosesTheOpenDialog) {
    FakePortal portal;  // never answers
    PortalFileChooser chooser;
    std::stop_source stop;
    auto asked = std::async(std::launch::async, [&] {
        return chooser.open({"Add music files", true, false, ""}, stop.get_token());
    });
    ASSERT_TRUE(portal.waitForCalls(1));
    stop.request_stop();
    EXPECT_THROW(asked.get(), concurrent::CancelledError);
    EXPECT_EQ(portal.closes(), 1);
}

TEST(PortalFileChooserTest, aDialogWhoseBusGoesAwayFailsInsteadOfWaitingForever) {
    orv::testing::RecordingLog log;
    const log::ScopedProcessLog logged(log);
    orv::testing::EndableSessionBus bus;
    ASSERT_TRUE(bus.address());
    FakePortal portal;  // holds the dialog open: no answer
    PortalFileChooser chooser;
    auto asked = std::async(std::launch::async, [&] { return chooser.open({"Add music files", true, false, ""}, {}); });
    ASSERT_TRUE(portal.waitForCalls(1));
    bus.end();
    EXPECT_THROW(asked.get(), FileChooserFailed);
    bool chooserTold = false;
    for (const std::string& line : log.lines())
        chooserTold = chooserTold || line.starts_with("warn: The file chooser: the session bus went away (");
    EXPECT_TRUE(chooserTold);
}

TEST(PortalFileChooserTest, withoutAPortalNoChooserIsLeft) {
    PortalFileChooser chooser;
    EXPECT_THROW(chooser.open({"Add music files", true, false, ""}, {}), FileChooserUnavailable);
    FirstAvailableChooser chain({std::make_shared<PortalFileChooser>()});
    try {
        chain.save({"Save", "x.xml", ""}, {});
        FAIL() << "no chooser was expected";
    } catch (const FileChooserUnavailable& error) {
        EXPECT_STREQ(error.what(), "No file chooser on this desktop");
    }
}

}  // namespace
}  // namespace orv::platform::portal
