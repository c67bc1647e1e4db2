// The walk over a picked folder and the reading of picked files, on real folders made by the tests.
#include "linux/MusicFolderWalk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "linux/PickedFile.hpp"
#include "linux/tests/TestFiles.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/files/tests/ForwardingFileSystem.hpp"
#include "testing/TempDir.hpp"

namespace orv::linux {
namespace {

namespace fs = std::filesystem;
using testfiles::writeFile;

// The system's file system, remembering which folders were listed.
class ListingFileSystem final : public platform::files::testing::ForwardingFileSystem {
  public:
    // Remembers the folder before passing the call on, so a listing that fails still counts as an
    // attempt to enter. The lock covers only the set and is released before the disk is read.
    std::optional<std::vector<fs::path>> list(const fs::path& folder) override {
        {
            const std::lock_guard lock(mutex_);
            listed_.insert(folder);
        }
        return inner().list(folder);
    }

    // Paths are compared as they are spelled, element by element, not by the folder they lead to.
    // A folder reached through a link therefore counts as a different one, which the link test
    // relies on.
    bool wasListed(const fs::path& folder) const {
        const std::lock_guard lock(mutex_);
        return listed_.count(folder) > 0;
    }

  private:
    mutable std::mutex mutex_;  // guards listed_
    std::set<fs::path> listed_;
};

using Found = std::vector<std::pair<std::string, std::string>>;

// Name and place of each file handed on, in order.
Found namesAndPlaces(const services::library::MusicImporter::PickedFiles& files) {
    Found found;
    for (const auto& file : files)
        found.emplace_back(file->name(), file->place());
    return found;
}

class MusicFolderWalkTest : public ::testing::Test {
  protected:
    orv::testing::TempDir dir;
    fs::path root = dir / "Music";
    std::shared_ptr<ListingFileSystem> files = std::make_shared<ListingFileSystem>();
};

// The extension decides, whatever its case, and names that begin with a dot are skipped, folders
// included. "songs.zip" is a folder with an accepted name, so it is both handed on as a file and
// entered.
TEST_F(MusicFolderWalkTest, theNameAloneDecidesAndPlacesAreBelowThePickedFolder) {
    writeFile(root / "a.NSF", "nsf");
    writeFile(root / "b.txt", "text");
    writeFile(root / ".hidden.nsf", "nsf");
    writeFile(root / "README", "read me");
    writeFile(root / "songs.m3u", "a.NSF\n");
    writeFile(root / ".Hidden" / "in-hidden.nsf", "nsf");
    writeFile(root / "NES" / "Zelda" / "z.nsfe", "nsfe");
    writeFile(root / "Sub" / "c.spc", "spc");
    writeFile(root / "Sub" / "Song.miniGSF", "gsf");
    fs::create_directories(root / "songs.zip" / "inner");
    writeFile(root / "songs.zip" / "inner" / "d.vgz", "vgz");

    // Capitals sort before small letters in byte order, so "NES" and "Sub" are walked before
    // "a.NSF" is reached. Places start with a slash, and a file directly in the picked folder has
    // an empty one.
    const auto picked = walkMusicFolder(files, root, {});
    // Each folder's entries in byte order, a folder's files right after it.
    EXPECT_EQ(namesAndPlaces(picked), (Found{{"z.nsfe", "/NES/Zelda"},
                                             {"Song.miniGSF", "/Sub"},
                                             {"c.spc", "/Sub"},
                                             {"a.NSF", ""},
                                             {"songs.m3u", ""},
                                             {"songs.zip", ""},
                                             {"d.vgz", "/songs.zip/inner"}}));
    EXPECT_FALSE(files->wasListed(root / ".Hidden"));
    // A folder handed on as a file reads as nothing; a real file reads whole.
    for (const auto& file : picked) {
        if (file->name() == "songs.zip")
            EXPECT_EQ(file->read(1000), std::nullopt);
        if (file->name() == "c.spc")
            EXPECT_EQ(file->read(1000), testfiles::bytesOf("spc"));
    }
}

TEST_F(MusicFolderWalkTest, levelsOneToEightAreTakenAndNothingDeeperIsEntered) {
    fs::path folder = root;
    // Nine nested folders, one more than the walk may take: L1 gets at2.nsf, L7 gets at8.nsf, and
    // L9 gets at10.nsf.
    for (int level = 1; level <= 9; ++level) {
        folder /= "L" + std::to_string(level);
        // A file in this folder lies at the next level.
        writeFile(folder / ("at" + std::to_string(level + 1) + ".nsf"), "nsf");
    }
    writeFile(root / "at1.nsf", "nsf");

    const auto picked = walkMusicFolder(files, root, {});
    std::vector<std::string> names;
    for (const auto& file : picked)
        names.push_back(file->name());
    // "L" sorts before "a", so at each level the subfolder is walked before the file beside it,
    // and the deepest file comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"at8.nsf", "at7.nsf", "at6.nsf", "at5.nsf", "at4.nsf", "at3.nsf",
                                               "at2.nsf", "at1.nsf"}));
    EXPECT_EQ(picked.front()->place(), "/L1/L2/L3/L4/L5/L6/L7");
    // Entries of L7 lie at level 8, the last one taken. L8 is such an entry itself, but it is not
    // entered.
    EXPECT_TRUE(files->wasListed(root / "L1/L2/L3/L4/L5/L6/L7"));
    // Its entries would lie at level 9.
    EXPECT_FALSE(files->wasListed(root / "L1/L2/L3/L4/L5/L6/L7/L8"));
    EXPECT_FALSE(files->wasListed(root / "L1/L2/L3/L4/L5/L6/L7/L8/L9"));
}

