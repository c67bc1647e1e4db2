#include "linux/LinuxBundledMusic.hpp"

#include "linux/tests/TestFiles.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orv::linux {
namespace {

using testfiles::bytesOf;
using testfiles::writeFile;

class LinuxBundledMusicTest : public ::testing::Test {
  protected:
    LinuxBundledMusic make(std::string_view version = "0.1.0") {
        return LinuxBundledMusic(temp.path(), version, std::make_shared<platform::files::PosixFileSystem>());
    }

    testing::TempDir temp;
};

TEST_F(LinuxBundledMusicTest, ListsOnlyMusicFilesInUtf16Order) {
    for (const char* name : {"b.nsf", "A.spc", "a.vgz", "x.gsflib", "readme.txt", "Song.NSF", "z.minigsf"})
        writeFile(temp / "nsf" / name, "x");
    writeFile(temp / "nsf/folder.kss/inner", "x");
    // U+FF21 (fullwidth A) sorts after a supplementary letter in UTF-16 order, though not in UTF-8 order.
    writeFile(temp / "nsf/\xEF\xBC\xA1.nsf", "x");
    writeFile(temp / "nsf/\xF0\x9D\x90\x80.nsf", "x");
    LinuxBundledMusic music = make();
    EXPECT_EQ(music.listFiles(), (std::vector<std::string>{"A.spc", "Song.NSF", "a.vgz", "b.nsf", "folder.kss",
                                                           "z.minigsf", "\xF0\x9D\x90\x80.nsf", "\xEF\xBC\xA1.nsf"}));
}

TEST_F(LinuxBundledMusicTest, LoadsAssetLocationsAndRefusesOthers) {
    writeFile(temp / "nsf/b.nsf", "NESM");
    LinuxBundledMusic music = make();
    EXPECT_EQ(music.locationOf("b.nsf"), "asset:nsf/b.nsf");
    EXPECT_EQ(music.load({"s1", "asset:nsf/b.nsf"}), bytesOf("NESM"));

    for (const std::string uri : {"imported:b.nsf", "Asset:nsf/b.nsf", "asset:b.nsf", "addon:msx/nsf/b.nsf"}) {
        try {
            music.load({"s1", uri});
            FAIL() << uri;
        } catch (const platform::files::IoError& e) {
            EXPECT_EQ(std::string(e.what()), "Unsupported source location '" + uri + "'");
        }
    }
}

TEST_F(LinuxBundledMusicTest, MissingFolderListsNothingAndReadsAreNotFound) {
    LinuxBundledMusic music = make();
    EXPECT_TRUE(music.listFiles().empty());
    try {
        music.load({"s1", "asset:nsf/b.nsf"});
        FAIL();
    } catch (const platform::files::IoError& e) {
        EXPECT_TRUE(e.isNotFound());
    }
}

TEST_F(LinuxBundledMusicTest, NamesThatLeaveTheFolderAreRefused) {
    writeFile(temp / "secret.nsf", "secret");
    LinuxBundledMusic music = make();
    for (const char* uri : {"asset:nsf/../secret.nsf", "asset:nsf/", "asset:nsf/sub/x.nsf", "asset:nsf/.hidden.nsf"})
        EXPECT_THROW(music.load({"s1", uri}), std::invalid_argument) << uri;
}

TEST_F(LinuxBundledMusicTest, VersionIsFixedForTheObjectAndFollowsBuildAndContents) {
    writeFile(temp / "nsf/b.nsf", "NESM");
    LinuxBundledMusic music = make();
    const std::string version = music.contentVersion();
    EXPECT_TRUE(version.starts_with(temp.path().string() + ":0.1.0:")) << version;

    writeFile(temp / "nsf/c.nsf", "NESM");
    EXPECT_EQ(music.contentVersion(), version);
    EXPECT_NE(make().contentVersion(), version);
    EXPECT_EQ(make().contentVersion(), make().contentVersion());
    EXPECT_NE(make("0.2.0").contentVersion(), make("0.1.0").contentVersion());
}

}  // namespace
}  // namespace orv::linux
