#include "platform/files/LeftoverSweep.hpp"

#include "platform/files/PosixFileSystem.hpp"
#include "platform/files/tests/ForwardingFileSystem.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace orv::platform::files {
namespace {

// Counts the folder listings, the cost a sweep must not put on whoever makes the store.
class ListCounting final : public testing::ForwardingFileSystem {
  public:
    std::optional<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) override {
        ++lists;
        return ForwardingFileSystem::list(folder);
    }
    std::optional<std::vector<ListedEntry>> listWithMetadata(const std::filesystem::path& folder) override {
        ++lists;
        return posix_.listWithMetadata(folder);
    }
    std::atomic<int> lists{0};

  private:
    PosixFileSystem posix_;
};

std::vector<std::string> namesOf(const std::vector<ListedEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name);
    return names;
}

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

// A store that lists the folder anyway sweeps among its own listing: the folder is looked through once, the
// leftovers go and are left out, and what only looks like one (a folder, a name without the random part) stays.
TEST(LeftoverSweepTest, AListingSweepsAmongWhatItFoundInOneLook) {
    orv::testing::TempDir folder;
    auto fileSystem = std::make_shared<ListCounting>();
    fileSystem->write(folder / "song.nsf", asBytes("kept"));
    fileSystem->write(folder / "song.nsf.0123456789abcdef.part", asBytes("cut short"));
    fileSystem->write(folder / "notes.part", asBytes("the user's"));
    std::filesystem::create_directory(folder / "album.0123456789abcdef.part");

    LeftoverSweep sweep(fileSystem, folder.path(), ".part");
    const auto first = sweep.listed();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(namesOf(*first), (std::vector<std::string>{"album.0123456789abcdef.part", "notes.part", "song.nsf"}));
    EXPECT_FALSE(std::filesystem::exists(folder / "song.nsf.0123456789abcdef.part"));
    EXPECT_EQ(fileSystem->lists, 1);

    // Later listings are plain: a write under way keeps its temporary, and the listing shows it.
    fileSystem->write(folder / "next.nsf.fedcba9876543210.part", asBytes("being written"));
    sweep.sweep();
    const auto later = sweep.listed();
    ASSERT_TRUE(later.has_value());
    EXPECT_EQ(later->size(), 4u);
    EXPECT_TRUE(std::filesystem::exists(folder / "next.nsf.fedcba9876543210.part"));
    EXPECT_EQ(fileSystem->lists, 2);

    // A folder that is not there lists as none.
    LeftoverSweep missing(fileSystem, folder / "missing", ".part");
    EXPECT_FALSE(missing.listed().has_value());
}

}  // namespace
}  // namespace orv::platform::files
