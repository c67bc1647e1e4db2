/*
 * Runs PosixFileSystem against real files in a temporary folder that the fixture supplies. The
 * tests build their files mostly through the file system under test, and call the system directly
 * for what it needs help with: links, fifos, file times and modes. They then look at the outcome
 * through metadata(), list() and reads, so a fault in those can show up in tests of other
 * operations. A recurring rule is that list() and metadata() answer a missing path with nullopt,
 * while reads throw an IoError.
 */
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"

#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orv::platform::files {
namespace {

namespace fs = std::filesystem;

// GoogleTest makes a new fixture object for each test, so tests share no folder and may reuse
// names such as "file" and "link".
class PosixFileSystemTest : public ::testing::Test {
  protected:
    // The cap is 1 << 20, that is 1,048,576 bytes; a test file larger than that would make read()
    // throw instead of giving its text.
    std::string readText(const fs::path& file) {
        const std::vector<std::uint8_t> bytes = fileSystem_.read(file, 1 << 20);
        return std::string(bytes.begin(), bytes.end());
    }

    // Creates the file or replaces its content. The parent folder must exist already, as write()
    // throws an IoError without it.
    void put(const fs::path& file, std::string_view text) { fileSystem_.write(file, asBytes(text)); }

    orv::testing::TempDir dir_;
    PosixFileSystem fileSystem_;
};

// Copies the text into a vector so that it compares directly with what the reads return, NUL bytes
// included.
std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST_F(PosixFileSystemTest, ListsEntriesSortedAndGivesNoneForWhatCannotBeListed) {
    // The entries are made out of order, so the sorted result below cannot come from the order of
    // creation.
    put(dir_ / "b.nsf", "");
    put(dir_ / ".hidden", "");
    put(dir_ / "A.spc", "");
    fileSystem_.createDirectories(dir_ / "folder");
    ASSERT_EQ(::symlink("/nowhere", (dir_ / "link").c_str()), 0);
    // The order is by byte value: '.' (0x2E), then 'A' (0x41), then the lower-case letters. A
    // comparison that ignores case would give the same here, but the hidden file and the link must
    // not be dropped.
    const std::vector<fs::path> expected = {dir_ / ".hidden", dir_ / "A.spc", dir_ / "b.nsf", dir_ / "folder",
                                            dir_ / "link"};
    EXPECT_EQ(fileSystem_.list(dir_.path()), expected);
    // An empty folder gives an empty list, whereas a missing path or a plain file gives none, so a
    // caller can tell the two apart.
    EXPECT_EQ(fileSystem_.list(dir_ / "folder"), std::vector<fs::path>{});
    EXPECT_EQ(fileSystem_.list(dir_ / "missing"), std::nullopt);
    EXPECT_EQ(fileSystem_.list(dir_ / "b.nsf"), std::nullopt);
}

TEST_F(PosixFileSystemTest, MetadataTellsKindsSizesAndTimesWithoutFollowingLinks) {
    put(dir_ / "file", "12345");
    fileSystem_.createDirectories(dir_ / "folder");
    ASSERT_EQ(::symlink((dir_ / "file").c_str(), (dir_ / "link").c_str()), 0);
    // utimensat takes the access time first and the modification time second. Their fractions
    // differ (123 and 987 ms), so reading the wrong one would show.
    const timespec times[2] = {{1'700'000'000, 123'456'789}, {1'700'000'000, 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / "file").c_str(), times, 0), 0);