TEST_F(MusicFolderWalkTest, linksToFoldersAreNeverEnteredAndFifosReadAsNothing) {
    writeFile(root / "Sub" / "c.spc", "spc");
    // This link points back at the picked folder, so a walk that followed it would go round in
    // circles. "again.nsf" links to a folder under a music name, so it is handed on but not
    // entered.
    fs::create_directory_symlink(root, root / "Sub" / "loop");
    fs::create_directory_symlink(root / "Sub", root / "again.nsf");
    ASSERT_EQ(::mkfifo((root / "x.nsf").c_str(), 0600), 0);

    const auto picked = walkMusicFolder(files, root, {});
    EXPECT_EQ(namesAndPlaces(picked), (Found{{"c.spc", "/Sub"}, {"again.nsf", ""}, {"x.nsf", ""}}));
    EXPECT_FALSE(files->wasListed(root / "Sub" / "loop"));
    // No one writes to the FIFO, and a plain blocking open for reading would wait forever, so the
    // read has to give up without waiting.
    for (const auto& file : picked)
        if (file->name() != "c.spc")
            EXPECT_EQ(file->read(1000), std::nullopt) << file->name();
}

TEST_F(MusicFolderWalkTest, aFolderThatCannotBeListedGivesNothingAndAStopEndsTheWalk) {
    EXPECT_TRUE(walkMusicFolder(files, dir / "missing", {}).empty());
    writeFile(root / "a.nsf", "nsf");
    std::stop_source stop;
    // The stop is requested before the walk begins, and the walk has to throw. An empty result
    // would look the same as a folder that cannot be listed.
    stop.request_stop();
    EXPECT_THROW(walkMusicFolder(files, root, stop.get_token()), platform::concurrent::CancelledError);
}

TEST(PickedFileTest, readsUpToTheLimitAndEmptyFilesAsEmpty) {
    orv::testing::TempDir dir;
    auto files = std::make_shared<platform::files::PosixFileSystem>();
    writeFile(dir / "100.nsf", std::string(100, 'x'));
    writeFile(dir / "101.nsf", std::string(101, 'x'));
    writeFile(dir / "empty.nsf", "");
    // The limit is inclusive: 100 bytes pass whole, while 101 give nullopt instead of a shortened
    // file. An empty file gives an empty vector, which keeps it apart from a missing one.
    EXPECT_EQ(readUrl(*files, dir / "100.nsf", 100), std::vector<std::uint8_t>(100, 'x'));
    EXPECT_EQ(readUrl(*files, dir / "101.nsf", 100), std::nullopt);
    EXPECT_EQ(readUrl(*files, dir / "empty.nsf", 100), std::vector<std::uint8_t>{});
    EXPECT_EQ(readUrl(*files, dir / "missing.nsf", 100), std::nullopt);

    EXPECT_EQ(PickedFile(dir / "100.nsf", "", files).name(), "100.nsf");
    // The root path has no last component to take a name from, so the name falls back to "music".
    EXPECT_EQ(PickedFile("/", "", files).name(), "music");
    EXPECT_EQ(PickedFile(dir / "101.nsf", "/NES", files).place(), "/NES");
}

}  // namespace
}  // namespace orv::linux
