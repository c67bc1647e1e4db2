/*
 * Checks a store of add-on packs on real temporary folders, going through its public calls and
 * then looking at the disk directly. A pack is a folder named by its id, and it counts as
 * installed once its addon.json marker is valid; a download grows in a separate folder as
 * "<id>.part". The fixture builds the storage over the system's file system, and tests that need a
 * failing or misreporting one build a second storage over the same folders. Tests often plant
 * files behind the storage's back, to reach states its own calls refuse to make.
 */
#include "linux/LinuxAddOnStorage.hpp"

#include "linux/tests/TestFiles.hpp"
#include "platform/files/FaultyFileSystem.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/files/tests/ForwardingFileSystem.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orv::linux {
namespace {

namespace files = platform::files;
namespace fs = std::filesystem;
using services::library::InstalledAddOn;
using testfiles::bytesOf;
using testfiles::namesIn;
using testfiles::readFile;
using testfiles::writeFile;

// The system's file system, except that every file reports `extra` more bytes than it holds, as a download
// that shrank after its size was taken would.
class OverstatingFileSystem final : public files::testing::ForwardingFileSystem {
  public:
    // A missing file or an unknown size is passed on unchanged, so only sizes that are really
    // known get overstated.
    std::optional<files::FileMetadata> metadata(const fs::path& path) override {
        auto metadata = inner().metadata(path);
        if (metadata && metadata->size)
            *metadata->size += extra;
        return metadata;
    }

    std::uint64_t extra = 5;
};

class LinuxAddOnStorageTest : public ::testing::Test {
  protected:
    fs::path packs() const { return temp / "add-ons"; }
    fs::path downloads() const { return temp / "add-on-downloads"; }
    // The free-space query reads the member at the time of the call, so a test can change it after
    // the storage is built. It captures the fixture, which must outlive the storage.
    LinuxAddOnStorage make(std::shared_ptr<files::FileSystem> fileSystem) {
        return LinuxAddOnStorage(
            packs(), downloads(), [this] { return freeSpace; }, std::move(fileSystem));
    }
    // Writes straight to disk, so broken JSON and folder names that are no valid id can be planted
    // too.
    void marker(const std::string& folder, const std::string& json) {
        writeFile(packs() / folder / "addon.json", json);
    }

    testing::TempDir temp;
    std::optional<std::int64_t> freeSpace;
    std::shared_ptr<files::PosixFileSystem> posix = std::make_shared<files::PosixFileSystem>();
    // Declared last because its initializer uses the temporary folder and the file system above;
    // members are initialized in declaration order.
    LinuxAddOnStorage storage = make(posix);
};

// Nothing is escaped, so the id and version must hold no quotes or backslashes if the result is to
// stay valid JSON.
std::string descriptor(const std::string& id, const std::string& version) {
    return R"({"id":")" + id + R"(","format":4,"version":")" + version + R"("})";
}

// Neither a missing nor an empty packs folder is an error: the lists come back empty, the version
// is an empty string and the cleanup does nothing.
TEST_F(LinuxAddOnStorageTest, EmptyOrMissingFolder) {
    EXPECT_TRUE(storage.installed().empty());
    EXPECT_EQ(storage.version(), "");
    storage.deleteUnfinished();
    fs::create_directories(packs());
    EXPECT_TRUE(storage.installed().empty());
    EXPECT_EQ(storage.list("nes", "nsf"), std::vector<std::string>{});
}

TEST_F(LinuxAddOnStorageTest, MarkerRules) {
    struct Case {
        std::string folder;
        std::optional<std::string> marker;  // none: no marker; "<dir>": a folder in its place
        bool listed;
        bool survivesCleanup;
    };
    // Being listed takes a folder name equal to the marker's id, a numeric format and a version
    // that is not blank. Surviving the cleanup takes much less: a marker file of whatever content.
    // So "pce" with its broken JSON is kept though not listed, while "msx", with a folder where
    // the marker belongs, is deleted like a pack without one. The marker of "md" is well-formed
    // JSON but over 70000 bytes long, and is not listed.
    const std::vector<Case> cases = {
        {"nes", descriptor("nes", "3"), true, true},
        {"nes-old", descriptor("nes", "3"), false, true},
        {"Nes", descriptor("nes", "3"), false, true},
        {"snes", std::nullopt, false, false},
        {"Gb", std::nullopt, false, false},
        {"msx", "<dir>", false, false},
        {"pce", "{not json", false, true},
        {"sms", descriptor("sms", " "), false, true},
        {"gg", R"({"id":"gg","format":"4","version":"1"})", false, true},
        {"md", R"({"id":"md","format":4,"version":")" + std::string(70000, '1') + "\"}", false, true},
    };
    for (const auto& c : cases) {
        fs::create_directories(packs() / c.folder / "nsf");
        // An absent marker compares unequal to "<dir>" and then fails the next test too, so such a
        // folder gets only its nsf subfolder.
        if (c.marker == "<dir>")
            fs::create_directories(packs() / c.folder / "addon.json");
        else if (c.marker)
            marker(c.folder, *c.marker);
    }
    writeFile(packs() / "stray-file", "x");

