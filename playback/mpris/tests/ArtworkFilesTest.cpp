#include "playback/mpris/ArtworkFiles.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/portal/FileAddress.hpp"
#include "playback/mpris/NowPlayingEntry.hpp"
#include "testing/TempDir.hpp"

namespace orv::playback::mpris {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ArtworkFilesTest, anAddressNeverReachesThePath) {
    orv::testing::TempDir runtime;
    const ArtworkFiles files(runtime.path());
    for (const std::string address : {"../../escape.png", "/etc/passwd", "addon:a/artwork/b c.png", ""}) {
        const auto url = files.write(address, bytesOf("picture of " + address));
        const auto file = files.fileFor(address);
        EXPECT_EQ(file.parent_path(), runtime.path() / "orveltide-artwork") << address;
        EXPECT_EQ(file.filename().string().size(), 64u) << address;
        EXPECT_EQ(url, platform::portal::fileAddressOf(file));
        EXPECT_EQ(contentOf(file), "picture of " + address);
    }
    // A second picture for an address replaces the first.
    files.write("/etc/passwd", bytesOf("newer"));
    EXPECT_EQ(contentOf(files.fileFor("/etc/passwd")), "newer");
}

TEST(NowPlayingEntryTest, trackPathsAreValidObjectPathsForAnyId) {
    EXPECT_EQ(trackObjectPath("ab:/"), "/org/orveltide/track/t61623a2f");
    EXPECT_EQ(trackObjectPath(""), "/org/orveltide/track/t");
    EXPECT_NE(trackObjectPath("a"), trackObjectPath("b"));
}

TEST(NowPlayingEntryTest, loopStatusRoundTrips) {
    for (const auto mode : {api::RepeatMode::OFF, api::RepeatMode::ALL, api::RepeatMode::ONE})
        EXPECT_EQ(repeatModeOfLoopStatus(loopStatusOf(mode)), mode);
    EXPECT_EQ(repeatModeOfLoopStatus("track"), std::nullopt);
}

}  // namespace
}  // namespace orv::playback::mpris
