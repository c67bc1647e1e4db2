#include "linux/LinuxArtwork.hpp"

#include "design/component/OrvelArtwork.hpp"
#include "linux/LinuxAddOnStorage.hpp"
#include "linux/LinuxFetchedPictures.hpp"
#include "linux/tests/TestFiles.hpp"
#include "platform/concurrent/Scope.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "testing/PictureFiles.hpp"
#include "testing/TempDir.hpp"
#include "ui/image/PngEncoder.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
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

// A fetched picture is stored under a ".png" name whatever the server sent: PNG, JPEG and WebP files each reach
// the screens' picture cache through the artwork loader and decode to their pixels (the JPEG within its loss).
TEST_F(LinuxArtworkTest, FetchedPngJpegAndWebpFilesShowThroughThePictureCache) {
    constexpr int W = 32, H = 24;
    std::vector<std::uint8_t> rgba(W * H * 4);
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * W + x) * 4)];
            p[0] = x < W / 2 ? 230 : 20;
            p[1] = y < H / 2 ? 200 : 40;
            p[2] = 90;
            p[3] = 255;
        }
    }
    pictures->write("local-10.png", ui::image::encodePng({W, H, rgba}));
    pictures->write("local-11.png", orv::testing::jpegOf(W, H, rgba));
    pictures->write("local-12.png", orv::testing::webpOf(W, H, rgba));

    platform::concurrent::testing::ReportedErrors errors;
    auto main = platform::concurrent::MainDispatcher::forTests();
    platform::concurrent::Scope scope("the pictures", main);
    design::component::ArtworkImages images(std::shared_ptr<design::component::ArtworkLoader>(&artwork, [](auto*) {}),
                                            8, main);
    for (const auto& [key, tolerance] : std::vector<std::pair<std::string, int>>{
             {"fetched:local-10.png", 0}, {"fetched:local-11.png", 24}, {"fetched:local-12.png", 0}}) {
        auto shown = std::make_shared<design::component::Bitmap>();
        scope.launch([](design::component::ArtworkImages& cache, std::string wanted,
                        std::shared_ptr<design::component::Bitmap> into) -> platform::concurrent::Task<void> {
            *into = co_await cache.load(std::move(wanted));
        }(images, key, shown));
        main->runUntilIdle();
        ASSERT_NE(*shown, nullptr) << key;
        ASSERT_EQ((*shown)->width(), W) << key;
        ASSERT_EQ((*shown)->height(), H) << key;
        // The JPEG is compared away from the quarters' edges, where its loss blurs them.
        int most = 0;
        const auto pixels = (*shown)->rgba();
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                if (tolerance > 0 && (std::abs(2 * x + 1 - W) < 8 || std::abs(2 * y + 1 - H) < 8))
                    continue;
                for (std::size_t c = 0; c < 4; ++c) {
                    const std::size_t i = static_cast<std::size_t>((y * W + x) * 4) + c;
                    most = std::max(most, std::abs(int{pixels[i]} - int{rgba[i]}));
                }
            }
        }
        EXPECT_LE(most, tolerance) << key;
    }
}

}  // namespace
}  // namespace orv::linux
