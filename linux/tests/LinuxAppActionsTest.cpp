#include "linux/LinuxAppActions.hpp"

#include "testing/TempDir.hpp"
#include "testing/WaitUntil.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace orv::linux {
namespace {

TEST(LinuxAppActionsTest, TheBuildIsThisAppWithoutATrackAndWithoutOtherApps) {
    LinuxAppActions actions(std::string_view("42"));
    EXPECT_EQ(actions.ownId(), "com.morvane.orveltide");
    EXPECT_EQ(actions.ownVersionCode(), 42);
    EXPECT_FALSE(actions.canDownload());
    EXPECT_EQ(actions.updatedBy(), std::nullopt);
    EXPECT_FALSE(actions.isInstalled("com.morvane.other"));
    EXPECT_FALSE(actions.open("com.morvane.other"));
}

TEST(LinuxAppActionsTest, AVersionCodeIsAWhole32BitNumberOrZero) {
    const std::vector<std::pair<std::optional<std::string_view>, std::int32_t>> cases = {
        {"42", 42}, {"+7", 7},  {"-3", -3},  {"2147483647", 2147483647}, {"1.2.3", 0}, {"", 0}, {std::nullopt, 0},
        {" 42", 0}, {"42 ", 0}, {"0x2A", 0}, {"2147483648", 0},          {"1e3", 0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(std::string(text.value_or("(none)")));
        EXPECT_EQ(versionCodeOf(text), expected);
        EXPECT_EQ(LinuxAppActions(text).ownVersionCode(), expected);
    }
}

TEST(LinuxAppActionsTest, OnlyWebAddressesWithAHostAreLinks) {
    EXPECT_EQ(webLinkOf("https://x.y/p"), "https://x.y/p");
    EXPECT_EQ(webLinkOf("HTTP://Example.org/a?b#c"), "http://Example.org/a?b#c");
    for (const char* text : {"file:///etc/passwd", "javascript:alert(1)", "-x", "not a url", "https://", "",
                             "smb://server/share", "ftp://x.y/f", "mailto:a@b.c", "//x.y/p", "x.y/p"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(webLinkOf(text), std::nullopt);
    }
}

// A fake xdg-open first on PATH that writes each of its arguments on a line of its own.
class FakeOpener {
  public:
    FakeOpener() {
        const auto program = folder / "xdg-open";
        std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                      (folder / "record.part").string() + "\"\nmv \"" +
                                      (folder / "record.part").string() + "\" \"" + record().string() + "\"\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath = path != nullptr ? path : "";
        setenv("PATH", (folder.path().string() + ":" + oldPath).c_str(), 1);
    }
    ~FakeOpener() { setenv("PATH", oldPath.c_str(), 1); }

    std::filesystem::path record() const { return folder / "record"; }

    // The arguments the opener received, once it has run (it runs apart from the caller).
    std::optional<std::string> waitForRecord() const {
        if (!orv::testing::waitUntil([this] { return std::filesystem::exists(record()); }))
            return std::nullopt;
        std::ostringstream text;
        text << std::ifstream(record()).rdbuf();
        return text.str();
    }

  private:
    testing::TempDir folder;
    std::string oldPath;
};

TEST(LinuxAppActionsTest, ALinkGoesToTheOpenerAsOneArgumentAndNothingElseGoes) {
    FakeOpener opener;
    LinuxAppActions actions(std::nullopt);

    for (const char* text : {"file:///etc/passwd", "javascript:alert(1)", "-x", "not a url", "https://"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(actions.openLink(text));
    }
    EXPECT_FALSE(std::filesystem::exists(opener.record()));

    EXPECT_TRUE(actions.openLink("https://x.y/p"));
    EXPECT_EQ(opener.waitForRecord(), "https://x.y/p\n");
}

}  // namespace
}  // namespace orv::linux
