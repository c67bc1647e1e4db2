#include "platform/files/LeftoverSweep.hpp"

#include "platform/files/tests/ForwardingFileSystem.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <atomic>

namespace orv::platform::files {
namespace {

// Counts the folder listings, the cost a sweep must not put on whoever makes the store.
class ListCounting final : public testing::ForwardingFileSystem {
  public:
    std::optional<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) override {
        ++lists;
        return ForwardingFileSystem::list(folder);
    }
    std::atomic<int> lists{0};
};

TEST(LeftoverSweepTest, TheFirstSweepRemovesTheLeftoversAndLaterOnesTouchNothing) {
    orv::testing::TempDir folder;
    auto fileSystem = std::make_shared<ListCounting>();
    const auto leftover = folder / "song.nsf.0123456789abcdef.part";
    fileSystem->write(leftover, asBytes("cut short"));
    fileSystem->write(folder / "song.nsf", asBytes("kept"));

    LeftoverSweep sweep(fileSystem, folder.path(), ".part");
    EXPECT_EQ(fileSystem->lists, 0);
    EXPECT_TRUE(std::filesystem::exists(leftover));

    sweep.sweep();
    EXPECT_FALSE(std::filesystem::exists(leftover));
    EXPECT_TRUE(std::filesystem::exists(folder / "song.nsf"));

    // What a write under way has made since is its own, whatever later operations sweep.
    const auto underWay = folder / "next.nsf.fedcba9876543210.part";
    fileSystem->write(underWay, asBytes("being written"));
    sweep.sweep();
    sweep.sweep();
    EXPECT_TRUE(std::filesystem::exists(underWay));
    EXPECT_EQ(fileSystem->lists, 1);
}

}  // namespace
}  // namespace orv::platform::files