    // The time is in whole milliseconds, cut and not rounded: 1,700,000,000 s and 987,654,321 ns
    // give 1,700,000,000,987, where rounding would end in 988.
    EXPECT_EQ(fileSystem_.metadata(dir_ / "file"), (FileMetadata{true, false, false, 5u, 1'700'000'000'987LL}));
    const auto folder = fileSystem_.metadata(dir_ / "folder");
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->isDirectory);
    EXPECT_FALSE(folder->isRegularFile);
    // A folder has no size rather than 0, so code that adds up sizes must handle the empty
    // optional.
    EXPECT_EQ(folder->size, std::nullopt);
    const auto link = fileSystem_.metadata(dir_ / "link");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->isSymlink);
    EXPECT_FALSE(link->isRegularFile);
    EXPECT_EQ(fileSystem_.metadata(dir_ / "missing"), std::nullopt);
    // Here the system reports that a path component is not a folder, a different error from a
    // missing entry, yet the answer is the same nullopt.
    EXPECT_EQ(fileSystem_.metadata(dir_ / "file" / "below-a-file"), std::nullopt);
}

TEST_F(PosixFileSystemTest, ListsEntriesWithTheirMetadataAsListAndMetadataGiveThem) {
    put(dir_ / "b.nsf", "12345");
    put(dir_ / ".hidden", "");
    fileSystem_.createDirectories(dir_ / "folder");
    ASSERT_EQ(::symlink((dir_ / "b.nsf").c_str(), (dir_ / "link").c_str()), 0);
    const timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 987'654'321}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / "b.nsf").c_str(), times, 0), 0);

    // The indexes used below follow the sorted names: 1 is "b.nsf", 2 is "folder" and 3 is "link".
    const auto listed = fileSystem_.listWithMetadata(dir_.path());
    ASSERT_TRUE(listed);
    std::vector<std::string> names;
    for (const ListedEntry& entry : *listed)
        names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "b.nsf", "folder", "link"}));
    EXPECT_EQ((*listed)[1].metadata, (FileMetadata{true, false, false, 5u, 1'700'000'000'987LL}));
    EXPECT_TRUE((*listed)[2].metadata.isDirectory);
    EXPECT_TRUE((*listed)[3].metadata.isSymlink);  // not followed
    // The same as the seam's own way through list() and metadata().
    EXPECT_EQ(listed, fileSystem_.FileSystem::listWithMetadata(dir_.path()));
    EXPECT_EQ(fileSystem_.listWithMetadata(dir_ / "folder"), std::vector<ListedEntry>{});
    // Both the override and the base class's version must give nullopt, not an empty list, for a
    // missing path and for a plain file.
    for (const fs::path& unlistable : {dir_ / "missing", dir_ / "b.nsf"}) {
        EXPECT_EQ(fileSystem_.listWithMetadata(unlistable), std::nullopt);
        EXPECT_EQ(fileSystem_.FileSystem::listWithMetadata(unlistable), std::nullopt);
    }
}

// read() and mapped() give a whole file alike.
using WholeRead = std::function<std::vector<std::uint8_t>(PosixFileSystem&, const fs::path&, std::uint64_t)>;

// Each row pairs a name for the failure trace with a lambda that brings one way of reading to the
// common signature, so one test body checks both.
std::vector<std::pair<std::string, WholeRead>> wholeReads() {
    return {
        {"read", [](PosixFileSystem& files, const fs::path& file, std::uint64_t cap) { return files.read(file, cap); }},
        {"mapped",
         [](PosixFileSystem& files, const fs::path& file, std::uint64_t cap) {
             // The bytes are copied out while `bytes` is still alive, because it owns the memory
             // that data() points into.
             const FileBytes bytes = files.mapped(file, cap);
             return std::vector<std::uint8_t>(bytes.data(), bytes.data() + bytes.size());
         }},
    };
}

