#include "linux/LinuxArtwork.hpp"

#include "linux/LinuxAddOnStorage.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "linux/tests/TestFiles.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv::linux {
namespace {

using testfiles::bytesOf;
using testfiles::writeFile;

class LinuxArtworkTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    std::shared_ptr<platform::files::FileSystem> files = std::make_shared<platform::files::PosixFileSystem>();
    std::shared_ptr<LinuxFetchedPictures> pictures =
        std::make_shared<LinuxFetchedPictures>(dir / "fetched-artwork", files);
    LinuxArtwork artwork{
        std::make_shared<LinuxAddOnStorage>(
            dir / "add-ons", dir / "add-on-downloads", [] { return std::optional<std::int64_t>(); }, files),
        pictures};

    LinuxArtworkTest() {
        writeFile(dir / "add-ons/nes/addon.json", R"({"id":"nes","format":4,"version":"1"})");
        writeFile(dir / "add-ons/nes/artwork/title.png", "pack picture");
        writeFile(dir / "add-ons/nes/artwork/sub/deep.png", "deep");
        writeFile(dir / "add-ons/nes/nsf/song.nsf", "music");
        pictures->write("local-1.png", bytesOf("fetched picture"));
        // A leftover of an interrupted write, and a folder under a picture's name.
        writeFile(dir / "fetched-artwork/local-2.png.part", "half");
        std::filesystem::create_directories(dir / "fetched-artwork/local-3.png");
    }
};

TEST_F(LinuxArtworkTest, LoadsFetchedAndPackPicturesOnly) {
    struct Case {
        std::string key;
        std::optional<std::vector<std::uint8_t>> bytes;
    };
    const std::vector<Case> cases = {
        {"fetched:local-1.png", bytesOf("fetched picture")},
        {"addon:nes/artwork/title.png", bytesOf("pack picture")},
        {"fetched:local-2.png", std::nullopt},
        {"fetched:local-2.png.part", std::nullopt},
        {"fetched:local-3.png", std::nullopt},
        {"fetched:../add-ons/nes/artwork/title.png", std::nullopt},
        {"addon:nes/nsf/song.nsf", std::nullopt},
        {"addon:nes/artwork/sub/deep.png", std::nullopt},
        {"addon:snes/artwork/title.png", std::nullopt},
        {"asset:nsf/title.png", std::nullopt},
        {"emblem:local-1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(artwork.load(c.key), c.bytes) << c.key;
}

}  // namespace
}  // namespace orv::linux
