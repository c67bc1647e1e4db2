#include "platform/files/FileSystem.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"

#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orv::platform::files {
namespace {

std::string readText(FileSystem& fileSystem, const std::filesystem::path& file) {
    const std::vector<std::uint8_t> bytes = fileSystem.read(file, 1 << 20);
    return std::string(bytes.begin(), bytes.end());
}

class AtomicWriteTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir_;
    PosixFileSystem fileSystem_;
};

TEST_F(AtomicWriteTest, CreatesOrReplacesTheTargetAndLeavesNoTemporary) {
    const auto target = dir_ / "playback-queue.txt";
    fileSystem_.writeAtomically(target, asBytes("first"));
    EXPECT_EQ(readText(fileSystem_, target), "first");
    fileSystem_.writeAtomically(target, asBytes("second, longer"), ".new");
    EXPECT_EQ(readText(fileSystem_, target), "second, longer");
    fileSystem_.writeAtomically(target, asBytes(""));
    EXPECT_EQ(readText(fileSystem_, target), "");
    ASSERT_TRUE(fileSystem_.list(dir_.path()).has_value());
    EXPECT_EQ(*fileSystem_.list(dir_.path()), std::vector<std::filesystem::path>{target});
}

TEST_F(AtomicWriteTest, OverwritesAStaleTemporaryFromAnEarlierCrash) {
    const auto target = dir_ / "cover.png";
    fileSystem_.write(dir_ / "cover.png.part", asBytes("half-written leftover that is longer"));
    fileSystem_.writeAtomically(target, asBytes("new"));
    EXPECT_EQ(readText(fileSystem_, target), "new");
    EXPECT_FALSE(fileSystem_.metadata(dir_ / "cover.png.part").has_value());
}

TEST_F(AtomicWriteTest, LeftoversOfAKilledWriteGoAtTheNextOpenAndNothingElse) {
    fileSystem_.write(dir_ / "song.nsf", asBytes("kept"));
    fileSystem_.write(dir_ / "song.nsf.part", asBytes("half"));
    fileSystem_.write(dir_ / "b.m3u.part", asBytes("half"));
    fileSystem_.write(dir_ / ".part", asBytes("a name that is only the suffix"));
    fileSystem_.write(dir_ / "song.nsf.new", asBytes("another suffix"));
    fileSystem_.createDirectories(dir_ / "folder.part");
    fileSystem_.removeLeftovers(dir_.path(), ".part");
    EXPECT_EQ(*fileSystem_.list(dir_.path()),
              (std::vector<std::filesystem::path>{dir_ / ".part", dir_ / "folder.part", dir_ / "song.nsf",
                                                  dir_ / "song.nsf.new"}));
    fileSystem_.removeLeftovers(dir_ / "missing", ".part");  // no folder: nothing to do
}

TEST_F(AtomicWriteTest, FailureWhereTheTemporaryCannotBeMadeLeavesNothing) {
    const auto target = dir_ / "missing-folder" / "file";
    try {
        fileSystem_.writeAtomically(target, asBytes("x"));
        FAIL() << "expected an IoError";
    } catch (const IoError& error) {
        EXPECT_TRUE(error.isNotFound()) << error.what();
    }
    EXPECT_EQ(fileSystem_.list(dir_.path())->size(), 0u);
}

TEST_F(AtomicWriteTest, RenameOntoAFolderFailsAndRemovesTheTemporary) {
    const auto target = dir_ / "busy";
    fileSystem_.createDirectories(target / "inside");
    EXPECT_THROW(fileSystem_.writeAtomically(target, asBytes("x")), IoError);
    EXPECT_FALSE(fileSystem_.metadata(dir_ / "busy.part").has_value());
    EXPECT_TRUE(fileSystem_.metadata(target / "inside")->isDirectory);
}

TEST_F(AtomicWriteTest, RefusesSuffixesThatAreNoNamePart) {
    for (const std::string suffix : {"", "/x", "/"}) {
        SCOPED_TRACE(suffix);
        EXPECT_THROW(fileSystem_.writeAtomically(dir_ / "f", asBytes("x"), suffix), std::invalid_argument);
    }
    EXPECT_EQ(fileSystem_.list(dir_.path())->size(), 0u);
}

}  // namespace
}  // namespace orv::platform::files