TEST_F(PosixFileSystemTest, ReadsWholeFilesUpToTheCap) {
    put(dir_ / "ten", "0123456789");
    put(dir_ / "empty", "");
    // A file bigger than one read chunk, and one whose size the system does not tell (st_size 0).
    const std::string big(200'000, 'b');
    put(dir_ / "big", big);
    for (const auto& [name, whole] : wholeReads()) {
        SCOPED_TRACE(name);
        // The cap is inclusive: ten bytes pass with a cap of 10 and fail below with a cap of 9.
        // UINT64_MAX serves as no limit at all.
        EXPECT_EQ(whole(fileSystem_, dir_ / "ten", 10), bytesOf("0123456789"));
        EXPECT_EQ(whole(fileSystem_, dir_ / "ten", UINT64_MAX), bytesOf("0123456789"));
        // A try block instead of EXPECT_THROW, as the error itself is examined: exceeding the cap
        // must not look like a missing file, and the message must name the cap.
        try {
            whole(fileSystem_, dir_ / "ten", 9);
            ADD_FAILURE() << "expected an IoError";
        } catch (const IoError& error) {
            EXPECT_FALSE(error.isNotFound());
            EXPECT_NE(std::string(error.what()).find("larger than 9 bytes"), std::string::npos) << error.what();
        }
        EXPECT_EQ(whole(fileSystem_, dir_ / "empty", 0), std::vector<std::uint8_t>{});
        EXPECT_EQ(whole(fileSystem_, dir_ / "big", UINT64_MAX), bytesOf(big));
        // The content of this file varies from one read to the next, so only its being non-empty
        // and its final newline are checked. The ASSERT keeps back() from running on an empty
        // vector.
        const auto status = whole(fileSystem_, "/proc/self/status", UINT64_MAX);
        ASSERT_FALSE(status.empty());
        EXPECT_EQ(status.back(), '\n');
    }
}

TEST_F(PosixFileSystemTest, AMappedFileKeepsItsBytesWhenTheFileGoesAndWhenItMoves) {
    const std::string first(10'000, 'f');
    const std::string second = "second";
    put(dir_ / "first", first);
    put(dir_ / "second", second);
    // Removing a file takes away only its name; the system keeps the data until the last mapping
    // of it is gone, so `kept` stays readable.
    FileBytes kept = fileSystem_.mapped(dir_ / "first", UINT64_MAX);
    EXPECT_TRUE(kept.isMapped());
    ASSERT_TRUE(fileSystem_.remove(dir_ / "first"));
    FileBytes moved(std::move(kept));
    // Moving hands the mapping over and leaves the source with size 0, so only one object holds
    // it.
    EXPECT_EQ(kept.size(), 0u);
    EXPECT_EQ(std::string(moved.data(), moved.data() + moved.size()), first);
    FileBytes other = fileSystem_.mapped(dir_ / "second", UINT64_MAX);
    other = std::move(moved);  // the second file's mapping goes, the first's is taken over
    EXPECT_EQ(std::string(other.data(), other.data() + other.size()), first);
    // Bytes held in memory and a file the system tells no size of are no mapping.
    EXPECT_FALSE(FileBytes(bytesOf("held")).isMapped());
    EXPECT_EQ(FileBytes(bytesOf("held")).bytes().size(), 4u);
    EXPECT_FALSE(fileSystem_.mapped("/proc/self/status", UINT64_MAX).isMapped());
}

TEST_F(PosixFileSystemTest, ReadFailuresSayWhatWentWrong) {
    fileSystem_.createDirectories(dir_ / "folder");
    // Opening a fifo for reading normally blocks until a writer comes, and none ever does here. A
    // read that waited would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string name;
        fs::path path;
        bool notFound;
    };
    const std::vector<Case> cases = {
        {"missing", dir_ / "missing", true},
        {"missing folder", dir_ / "none" / "file", true},
        {"folder", dir_ / "folder", false},
        {"fifo does not hang", dir_ / "fifo", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ways 0, 1 and 2 are read(), readAt() and mapped(). With four cases that makes twelve
        // checks, and each must throw with the path in its message.
        for (const int way : {0, 1, 2}) {
            SCOPED_TRACE(way);
            try {
                if (way == 0) {
                    fileSystem_.read(c.path, 100);
                } else if (way == 1) {
                    fileSystem_.readAt(c.path, 0, 4);
                } else {
                    fileSystem_.mapped(c.path, 100);
                }
                ADD_FAILURE() << "expected an IoError";
            } catch (const IoError& error) {
                EXPECT_EQ(error.isNotFound(), c.notFound) << error.what();
                EXPECT_NE(std::string(error.what()).find(c.path.string()), std::string::npos) << error.what();
            }
        }
    }
}

TEST_F(PosixFileSystemTest, ReadsAtAnOffset) {
    put(dir_ / "f", "0123456789");
    struct Case {
        std::uint64_t offset;
        std::size_t count;
        std::string bytes;
    };
    // A range that runs past the end is cut: offset 8 and count 4 give "89". At or past the end
    // the result is empty, not an error. With SIZE_MAX the count cannot be used as a buffer size,
    // and with UINT64_MAX the sum of offset and count would wrap.
    const std::vector<Case> cases = {
        {0, 4, "0123"},
        {6, 4, "6789"},
        {8, 4, "89"},
        {10, 4, ""},
        {11, 4, ""},
        {0, 0, ""},
        {3, 1, "3"},
        {0, SIZE_MAX, "0123456789"},
        {UINT64_MAX, SIZE_MAX, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.count));
        EXPECT_EQ(fileSystem_.readAt(dir_ / "f", c.offset, c.count), bytesOf(c.bytes));
    }
}

TEST_F(PosixFileSystemTest, WritesInPlaceAndAppends) {
    const fs::path file = dir_ / "download";
    // The first append creates the file, the second adds to its end.
    fileSystem_.append(file, asBytes("ab"));
    fileSystem_.append(file, asBytes("cd"));
    EXPECT_EQ(readText(file), "abcd");
    // The shorter text must replace all four bytes; without truncation the file would read "xbcd".
    fileSystem_.write(file, asBytes("x"), WriteSync::FSYNC);
    EXPECT_EQ(readText(file), "x");
    fileSystem_.write(file, {});
    EXPECT_EQ(readText(file), "");
    // Neither call makes missing parent folders.
    EXPECT_THROW(fileSystem_.write(dir_ / "none" / "f", asBytes("x")), IoError);
    EXPECT_THROW(fileSystem_.append(dir_ / "none" / "f", asBytes("x")), IoError);
}

// A download resumes by appending to a name known ahead: what someone left there fails the append, untouched.
TEST_F(PosixFileSystemTest, AppendNeitherFollowsALinkNorWaitsOnAFifo) {
    put(dir_ / "victim", "precious");
    fs::create_symlink(dir_ / "victim", dir_ / "link.part");
    // Opening a fifo for writing normally waits for a reader, so an append that did not guard
    // against this would hang here.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.part").c_str(), 0600), 0);
    for (const char* name : {"link.part", "fifo.part"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(fileSystem_.append(dir_ / name, asBytes("pack bytes")), IoError);
    }
    EXPECT_EQ(readText(dir_ / "victim"), "precious");
}

TEST_F(PosixFileSystemTest, MovesAtomicallyOverAnExistingFile) {
    put(dir_ / "new", "new");
    put(dir_ / "target", "old");
    fileSystem_.atomicMove(dir_ / "new", dir_ / "target");
    EXPECT_EQ(readText(dir_ / "target"), "new");
    EXPECT_FALSE(fileSystem_.metadata(dir_ / "new"));
    try {
        // The source went with the first move, so this one must fail as not found and leave the
        // target as it is.
        fileSystem_.atomicMove(dir_ / "new", dir_ / "target");
        FAIL() << "expected an IoError";
    } catch (const IoError& error) {
        EXPECT_TRUE(error.isNotFound());
    }
    EXPECT_EQ(readText(dir_ / "target"), "new");
}

TEST_F(PosixFileSystemTest, RemovesFilesLinksAndEmptyFoldersOnly) {
    put(dir_ / "file", "x");
    fileSystem_.createDirectories(dir_ / "empty");
    fileSystem_.createDirectories(dir_ / "full" / "sub");
    ASSERT_EQ(::symlink((dir_ / "full").c_str(), (dir_ / "link").c_str()), 0);

    // The result tells whether something was removed: true the first time, false once the file is
    // gone.
    EXPECT_TRUE(fileSystem_.remove(dir_ / "file"));
    EXPECT_FALSE(fileSystem_.remove(dir_ / "file"));
    EXPECT_TRUE(fileSystem_.remove(dir_ / "empty"));
    // The link points to "full", which holds "sub"; only the link may go, so "sub" must still be
    // there afterwards.
    EXPECT_TRUE(fileSystem_.remove(dir_ / "link"));
    EXPECT_TRUE(fileSystem_.metadata(dir_ / "full" / "sub"));
    // A folder with content is refused, and the check after it shows that nothing inside was
    // deleted first.
    EXPECT_THROW(fileSystem_.remove(dir_ / "full"), IoError);
    EXPECT_TRUE(fileSystem_.metadata(dir_ / "full" / "sub"));
}

TEST_F(PosixFileSystemTest, RemovesTreesWithoutFollowingLinksOutOfThem) {
    // Outside the tree: a folder with a file, and a file; links to both sit inside the tree.
    const fs::path outside = dir_ / "outside";
    fileSystem_.createDirectories(outside / "keep");
    put(outside / "keep" / "precious", "p");
    put(outside / "lone", "l");
    const fs::path tree = dir_ / "tree";
    fileSystem_.createDirectories(tree / "a" / "b" / "c");
    put(tree / "a" / "b" / "c" / "deep", "d");
    put(tree / "a" / "file", "f");
    fileSystem_.createDirectories(tree / "empty");
    // Four kinds of link follow: absolute to a folder, absolute to a file, relative and dangling.
    // The relative one is resolved from tree/a, so its two steps up reach the temporary folder and
    // then outside/keep.
    ASSERT_EQ(::symlink(outside.c_str(), (tree / "a" / "to-outside").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "lone").c_str(), (tree / "a" / "b" / "to-file").c_str()), 0);
    ASSERT_EQ(::symlink("../../outside/keep", (tree / "a" / "relative").c_str()), 0);
    ASSERT_EQ(::symlink("/dangling", (tree / "dangling").c_str()), 0);
    // Deleting a file needs write permission on its folder, not on the file, so mode 0 must not
    // stop the removal.
    ASSERT_EQ(::chmod((tree / "a" / "file").c_str(), 0), 0);

    fileSystem_.removeRecursively(tree);

    EXPECT_FALSE(fileSystem_.metadata(tree));
    EXPECT_EQ(readText(outside / "keep" / "precious"), "p");
    EXPECT_EQ(readText(outside / "lone"), "l");
}

TEST_F(PosixFileSystemTest, RemovesALinkGivenAsTheTreeButNotItsTarget) {
    const fs::path outside = dir_ / "outside";
    fileSystem_.createDirectories(outside);
    put(outside / "precious", "p");
    ASSERT_EQ(::symlink(outside.c_str(), (dir_ / "link").c_str()), 0);
    // Removal must delete the link and not enter the folder it points to, even when the link is
    // the very path given.
    fileSystem_.removeRecursively(dir_ / "link");
    EXPECT_FALSE(fileSystem_.metadata(dir_ / "link"));
    EXPECT_EQ(readText(outside / "precious"), "p");

    put(dir_ / "single", "s");
    fileSystem_.removeRecursively(dir_ / "single");
    EXPECT_FALSE(fileSystem_.metadata(dir_ / "single"));
    // Nothing to remove counts as done, unlike a read of a missing path, which throws.
    EXPECT_NO_THROW(fileSystem_.removeRecursively(dir_ / "missing"));
}

TEST_F(PosixFileSystemTest, RefusesToDescendPastItsDepthLimit) {
    fs::path deep = dir_ / "deep";
    // With a limit of 3, this makes deep/d/d/d/d, five folders in a row, which is refused.
    for (int level = 0; level < PosixFileSystem::MAX_REMOVE_DEPTH + 1; ++level) {
        deep /= "d";
    }
    fileSystem_.createDirectories(deep);
    EXPECT_THROW(fileSystem_.removeRecursively(dir_ / "deep"), IoError);

    fs::path allowed = dir_ / "allowed";
    // Starting at 1 counts the top folder too: with a limit of 3 this makes allowed/d/d, exactly
    // three folders, which must still be removed.
    for (int level = 1; level < PosixFileSystem::MAX_REMOVE_DEPTH; ++level) {
        allowed /= "d";
    }
    fileSystem_.createDirectories(allowed);
    fileSystem_.removeRecursively(dir_ / "allowed");
    EXPECT_FALSE(fileSystem_.metadata(dir_ / "allowed"));
}

TEST_F(PosixFileSystemTest, CreatesFoldersWithTheirParents) {
    fileSystem_.createDirectories(dir_ / "a" / "b" / "c");
    EXPECT_TRUE(fileSystem_.metadata(dir_ / "a" / "b" / "c")->isDirectory);
    // Folders that exist already are accepted, so the call can be repeated; a plain file at the
    // path or among its parents is an IoError.
    EXPECT_NO_THROW(fileSystem_.createDirectories(dir_ / "a" / "b"));
    put(dir_ / "file", "x");
    EXPECT_THROW(fileSystem_.createDirectories(dir_ / "file"), IoError);
    EXPECT_THROW(fileSystem_.createDirectories(dir_ / "file" / "below"), IoError);
}

TEST_F(PosixFileSystemTest, TellsFreeBytes) {
    const auto free = fileSystem_.freeBytes(dir_.path());
    ASSERT_TRUE(free);
    // The amount depends on the machine, so the test only asks for more than zero and needs a disk
    // that is not full.
    EXPECT_GT(*free, 0u);
    EXPECT_EQ(fileSystem_.freeBytes(dir_ / "missing"), std::nullopt);
}

TEST_F(PosixFileSystemTest, RefusesPathsHoldingNulBeforeTouchingAnything) {
    put(dir_ / "a", "kept");
    // The length 3 keeps the NUL inside the name. Passed on as a C string the path would end at
    // "a", which is why a real file of that name exists: an operation that skipped the check would
    // hit it.
    const fs::path nul = dir_ / std::string("a\0b", 3);
    // The lambdas only run in the loop below, so each operation gets its own trace and the state
    // is checked after each one.
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"list", [&] { fileSystem_.list(nul); }},
        {"metadata", [&] { fileSystem_.metadata(nul); }},
        {"listWithMetadata", [&] { fileSystem_.listWithMetadata(nul); }},
        {"read", [&] { fileSystem_.read(nul, 100); }},
        {"readAt", [&] { fileSystem_.readAt(nul, 0, 1); }},
        {"write", [&] { fileSystem_.write(nul, asBytes("x")); }},
        {"writeNew", [&] { fileSystem_.writeNew(nul, asBytes("x")); }},
        {"append", [&] { fileSystem_.append(nul, asBytes("x")); }},
        {"writeAtomically", [&] { fileSystem_.writeAtomically(nul, asBytes("x")); }},
        {"atomicMove from", [&] { fileSystem_.atomicMove(nul, dir_ / "b"); }},
        {"atomicMove to", [&] { fileSystem_.atomicMove(dir_ / "a", nul); }},
        {"remove", [&] { fileSystem_.remove(nul); }},
        {"removeRecursively", [&] { fileSystem_.removeRecursively(nul); }},
        {"createDirectories", [&] { fileSystem_.createDirectories(nul); }},
        {"freeBytes", [&] { fileSystem_.freeBytes(nul); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        EXPECT_THROW(operation(), IoError);
        EXPECT_EQ(readText(dir_ / "a"), "kept");
        // "a" must be the only entry, so a refused operation leaves no new or temporary file
        // behind.
        EXPECT_EQ(fileSystem_.list(dir_.path())->size(), 1u);
    }
}

}  // namespace
}  // namespace orv::platform::files
