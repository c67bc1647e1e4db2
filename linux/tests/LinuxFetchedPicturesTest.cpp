#include "linux/LinuxFetchedPictures.hpp"

#include "linux/tests/TestFiles.hpp"
#include "platform/files/FaultyFileSystem.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace orv::linux {
namespace {

namespace files = platform::files;
using testfiles::bytesOf;
using testfiles::namesIn;
using testfiles::writeFile;

class LinuxFetchedPicturesTest : public ::testing::Test {
  protected:
    std::filesystem::path folder() const { return temp / "fetched-artwork"; }

    testing::TempDir temp;
    std::shared_ptr<files::PosixFileSystem> posix = std::make_shared<files::PosixFileSystem>();
    LinuxFetchedPictures pictures{folder(), posix};
};

TEST(PictureNameTest, NameRules) {
    struct Case {
        std::string name;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"a.png", true},         {"0.png", true},
        {"a_b-c.png", true},     {std::string(100, 'x') + ".png", true},
        {".png", false},         {"-a.png", false},
        {"_a.png", false},       {"a.PNG", false},
        {"a.png.part", false},   {std::string(101, 'x') + ".png", false},
        {"a b.png", false},      {"a/b.png", false},
        {"\xC3\xA9.png", false}, {"", false},
        {"a.jpg", false},        {std::string("a\0.png", 6), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LinuxFetchedPictures::isPictureName(c.name), c.valid) << c.name;
}

TEST_F(LinuxFetchedPicturesTest, VersionOfStoredPictures) {
    EXPECT_TRUE(pictures.list().empty());
    EXPECT_EQ(pictures.version(), "0");
    pictures.write("a.png", bytesOf("abc"));
    EXPECT_EQ(pictures.version(), "60193355");
    pictures.write("b.png", bytesOf("0123456789"));
    writeFile(folder() / "a.png.part", "leftover");
    writeFile(folder() / "notes.txt", "x");
    EXPECT_EQ(pictures.list(), (std::vector<std::string>{"a.png", "b.png"}));
    EXPECT_EQ(pictures.version(), "-f5bcb6d");
}

// Opening the folder lists nothing (it happens as the program starts); the first list or write removes what a
// killed process left.
TEST_F(LinuxFetchedPicturesTest, TemporaryFilesLeftByAKillAreRemovedByTheFirstListOrWrite) {
    struct Case {
        std::string use;
        std::function<void(LinuxFetchedPictures&)> call;
    };
    const std::vector<Case> cases = {
        {"list", [](LinuxFetchedPictures& p) { p.list(); }},
        {"version", [](LinuxFetchedPictures& p) { p.version(); }},
        {"write", [](LinuxFetchedPictures& p) { p.write("b.png", bytesOf("new")); }},
    };
    const auto leftover = "a.png.0123456789abcdef.part";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        testing::TempDir home;
        const auto at = home / "fetched-artwork";
        writeFile(at / "a.png", "kept");
        writeFile(at / leftover, "half");
        LinuxFetchedPictures opened{at, posix};
        EXPECT_TRUE(std::filesystem::exists(at / leftover));
        EXPECT_EQ(opened.read("a.png"), bytesOf("kept"));
        c.call(opened);
        EXPECT_FALSE(std::filesystem::exists(at / leftover));
        EXPECT_EQ(opened.read("a.png"), bytesOf("kept"));
    }
}

TEST_F(LinuxFetchedPicturesTest, WriteReadAndRemove) {
    pictures.write("a.png", bytesOf("first picture"));
    pictures.write("a.png", bytesOf("2nd"));
    EXPECT_EQ(pictures.read("a.png"), bytesOf("2nd"));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"a.png"});

    EXPECT_EQ(pictures.read("missing.png"), std::nullopt);
    EXPECT_EQ(pictures.read("../x.png"), std::nullopt);
    std::filesystem::create_directories(folder() / "dir.png");
    EXPECT_EQ(pictures.read("dir.png"), std::nullopt);

    pictures.remove("never.png");
    pictures.remove("../../x");
    pictures.remove("a.png");
    EXPECT_EQ(pictures.read("a.png"), std::nullopt);
}

TEST_F(LinuxFetchedPicturesTest, InvalidNameFailsBeforeTheFolderIsTouched) {
    try {
        pictures.write("../a.png", bytesOf("x"));
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Not a picture's name: ../a.png");
    }
    EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(LinuxFetchedPicturesTest, FailedWriteKeepsTheEarlierPicture) {
    pictures.write("a.png", bytesOf("old"));
    auto faulty = std::make_shared<files::FaultyFileSystem>(posix);
    LinuxFetchedPictures failing(folder(), faulty);
    faulty->failNth(files::FileOperation::RENAME, 1);
    EXPECT_THROW(failing.write("a.png", bytesOf("new")), files::IoError);
    EXPECT_EQ(pictures.read("a.png"), bytesOf("old"));
    EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"a.png"});
}

}  // namespace
}  // namespace orv::linux
