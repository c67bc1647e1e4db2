// Showing a file in the file manager, over the tests' own session bus.
#include "platform/portal/FileManager.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

#include "platform/portal/FileAddress.hpp"
#include "platform/portal/tests/FakeFileManager.hpp"
#include "platform/portal/tests/FakePortal.hpp"
#include "testing/TempDir.hpp"

namespace orv::platform::portal {
namespace {

TEST(FileManagerTest, theFileManagerShowsTheFileElseThePortalOpensItsFolderElseNothingDoes) {
    orv::testing::TempDir dir;
    const std::filesystem::path file = dir / "shared" / "orveltide-playlist.m3u8";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "#EXTM3U\n";

    EXPECT_FALSE(showInFileManager(file, "", {})) << "nothing on the bus to show it";

    std::optional<testing::FakePortal> portal(std::in_place);
    EXPECT_TRUE(showInFileManager(file, "x11:1a", {}));
    EXPECT_EQ(portal->openedDirectories(), (std::vector<testing::FakePortal::OpenedDirectory>{{"x11:1a", file}}));

    testing::FakeFileManager manager;
    EXPECT_TRUE(showInFileManager(file, "x11:1a", {}));
    EXPECT_EQ(manager.shown(), (std::vector<std::vector<std::string>>{{fileAddressOf(file)}}));
    EXPECT_EQ(portal->openedDirectories().size(), 1u) << "the file manager comes first";
}

TEST(FileManagerTest, aPortalThatAnsweredWithACancelOrAFailureShowedNothing) {
    orv::testing::TempDir dir;
    const std::filesystem::path file = dir / "orveltide-playlist.m3u8";
    std::ofstream(file) << "#EXTM3U\n";
    testing::FakePortal portal;
    // 1: the user cancelled the portal's "choose a program" dialog (it knew no file manager); 2: it failed.
    for (const std::uint32_t response : {1u, 2u}) {
        portal.answerOpenDirectoryWith(response);
        EXPECT_FALSE(showInFileManager(file, "x11:1a", {})) << response;
    }
    EXPECT_EQ(portal.openedDirectories().size(), 2u) << "each was asked";
    portal.answerOpenDirectoryWith(0);
    EXPECT_TRUE(showInFileManager(file, "x11:1a", {}));
}

}  // namespace
}  // namespace orv::platform::portal