    EXPECT_EQ(storage.installed(), (std::vector<InstalledAddOn>{{"nes", "3"}}));
    storage.deleteUnfinished();
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(packs() / c.folder), c.survivesCleanup) << c.folder;
    // The cleanup removes folders only; a plain file beside the packs stays.
    EXPECT_TRUE(fs::exists(packs() / "stray-file"));
    EXPECT_EQ(storage.installed(), (std::vector<InstalledAddOn>{{"nes", "3"}}));
}

TEST_F(LinuxAddOnStorageTest, InstalledInIdOrderAndVersion) {
    // Planted out of order, so that the sorted result cannot come from the order of creation.
    marker("snes", descriptor("snes", "1"));
    marker("gb", descriptor("gb", "2"));
    marker("nes", descriptor("nes", "3"));
    EXPECT_EQ(storage.installed(), (std::vector<InstalledAddOn>{{"gb", "2"}, {"nes", "3"}, {"snes", "1"}}));
    EXPECT_EQ(storage.version(), "gb:2;nes:3;snes:1");
}

TEST_F(LinuxAddOnStorageTest, CleanupDoesNotFollowSymlinks) {
    writeFile(temp / "outside/keep.txt", "keep");
    fs::create_directories(packs() / "broken");
    fs::create_directory_symlink(temp / "outside", packs() / "broken/link");
    // A link standing where a pack would is left in place although its target has no marker,
    // whereas a link inside an unfinished pack goes with that pack and its target keeps its files.
    fs::create_directory_symlink(temp / "outside", packs() / "linked");
    storage.deleteUnfinished();
    EXPECT_FALSE(fs::exists(packs() / "broken"));
    EXPECT_EQ(readFile(temp / "outside/keep.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(packs() / "linked"));
}

TEST_F(LinuxAddOnStorageTest, ListAndReadPackFiles) {
    storage.write("nes", "nsf/b.nsf", bytesOf("B"));
    storage.write("nes", "nsf/a.nsf", bytesOf("A"));
    writeFile(packs() / "nes/nsf/.hidden", "x");
    fs::create_directories(packs() / "nes/nsf/sub");
    // Names come back sorted, without hidden files or subfolders. A folder that does not exist
    // lists as empty, but reading a missing file throws.
    EXPECT_EQ(storage.list("nes", "nsf"), (std::vector<std::string>{"a.nsf", "b.nsf"}));
    EXPECT_EQ(storage.list("nes", "artwork"), std::vector<std::string>{});
    EXPECT_EQ(storage.read("nes", "nsf/a.nsf"), bytesOf("A"));
    try {
        storage.read("nes", "nsf/missing.nsf");
        FAIL();
    } catch (const files::IoError& e) {
        EXPECT_TRUE(e.isNotFound());
    }
}

TEST_F(LinuxAddOnStorageTest, WriteMakesFoldersAndReplacesWhole) {
    storage.write("nes", "nsf/a.nsf", bytesOf("longer bytes"));
    EXPECT_EQ(readFile(packs() / "nes/nsf/a.nsf"), "longer bytes");
    // The second content is shorter on purpose: overwriting in place without truncating would
    // leave the tail of the first.
    storage.write("nes", "nsf/a.nsf", bytesOf("short"));
    EXPECT_EQ(readFile(packs() / "nes/nsf/a.nsf"), "short");

    auto faulty = std::make_shared<files::FaultyFileSystem>(posix);
    LinuxAddOnStorage failing = make(faulty);
    // The first write through this storage fails. The old content must still be there, and no
    // half-written file may remain beside it.
    faulty->failNth(files::FileOperation::WRITE, 1);
    EXPECT_THROW(failing.write("nes", "nsf/a.nsf", bytesOf("never seen")), files::IoError);
    EXPECT_EQ(readFile(packs() / "nes/nsf/a.nsf"), "short");
    EXPECT_EQ(namesIn(packs() / "nes/nsf"), std::vector<std::string>{"a.nsf"});
}

TEST_F(LinuxAddOnStorageTest, UnsafePathsAndIdsTouchNothing) {
    writeFile(temp / "secret", "secret");
    // The string with a NUL is given its length of 10, since a plain literal would end at the NUL
    // and become the valid path "nsf/a".
    const std::vector<std::string> unsafe = {
        "",
        "/etc/passwd",
        "../secret",
        "nsf/../../secret",
        "./a",
        "a//b",
        "a/",
        ".hidden",
        "c:x",
        "a\\b",
        std::string("nsf/a\0.nsf", 10),
        "nsf/a\n.nsf",
    };
    for (const auto& path : unsafe) {
        const std::string expected = "Not a path inside an add-on: " + path;
        // The last call has a bad id as well and still expects the path's error, so the path must
        // be checked before the id.
        const std::vector<std::function<void()>> calls = {
            [&] { storage.read("nes", path); },    [&] { storage.write("nes", path, bytesOf("x")); },
            [&] { storage.list("nes", path); },    [&] { storage.deleteFile("nes", path); },
            [&] { storage.read("Bad Id", path); },
        };
        for (const auto& call : calls) {
            try {
                call();
                FAIL() << path;
            } catch (const files::IoError& e) {
                EXPECT_TRUE(e.isNotFound());
                // what() is a C string that ends at the first NUL, so the expected text is cut the
                // same way through c_str().
                EXPECT_EQ(std::string(e.what()), expected.c_str());
            }
        }
    }
    // A bad id is reported as a caller's mistake, by another exception type than a bad path. The
    // paths used here are valid, so the id alone causes the refusal.
    for (const std::string id : {"Nes", "n es", "../x", "", "nes/.."}) {
        const std::vector<std::function<void()>> calls = {
            [&] { storage.read(id, "addon.json"); },
            [&] { storage.write(id, "a", bytesOf("x")); },
            [&] { storage.deletePack(id); },
            [&] { storage.deleteFile(id, "addon.json"); },
            [&] { storage.appendDownload(id, bytesOf("x")); },
            [&] { storage.downloadedBytes(id); },
            [&] { storage.readDownload(id, 0, 1); },
            [&] { storage.deleteDownload(id); },
        };
        for (const auto& call : calls) {
            try {
                call();
                FAIL() << id;
            } catch (const std::invalid_argument& e) {
                EXPECT_EQ(std::string(e.what()), "Not an add-on id: " + id);
            }
        }
    }
    // Not even the packs or downloads folder was created, so the refusal comes before any folder
    // is made.
    EXPECT_EQ(namesIn(temp.path()), std::vector<std::string>{"secret"});
}

TEST_F(LinuxAddOnStorageTest, DownloadGrowsAndReadsBackInParts) {
    EXPECT_EQ(storage.downloadedBytes("nes"), 0);
    storage.appendDownload("nes", bytesOf("0123456789"));
    storage.appendDownload("nes", bytesOf("abcde"));
    EXPECT_EQ(storage.downloadedBytes("nes"), 15);
    EXPECT_EQ(readFile(downloads() / "nes.part"), "0123456789abcde");

    struct Case {
        std::int64_t offset;
        std::int32_t count;
        std::string expected;
    };
    // The count is cut to what is left: of 15 bytes, offset 10 leaves 5, so asking for 8 gives
    // "abcde". An offset at or past the end, or a count of zero or less, gives nothing; a negative
    // offset throws.
    const std::vector<Case> cases = {
        {10, 8, "abcde"},           {15, 8, ""},  {20, 8, ""}, {0, 0, ""}, {0, 15, "0123456789abcde"},
        {5, 1048576, "56789abcde"}, {3, 2, "34"}, {0, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(storage.readDownload("nes", c.offset, c.count), bytesOf(c.expected)) << c.offset << "+" << c.count;
    EXPECT_THROW(storage.readDownload("nes", -1, 4), std::invalid_argument);

    // The download and the pack folder live apart.
    marker("nes", descriptor("nes", "1"));
    storage.deletePack("nes");
    storage.deleteUnfinished();
    EXPECT_EQ(storage.downloadedBytes("nes"), 15);
    storage.deleteDownload("nes");
    EXPECT_EQ(storage.downloadedBytes("nes"), 0);
}

TEST_F(LinuxAddOnStorageTest, ShrunkDownloadEndsEarly) {
    storage.appendDownload("nes", bytesOf("0123456789"));
    LinuxAddOnStorage overstated = make(std::make_shared<OverstatingFileSystem>());
    try {
        // The file holds 10 bytes but reports 15, so 7 seem to be left at offset 8 and only 2 can
        // be read. That must be an error, not a short result.
        overstated.readDownload("nes", 8, 8);
        FAIL();
    } catch (const files::IoError& e) {
        EXPECT_STREQ(e.what(), "The download of nes ends early");
    }
    try {
        // Reading a download that was never started throws, although its size is reported as 0.
        storage.readDownload("snes", 0, 8);
        FAIL();
    } catch (const files::IoError& e) {
        EXPECT_TRUE(e.isNotFound());
    }
}

TEST_F(LinuxAddOnStorageTest, DeletingWhatIsNotThere) {
    storage.deleteDownload("nes");
    storage.deletePack("nes");
    storage.deleteFile("nes", "addon.json");
    storage.write("nes", "nsf/a.nsf", bytesOf("A"));
    marker("nes", descriptor("nes", "1"));
    // Without its marker the pack is no longer installed, even though its music file is still
    // there.
    storage.deleteFile("nes", "addon.json");
    EXPECT_TRUE(storage.installed().empty());
    // Deleting a single file refuses a folder; the whole pack goes through deletePack.
    EXPECT_THROW(storage.deleteFile("nes", "nsf"), files::IoError);
    storage.deletePack("nes");
    EXPECT_FALSE(fs::exists(packs() / "nes"));
}

TEST_F(LinuxAddOnStorageTest, FreeBytesComesFromTheGivenQuery) {
    // An unknown amount of free space is handed on as no value, not as zero.
    EXPECT_EQ(storage.freeBytes(), std::nullopt);
    freeSpace = 1234;
    EXPECT_EQ(storage.freeBytes(), 1234);
}

}  // namespace
}  // namespace orv::linux
