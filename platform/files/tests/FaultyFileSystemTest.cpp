#include "platform/files/FaultyFileSystem.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"

#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace orv::platform::files {
namespace {

namespace fs = std::filesystem;

class FaultyFileSystemTest : public ::testing::Test {
  protected:
    std::string readText(const fs::path& file) {
        const std::vector<std::uint8_t> bytes = real_->read(file, 1 << 20);
        return std::string(bytes.begin(), bytes.end());
    }

    orv::testing::TempDir dir_;
    std::shared_ptr<PosixFileSystem> real_ = std::make_shared<PosixFileSystem>();
    FaultyFileSystem faulty_{real_};
};

TEST_F(FaultyFileSystemTest, FailedAtomicWriteLeavesTargetUnchangedAndNoTemporary) {
    struct Case {
        std::string name;
        FileOperation failing;
        std::string suffix;
    };
    const std::vector<Case> cases = {
        {"rename fails", FileOperation::RENAME, ".part"},
        {"rename fails, .new", FileOperation::RENAME, ".new"},
        {"write of the temporary fails half-way", FileOperation::WRITE, ".part"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir_ / ("target" + c.suffix + ".txt");
        real_->write(target, asBytes("old content"));
        faulty_.failNth(c.failing, 1);
        EXPECT_THROW(faulty_.writeAtomically(target, asBytes("new content, not to be seen"), c.suffix), IoError);
        EXPECT_EQ(readText(target), "old content");
        EXPECT_EQ(*real_->list(dir_.path()), std::vector<fs::path>{target}) << "no temporary is left";
        // The fault was used up: the same write now goes through.
        faulty_.writeAtomically(target, asBytes("new"), c.suffix);
        EXPECT_EQ(readText(target), "new");
        EXPECT_EQ(*real_->list(dir_.path()), std::vector<fs::path>{target});
        real_->remove(target);
    }
}

TEST_F(FaultyFileSystemTest, FailedAtomicWriteOfANewFileLeavesNothing) {
    faulty_.failNth(FileOperation::RENAME, 1);
    EXPECT_THROW(faulty_.writeAtomically(dir_ / "fresh", asBytes("bytes")), IoError);
    EXPECT_EQ(real_->list(dir_.path())->size(), 0u);
}

TEST_F(FaultyFileSystemTest, FailsExactlyTheNthCallOfItsKindFromNowOn) {
    const fs::path file = dir_ / "f";
    real_->write(file, asBytes("abcdef"));
    faulty_.write(file, asBytes("1"));  // a call before arming does not count toward n
    faulty_.failNth(FileOperation::READ, 3);
    faulty_.failNth(FileOperation::WRITE, 2);
    EXPECT_NO_THROW(faulty_.read(file, 100));
    EXPECT_NO_THROW(faulty_.append(file, asBytes("2")));           // write 1
    EXPECT_NO_THROW(faulty_.readAt(file, 0, 1));                   // read 2
    EXPECT_THROW(faulty_.append(file, asBytes("3456")), IoError);  // write 2: passes on "34" first
    EXPECT_EQ(readText(file), "1234");
    EXPECT_THROW(faulty_.mapped(file, 100), IoError);  // read 3
    EXPECT_NO_THROW(faulty_.read(file, 100));          // once only
    EXPECT_NO_THROW(faulty_.write(file, asBytes("x")));
    EXPECT_EQ(faulty_.calls(FileOperation::READ), 4);
    EXPECT_EQ(faulty_.calls(FileOperation::WRITE), 4);
    EXPECT_EQ(faulty_.calls(FileOperation::RENAME), 0);
}

TEST_F(FaultyFileSystemTest, ZeroDisarmsAndOtherOperationsPassThrough) {
    const fs::path file = dir_ / "sub" / "f";
    faulty_.failNth(FileOperation::WRITE, 1);
    faulty_.failNth(FileOperation::WRITE, 0);
    faulty_.createDirectories(file.parent_path());
    faulty_.write(file, asBytes("kept"));
    EXPECT_EQ(readText(file), "kept");
    EXPECT_TRUE(faulty_.metadata(file)->isRegularFile);
    EXPECT_EQ(faulty_.list(file.parent_path())->size(), 1u);
    EXPECT_TRUE(faulty_.freeBytes(dir_.path()).has_value());
    EXPECT_TRUE(faulty_.remove(file));
    faulty_.removeRecursively(dir_ / "sub");
    EXPECT_FALSE(real_->metadata(dir_ / "sub").has_value());
    EXPECT_THROW(faulty_.failNth(FileOperation::READ, -1), std::invalid_argument);
}

}  // namespace
}  // namespace orv::platform::files
