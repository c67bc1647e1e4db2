// zenity and kdialog as the fallback choosers, played by fake scripts on PATH.
#include "platform/portal/DialogProgramChooser.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "platform/concurrent/CancelledError.hpp"
#include "platform/portal/FirstAvailableChooser.hpp"
#include "platform/portal/tests/FakeDialogProgram.hpp"
#include "testing/WaitUntil.hpp"

namespace orv::platform::portal {
namespace {

using testing::FakeDialogPrograms;
using Args = std::vector<std::string>;
using Paths = std::vector<std::filesystem::path>;

TEST(DialogProgramChooserTest, zenityGetsTheTitleAsOneArgument) {
    FakeDialogPrograms programs({"zenity"});
    programs.answer("zenity", "/music/a b.nsf\n/music/$(x);.spc\nrelative.nsf\n");
    DialogProgramChooser zenity(DialogProgram::ZENITY);
    EXPECT_EQ(zenity.open({"Add music files; rm -rf \"$HOME\"", true, false, "x11:1"}, {}),
              (Paths{"/music/a b.nsf", "/music/$(x);.spc"}));
    EXPECT_EQ(programs.arguments("zenity"), (Args{"--file-selection", "--title", "Add music files; rm -rf \"$HOME\"",
                                                  "--multiple", "--separator=\n"}));

    programs.answer("zenity", "/music/NES\n");
    EXPECT_EQ(zenity.open({"Add a music folder", false, true, ""}, {}), (Paths{"/music/NES"}));
    EXPECT_EQ(programs.arguments("zenity"), (Args{"--file-selection", "--title", "Add a music folder", "--directory"}));

    ::setenv("HOME", "/home/u", 1);
    programs.answer("zenity", "/home/u/x.xml\n");
    EXPECT_EQ(zenity.save({"Save the favorites backup", "x.xml", ""}, {}), std::filesystem::path("/home/u/x.xml"));
    EXPECT_EQ(programs.arguments("zenity"), (Args{"--file-selection", "--save", "--confirm-overwrite", "--title",
                                                  "Save the favorites backup", "--filename=/home/u/x.xml"}));
}

TEST(DialogProgramChooserTest, kdialogAsksInItsOwnWords) {
    FakeDialogPrograms programs({"kdialog"});
    DialogProgramChooser kdialog(DialogProgram::KDIALOG);
    programs.answer("kdialog", "/a.nsf\n/b.nsf\n");
    EXPECT_EQ(kdialog.open({"Add music files", true, false, ""}, {}), (Paths{"/a.nsf", "/b.nsf"}));
    EXPECT_EQ(programs.arguments("kdialog"),
              (Args{"--title", "Add music files", "--getopenfilename", "--multiple", "--separate-output"}));
    EXPECT_EQ(kdialog.open({"Restore favorites", false, false, ""}, {}), (Paths{"/a.nsf"}));
    EXPECT_EQ(programs.arguments("kdialog"), (Args{"--title", "Restore favorites", "--getopenfilename"}));
    EXPECT_EQ(kdialog.open({"Add a music folder", false, true, ""}, {}), (Paths{"/a.nsf"}));
    EXPECT_EQ(programs.arguments("kdialog"), (Args{"--title", "Add a music folder", "--getexistingdirectory"}));
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(kdialog.save({"Export the playlist", "p.m3u8", ""}, {}), std::filesystem::path("/a.nsf"));
    EXPECT_EQ(programs.arguments("kdialog"),
              (Args{"--title", "Export the playlist", "--getsavefilename", "/home/u/p.m3u8"}));
}

TEST(DialogProgramChooserTest, exitStatusesDecide) {
    FakeDialogPrograms programs({"zenity"});
    DialogProgramChooser zenity(DialogProgram::ZENITY);
    programs.answer("zenity", "/a.nsf\n", 1);
    EXPECT_EQ(zenity.open({"T", true, false, ""}, {}), Paths{});
    EXPECT_EQ(zenity.save({"T", "x", ""}, {}), std::nullopt);
    programs.answer("zenity", "/a.nsf\n", 5);
    EXPECT_THROW(zenity.open({"T", true, false, ""}, {}), FileChooserFailed);
    programs.answer("zenity", std::string(DialogProgramChooser::MAX_OUTPUT_BYTES + 1, '/'));
    EXPECT_THROW(zenity.open({"T", true, false, ""}, {}), FileChooserFailed);
}

TEST(DialogProgramChooserTest, aStopEndsTheProgram) {
    FakeDialogPrograms programs({"zenity"});
    programs.hang("zenity");
    DialogProgramChooser zenity(DialogProgram::ZENITY);
    std::stop_source stop;
    auto asked = std::async(std::launch::async, [&] { return zenity.open({"T", true, false, ""}, stop.get_token()); });
    ASSERT_TRUE(orv::testing::waitUntil([&] { return programs.ran("zenity"); }));
    stop.request_stop();
    EXPECT_THROW(asked.get(), concurrent::CancelledError);
}

TEST(DialogProgramChooserTest, theChainFallsFromOneToTheNext) {
    FakeDialogPrograms programs({"kdialog"});
    programs.answer("kdialog", "/from/kdialog.nsf\n");
    auto chain = desktopFileChooser();  // no portal on the test's own bus, no zenity on PATH
    EXPECT_EQ(chain->open({"Add music files", true, false, ""}, {}), (Paths{"/from/kdialog.nsf"}));

    FakeDialogPrograms none({});
    try {
        chain->open({"Add music files", true, false, ""}, {});
        FAIL() << "no chooser was expected";
    } catch (const FileChooserUnavailable& error) {
        EXPECT_STREQ(error.what(), FirstAvailableChooser::NO_CHOOSER);
    }
}

}  // namespace
}  // namespace orv::platform::portal
