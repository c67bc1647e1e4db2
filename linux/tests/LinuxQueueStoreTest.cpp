// The saved-queue file on a temporary folder, with a file system that counts writes and one that fails them.
#include "linux/LinuxQueueStore.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "linux/tests/TestFiles.hpp"
#include "platform/files/FaultyFileSystem.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/files/tests/ForwardingFileSystem.hpp"
#include "testing/TempDir.hpp"

namespace orv::linux {
namespace {

using playback::api::SavedQueue;
using testfiles::readFile;
using testfiles::writeFile;

// Counts both ways of writing a file, so a store cannot slip past the count by choosing the other
// one. Renames and removals are not counted.
class CountingFileSystem final : public platform::files::testing::ForwardingFileSystem {
  public:
    void write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
               platform::files::WriteSync sync) override {
        // Goes up before the call is passed on, so a write that then throws is counted as well.
        ++writes;
        inner().write(file, bytes, sync);
    }
    void writeNew(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                  platform::files::WriteSync sync) override {
        ++writes;
        inner().writeNew(file, bytes, sync);
    }
    std::atomic<int> writes = 0;
};

// The fixture only names the file and does not create it, so a test that wants a saved queue
// writes one first.
class LinuxQueueStoreTest : public ::testing::Test {
  protected:
    std::filesystem::path file() const { return dir / "playback-queue.txt"; }
    orv::testing::TempDir dir;
    std::shared_ptr<CountingFileSystem> counting = std::make_shared<CountingFileSystem>();
};

TEST_F(LinuxQueueStoreTest, readsOnlyWellFormedFiles) {
    struct Case {
        std::string content;
        std::optional<SavedQueue> expected;
    };
    // The format is a fixed header, the index, then one id per line. The index has to point at an
    // id, so 2 with two ids is refused. Blank lines among the ids are skipped and a last line
    // break is optional. "+0" is a number but " 1" is not, and 99999999999 does not fit in 32
    // bits. Windows line ends are refused.
    const Case cases[] = {
        {"Orveltide queue 1\n1\na\nb\n", SavedQueue{{"a", "b"}, 1}},
        {"Orveltide queue 1\r\n1\r\na\r\nb\r\n", std::nullopt},
        {"Orveltide queue 1\n2\na\nb\n", std::nullopt},
        {"Orveltide queue 1\n-1\na\nb\n", std::nullopt},
        {"Orveltide queue 1\n 1\na\nb\n", std::nullopt},
        {"Orveltide queue 1\n1\n\na\n\nb\n\n", SavedQueue{{"a", "b"}, 1}},
        {"Orveltide queue 1\n+0\nonly", SavedQueue{{"only"}, 0}},
        {"Orveltide queue 2\n0\na\n", std::nullopt},
        {"Another header\n0\na\n", std::nullopt},
        {"Orveltide queue 1\n0\n", std::nullopt},
        {"Orveltide queue 1\n99999999999\na\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        writeFile(file(), c.content);
        // A store remembers its queue, so each case takes a fresh one that has to read the file.
        LinuxQueueStore store(file(), counting);
        EXPECT_EQ(store.load(), c.expected) << c.content;
    }
    std::filesystem::remove(file());
    // A directory in the file's place cannot be read as a file; load answers with no queue instead
    // of throwing.
    std::filesystem::create_directory(file());
    EXPECT_EQ(LinuxQueueStore(file(), counting).load(), std::nullopt);
}

TEST_F(LinuxQueueStoreTest, writesOnlyWhatChanged) {
    writeFile(file(), "Orveltide queue 1\n1\na\nb\n");
    LinuxQueueStore store(file(), counting);
    // Loading also tells the store what the file already holds, which is why the equal save and
    // index after it write nothing.
    ASSERT_EQ(store.load(), (SavedQueue{{"a", "b"}, 1}));
    store.save({{"a", "b"}, 1});
    store.saveIndex(1);
    EXPECT_EQ(counting->writes, 0);

    store.saveIndex(0);
    EXPECT_EQ(readFile(file()), "Orveltide queue 1\n0\na\nb\n");
    // With two ids the valid indexes are 0 and 1, so 2 and -1 are ignored. The count stays at the
    // one write that saveIndex(0) made.
    store.saveIndex(2);
    store.saveIndex(-1);
    EXPECT_EQ(counting->writes, 1);

    // An empty queue keeps the file and the answer.
    store.save({{}, 0});
    EXPECT_EQ(readFile(file()), "Orveltide queue 1\n0\na\nb\n");
    EXPECT_EQ(store.load(), (SavedQueue{{"a", "b"}, 0}));

    store.save({{"x", "y", "z"}, 2});
    EXPECT_EQ(readFile(file()), "Orveltide queue 1\n2\nx\ny\nz\n");
    EXPECT_EQ(testfiles::namesIn(dir.path()), (std::vector<std::string>{"playback-queue.txt"}));
    // A new store has nothing in memory, so this answer comes from the file.
    EXPECT_EQ(LinuxQueueStore(file(), counting).load(), (SavedQueue{{"x", "y", "z"}, 2}));
}

// An index means nothing without a queue, so the store neither writes nor creates the file.
TEST_F(LinuxQueueStoreTest, withoutAQueueSaveIndexDoesNothing) {
    LinuxQueueStore store(file(), counting);
    store.saveIndex(0);
    EXPECT_EQ(counting->writes, 0);
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(store.load(), std::nullopt);
}

TEST_F(LinuxQueueStoreTest, anIdWithALineBreakIsKeptButNotWritten) {
    writeFile(file(), "Orveltide queue 1\n0\na\n");
    LinuxQueueStore store(file(), counting);
    // Ids are separated by line breaks, so "b\nc" would come back as two ids. The store therefore
    // keeps this queue in memory and leaves the file with the last one it could write.
    store.save({{"a", "b\nc"}, 1});
    EXPECT_EQ(readFile(file()), "Orveltide queue 1\n0\na\n");
    EXPECT_EQ(store.load(), (SavedQueue{{"a", "b\nc"}, 1}));
    EXPECT_EQ(counting->writes, 0);
}

TEST_F(LinuxQueueStoreTest, aFailedWriteLeavesTheOldFileAndIsSwallowed) {
    writeFile(file(), "Orveltide queue 1\n0\na\n");
    auto faulty =
        std::make_shared<platform::files::FaultyFileSystem>(std::make_shared<platform::files::PosixFileSystem>());
    LinuxQueueStore store(file(), faulty);
    // Fails the first save at its last step, after the new text has been written to a temporary.
    // The later WRITE failure hits the step before.
    faulty->failNth(platform::files::FileOperation::RENAME, 1);
    store.save({{"b"}, 0});
    EXPECT_EQ(readFile(file()), "Orveltide queue 1\n0\na\n");
    EXPECT_EQ(testfiles::namesIn(dir.path()), (std::vector<std::string>{"playback-queue.txt"}));
    faulty->failNth(platform::files::FileOperation::WRITE, 1);
    store.save({{"c"}, 0});
    EXPECT_EQ(readFile(file()), "Orveltide queue 1\n0\na\n");
    // The process goes on with the queue it was given.
    EXPECT_EQ(store.load(), (SavedQueue{{"c"}, 0}));
    // No failure is armed any more, so this save reaches the disk: earlier failures do not stop
    // the store from writing.
    store.save({{"d"}, 0});
    EXPECT_EQ(readFile(file()), "Orveltide queue 1\n0\nd\n");
}

}  // namespace
}  // namespace orv::linux
