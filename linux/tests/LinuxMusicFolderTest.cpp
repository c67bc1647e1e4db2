/*
 * Drives a LinuxMusicFolder over a real temporary directory and compares its answers with what the
 * disk then holds. Tests store music files, playlists and whole batches through the folder object,
 * then check names and bytes with plain file helpers, so a wrong answer cannot confirm itself.
 * Failures come from a faulty file system wrapped around the POSIX one, which has to be armed
 * before the call that should fail. A killed process is played by leaving a batch unfinished and
 * opening a second folder object on the same path. Modification times are set by hand wherever
 * versions or stamps are compared.
 */
#include "linux/LinuxMusicFolder.hpp"

#include "linux/tests/TestFiles.hpp"
#include "platform/files/FaultyFileSystem.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "testing/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <cerrno>
#include <functional>
#include <stdexcept>

namespace orv::linux {
namespace {

namespace files = platform::files;
using platform::hash::Sha256;
using testfiles::bytesOf;
using testfiles::namesIn;
using testfiles::readFile;
using testfiles::writeFile;

// The members initialise in the order they are declared, and the folder object is built from the
// temporary directory's path and the file system, so it has to stay last. Nothing here creates the
// "imported-music" directory; it appears with the first store, and tests that expect nothing on
// disk rely on that.
class LinuxMusicFolderTest : public ::testing::Test {
  protected:
    std::filesystem::path folder() const { return temp / "imported-music"; }

    testing::TempDir temp;
    std::shared_ptr<files::PosixFileSystem> posix = std::make_shared<files::PosixFileSystem>();
    LinuxMusicFolder music{folder(), posix};
};

// Passes only if the call throws an IoError that counts as "not found" and carries exactly this
// message. An exception of another type is not caught here and fails the calling test.
void expectNotAdded(const std::function<void()>& call, const std::string& name) {
    try {
        call();
        FAIL() << "expected a failure for " << name;
    } catch (const files::IoError& e) {
        EXPECT_TRUE(e.isNotFound());
        EXPECT_EQ(std::string(e.what()), "No added file '" + name + "'");
    }
}

TEST_F(LinuxMusicFolderTest, AddChoosesUniqueNames) {
    EXPECT_EQ(music.add("Zelda (USA).nsf", ".nsf", bytesOf("one"), {}), "Zelda (USA).nsf");
    // The number goes before the extension and starts at 2, so the first file keeps its plain name
    // and its bytes.
    EXPECT_EQ(music.add("Zelda (USA).nsf", ".nsf", bytesOf("two"), {}), "Zelda (USA) (2).nsf");
    EXPECT_EQ(readFile(folder() / "Zelda (USA).nsf"), "one");
    EXPECT_EQ(readFile(folder() / "Zelda (USA) (2).nsf"), "two");

    std::filesystem::remove(folder() / "Zelda (USA) (2).nsf");
    // The "(2)" file is gone from the disk, but the caller's set still claims its name, so the
    // choice moves on to "(3)". Both the directory and the set have to be free of a name.
    EXPECT_EQ(music.add("Zelda (USA).nsf", ".nsf", bytesOf("three"), {"Zelda (USA) (2).nsf"}), "Zelda (USA) (3).nsf");
    // A folder under a candidate name takes it too.
    std::filesystem::create_directories(folder() / "Folder.nsf");
    EXPECT_EQ(music.add("Folder.nsf", ".nsf", bytesOf("x"), {}), "Folder (2).nsf");
}

// A batch's files wait as temporaries that the folder answers for: names stay unique, a playlist finds its file,
// and a process killed before the end leaves nothing but temporaries the next start removes; the end puts them in
// place.
TEST_F(LinuxMusicFolderTest, ABatchAnswersForItsFilesAndPutsThemInPlaceAtItsEnd) {
    music.put("Old.nsf", bytesOf("old"));
    {
        // A batch its process never finishes.
        LinuxMusicFolder killed{folder(), posix};
        killed.startBatch();
        EXPECT_EQ(killed.add("Zelda.nsf", ".nsf", bytesOf("one"), {}), "Zelda.nsf");
        // The first Zelda.nsf is not on disk under its name yet, so uniqueness has to take the
        // batch's own waiting files into account.
        EXPECT_EQ(killed.add("Zelda.nsf", ".nsf", bytesOf("two"), {}), "Zelda (2).nsf");
        killed.putPlaylist("Zelda.nsf", "#EXTM3U\n");
        killed.put("Old.nsf", bytesOf("new"));
        EXPECT_TRUE(killed.has("Zelda (2).nsf"));
        EXPECT_EQ(killed.read("Zelda (2).nsf"), bytesOf("two"));
        EXPECT_EQ(killed.readPlaylist("Zelda.nsf"), "#EXTM3U\n");
        // Old and new bytes are both three long, so the size cannot tell which Old.nsf is listed.
        // The next check shows that the file on disk still has its old bytes.
        EXPECT_EQ(killed.list(), (std::vector<ImportedFile>{{"Old.nsf", 3}, {"Zelda (2).nsf", 3}, {"Zelda.nsf", 3}}));
        EXPECT_EQ(readFile(folder() / "Old.nsf"), "old");
        EXPECT_FALSE(std::filesystem::exists(folder() / "Zelda.nsf"));
    }
    // The earlier object went out of scope without finishBatch, so its files were never put in
    // place. This one stands for the program's next start.
    LinuxMusicFolder next{folder(), posix};
    // The listing is also what clears the leftover temporaries, so it has to run before the
    // directory's raw names are compared.
    EXPECT_EQ(next.list(), (std::vector<ImportedFile>{{"Old.nsf", 3}}));
    EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{"Old.nsf"}));

    next.startBatch();
    next.add("Zelda.nsf", ".nsf", bytesOf("one"), {});
    next.put("Old.nsf", bytesOf("new"));
    // Only this call gives the files their final names: a new one appears, an existing one is
    // replaced, and no temporary remains beside them.
    next.finishBatch();
    EXPECT_EQ(readFile(folder() / "Zelda.nsf"), "one");
    EXPECT_EQ(readFile(folder() / "Old.nsf"), "new");
    EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{"Old.nsf", "Zelda.nsf"}));
}

TEST_F(LinuxMusicFolderTest, AddCleansNames) {
    // A name of which nothing usable is left falls back to "music" with the given extension.
    EXPECT_EQ(music.add("???.nsf", ".nsf", bytesOf("x"), {}), "music.nsf");
    // Everything up to the last separator is dropped, and the extension passed in replaces the
    // name's own, so "Song.vgm" becomes "Song.vgz". The next case shows that a backslash separates
    // too.
    EXPECT_EQ(music.add("../../etc/Song.vgm", ".vgz", bytesOf("x"), {}), "Song.vgz");
    EXPECT_EQ(music.add("C:\\x\\Tune.spc", ".spc", bytesOf("x"), {}), "Tune.spc");
    EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{"Song.vgz", "Tune.spc", "music.nsf"}));
    // The extension is not cleaned as the name is: one that holds separators is refused outright,
    // since it would otherwise lead out of the folder.
    EXPECT_THROW(music.add("a.nsf", "/../../x", bytesOf("x"), {}), std::invalid_argument);
}

TEST_F(LinuxMusicFolderTest, PutRefusesNamesThatAreNotPlain) {
    // Unlike add, put does not repair a name but refuses it. The explicit length 7 keeps the NUL
    // inside the string; built from the bare literal it would end after "a".
    for (const std::string& name : std::vector<std::string>{".hidden.nsf", "a/b.nsf", "a\\b.nsf", "", "..",
                                                            std::string("a\0b.nsf", 7), "a\nb.nsf"}) {
        try {
            music.put(name, bytesOf("x"));
            FAIL() << name;
        } catch (const std::invalid_argument& e) {
            // what() ends at a NUL, as every C string does.
            EXPECT_EQ(std::string(e.what()), ("Not a plain file name: " + name).c_str());
        }
    }
    // The names are refused before anything touches the disk, so not even the folder has been
    // created.
    EXPECT_FALSE(std::filesystem::exists(folder()));
    music.put("x.nsf", bytesOf("first"));
    music.put("x.nsf", bytesOf("2nd"));
    EXPECT_EQ(music.read("x.nsf"), bytesOf("2nd"));
}

TEST_F(LinuxMusicFolderTest, FailedStoreLeavesNoTemporaryAndTheOldFile) {
    music.put("x.nsf", bytesOf("old bytes"));
    // The two operations fail a store at different steps: writing the temporary, and renaming it
    // over the final name.
    for (const auto operation : {files::FileOperation::RENAME, files::FileOperation::WRITE}) {
        auto faulty = std::make_shared<files::FaultyFileSystem>(posix);
        LinuxMusicFolder failing(folder(), faulty);
        faulty->failNth(operation, 1);
        try {
            failing.put("x.nsf", bytesOf("new bytes, longer"));
            FAIL();
        } catch (const files::IoError& e) {
            EXPECT_EQ(std::string(e.what()), "Could not store x.nsf");
        }
        // Checks the raw directory names, because a forgotten temporary would not show in the
        // folder's own listing.
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"x.nsf"});
        EXPECT_EQ(readFile(folder() / "x.nsf"), "old bytes");

        // An armed failure is used up once it strikes, and the put above spent it, so add needs
        // its own. A successful add would have left "x (2).nsf" here.
        faulty->failNth(operation, 1);
        EXPECT_THROW(failing.add("x.nsf", ".nsf", bytesOf("y"), {}), files::IoError);
        EXPECT_EQ(namesIn(folder()), std::vector<std::string>{"x.nsf"});
    }
}

TEST_F(LinuxMusicFolderTest, AFullDiskIsToldAsSuch) {
    struct Case {
        int errorNumber;
        std::string message;
        files::IoErrorKind kind;
    };
    const std::vector<Case> cases = {
        {ENOSPC, "Could not store x.nsf: the disk is full", files::IoErrorKind::NO_SPACE},
        {EDQUOT, "Could not store x.nsf: the disk is full", files::IoErrorKind::NO_SPACE},
        {EACCES, "Could not store x.nsf", files::IoErrorKind::NO_PERMISSION},
    };
    auto faulty = std::make_shared<files::FaultyFileSystem>(posix);
    LinuxMusicFolder failing(folder(), faulty);
    // Both a full device and an exhausted quota (EDQUOT) add "the disk is full" to the message. A
    // refused permission keeps the short message and differs by its kind alone, so callers can
    // still tell it apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorNumber);
        faulty->failNth(files::FileOperation::WRITE, 1, c.errorNumber);
        try {
            failing.put("x.nsf", bytesOf("bytes"));
            FAIL();
        } catch (const files::IoError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
}

// Opening the folder lists nothing (it happens as the program starts); the first operation that lists or writes it
// removes what a killed process left, before it writes anything of its own.
TEST_F(LinuxMusicFolderTest, TemporaryFilesLeftByAKillAreRemovedByTheFirstListingOrWrite) {
    struct Case {
        std::string use;
        std::function<void(LinuxMusicFolder&)> call;
    };
    const std::vector<Case> cases = {
        {"list", [](LinuxMusicFolder& m) { m.list(); }},
        {"version", [](LinuxMusicFolder& m) { m.version(); }},
        {"unplainNames", [](LinuxMusicFolder& m) { m.unplainNames(); }},
        {"listedOnce", [](LinuxMusicFolder& m) { m.listedOnce(); }},
        {"put", [](LinuxMusicFolder& m) { m.put("d.nsf", bytesOf("new")); }},
        {"add", [](LinuxMusicFolder& m) { m.add("d.nsf", ".nsf", bytesOf("new"), {}); }},
        {"putPlaylist", [](LinuxMusicFolder& m) { m.putPlaylist("a.nsf", "#EXTM3U\n"); }},
    };
    // A leftover is named after the file it was meant to become, then 16 hex digits, then ".part".
    // "c.nsf.part" lacks the digits and therefore has to survive the cleanup.
    const std::vector<std::string> leftovers = {"b.nsf.0123456789abcdef.part", "a.nsf.m3u.0123456789abcdef.part"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.use);
        // Each use gets a directory of its own; in a shared one the first case's cleanup would
        // hide a later use that cleans nothing.
        testing::TempDir home;
        const auto at = home / "imported-music";
        writeFile(at / "a.nsf", "kept");
        writeFile(at / "c.nsf.part", "not one of ours");
        for (const auto& name : leftovers)
            writeFile(at / name, "half");

        LinuxMusicFolder opened{at, posix};
        for (const auto& name : leftovers)
            EXPECT_TRUE(std::filesystem::exists(at / name)) << name;
        // Reading or asking for a single file has to work while the leftovers may still lie beside
        // it.
        EXPECT_EQ(opened.read("a.nsf"), bytesOf("kept"));
        EXPECT_TRUE(opened.has("a.nsf"));

        c.call(opened);
        for (const auto& name : leftovers)
            EXPECT_FALSE(std::filesystem::exists(at / name)) << name;
        EXPECT_TRUE(std::filesystem::exists(at / "c.nsf.part"));
        EXPECT_EQ(opened.read("a.nsf"), bytesOf("kept"));
    }
}

TEST_F(LinuxMusicFolderTest, ReadHasAndRemove) {
    music.put("a.nsf", bytesOf("NESM"));
    EXPECT_TRUE(music.has("a.nsf"));
    EXPECT_EQ(music.read("a.nsf"), bytesOf("NESM"));
    std::filesystem::create_directories(folder() / "dir.nsf");
    writeFile(folder() / ".b.nsf", "x");
    // The last name leads back to a file that does exist, so it shows that names are judged by
    // their form and not only by whether the path opens. A directory and a hidden file count as
    // not added too.
    for (const char* name : {"missing.nsf", "dir.nsf", ".b.nsf", "../imported-music/a.nsf"}) {
        EXPECT_FALSE(music.has(name)) << name;
        expectNotAdded([&] { music.read(name); }, name);
    }

    music.putPlaylist("a.nsf", "#EXTM3U\n");
    // Removing a music file takes its playlist along. The second call finds nothing stored and
    // answers false instead of throwing.
    EXPECT_TRUE(music.remove("a.nsf"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "a.nsf"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "a.nsf.m3u"));
    EXPECT_FALSE(music.remove("a.nsf"));

    // A playlist without its music file: nothing is stored, nothing is deleted.
    writeFile(folder() / "c.nsf.m3u", "x");
    EXPECT_FALSE(music.remove("c.nsf"));
    EXPECT_TRUE(std::filesystem::exists(folder() / "c.nsf.m3u"));
}

TEST_F(LinuxMusicFolderTest, PlaylistsBesideStoredFiles) {
    // A playlist needs its music file in the folder first; without it the call throws and writes
    // nothing.
    expectNotAdded([&] { music.putPlaylist("a.nsf", "x"); }, "a.nsf");
    EXPECT_FALSE(std::filesystem::exists(folder() / "a.nsf.m3u"));
    EXPECT_EQ(music.readPlaylist("a.nsf"), std::nullopt);

    music.put("a.nsf", bytesOf("NESM"));
    music.putPlaylist("a.nsf", "first\n");
    music.putPlaylist("a.nsf", "2\n");
    EXPECT_EQ(music.readPlaylist("a.nsf"), "2\n");
    EXPECT_EQ(namesIn(folder()), (std::vector<std::string>{"a.nsf", "a.nsf.m3u"}));
    // The lone byte E9 is not valid UTF-8 and comes back as U+FFFD, the bytes EF BF BD. There is
    // no "bad.nsf" either: reading a playlist, unlike storing one, does not ask for the music
    // file.
    writeFile(folder() / "bad.nsf.m3u", "caf\xE9");
    EXPECT_EQ(music.readPlaylist("bad.nsf"), "caf\xEF\xBF\xBD");
    EXPECT_EQ(music.readPlaylist("../imported-music/a.nsf"), std::nullopt);
}

// A folder that does not exist yet lists as empty. Text files, partial files, "gsflib" files and
// playlists are left out, and the result is in byte order, with "A.nsf" before "b.spc".
TEST_F(LinuxMusicFolderTest, ListKeepsMusicFilesWithTheirSizes) {
    EXPECT_TRUE(music.list().empty());
    music.put("b.spc", bytesOf("12345"));
    music.put("A.nsf", bytesOf("123"));
    writeFile(folder() / "notes.txt", "x");
    writeFile(folder() / "c.nsf.part", "x");
    writeFile(folder() / "d.gsflib", "x");
    music.putPlaylist("A.nsf", "x");
    EXPECT_EQ(music.list(), (std::vector<ImportedFile>{{"A.nsf", 3}, {"b.spc", 5}}));
}

// Sets access and modification time to a whole second, so that expected values are exact.
// ASSERT_EQ returns from this helper only; the calling test goes on, though marked as failed.
void setModified(const std::filesystem::path& path, long seconds) {
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST_F(LinuxMusicFolderTest, VersionListsMusicAndPlaylistsAndFollowsChanges) {
    // With no files the version is the empty string, not the digest of an empty text.
    EXPECT_EQ(music.version(), "");
    music.put("N.nsf", bytesOf("NESM"));
    music.putPlaylist("N.nsf", "one\n");
    setModified(folder() / "N.nsf", 1000);
    setModified(folder() / "N.nsf.m3u", 2000);
    // The digest of the music files' and playlists' names, sizes and times, in name order.
    const std::string version = music.version();
    // Each entry is name:size:milliseconds, and entries are joined by semicolons. "NESM" and
    // "one\n" are 4 bytes each, and 1000 seconds become 1000000.
    EXPECT_EQ(version, Sha256::hex(std::string_view("N.nsf:4:1000000;N.nsf.m3u:4:2000000")));

    // Files that are neither music nor a kept playlist do not count.
    writeFile(folder() / "x.nsf.part", "partial");
    writeFile(folder() / "notes.txt", "x");
    EXPECT_EQ(music.version(), version);

    // A new size, a new time or a new file each change it; the same listing again gives it back.
    music.putPlaylist("N.nsf", "two!\n");
    // With the time put back to 2000, only the size differs, 5 bytes against 4. The following step
    // does the reverse: 4 bytes again, but one second later.
    setModified(folder() / "N.nsf.m3u", 2000);
    EXPECT_NE(music.version(), version);
    music.putPlaylist("N.nsf", "two\n");
    setModified(folder() / "N.nsf.m3u", 2001);
    EXPECT_NE(music.version(), version);
    setModified(folder() / "N.nsf.m3u", 2000);
    // The playlist now says "two" where it said "one", yet the version is the old one: it follows
    // names, sizes and times, never the contents.
    EXPECT_EQ(music.version(), version);
    music.put("M.nsf", bytesOf("NESM"));
    EXPECT_NE(music.version(), version);
}

// The stamps are the music files' sizes and times, as a view found them at its look; playlists, other files and
// files a batch holds unstored have none.
TEST_F(LinuxMusicFolderTest, StampsTellTheMusicFilesSizesAndTimes) {
    music.put("A.nsf", bytesOf("123"));
    music.putPlaylist("A.nsf", "1\n");
    music.put("b.spc", bytesOf("12345"));
    writeFile(folder() / "notes.txt", "x");
    setModified(folder() / "A.nsf", 1000);
    setModified(folder() / "b.spc", 2000);
    const core::catalog::FileStamps expected{{"A.nsf", {3, 1'000'000}}, {"b.spc", {5, 2'000'000}}};
    EXPECT_EQ(music.stamps(), expected);
    const auto view = music.listedOnce();
    // Changes the time on disk after the view was made. The view has to keep 2000 seconds, while
    // the folder itself reports 3000 when asked again.
    setModified(folder() / "b.spc", 3000);
    EXPECT_EQ(view->stamps(), expected);
    const auto stampOf = [this](const std::string& name) -> std::optional<core::catalog::FileStamp> {
        for (const auto& [named, stamp] : music.stamps()) {
            if (named == name)
                return stamp;
        }
        return std::nullopt;
    };
    EXPECT_EQ(stampOf("b.spc"), (core::catalog::FileStamp{5, 3'000'000}));

    music.startBatch();
    music.put("c.nsf", bytesOf("NESM"));
    EXPECT_EQ(stampOf("c.nsf"), std::nullopt);
    music.finishBatch();
    // The file's time is whatever the clock said, so only the size is compared. A missing stamp
    // becomes a default one and fails the comparison instead of throwing.
    EXPECT_EQ(stampOf("c.nsf").value_or(core::catalog::FileStamp{}).sizeBytes, 4u);
}

// A one-run view answers as the folder did at its look, reads the bytes when asked, and changes nothing.
TEST_F(LinuxMusicFolderTest, AOneRunViewAnswersAsTheFolderDidAtItsLook) {
    music.put("A.nsf", bytesOf("123"));
    music.putPlaylist("A.nsf", "1\n");
    music.put("b.spc", bytesOf("12345"));
    writeFile(folder() / "notes.txt", "x");
    writeFile(folder() / "lib.gsflib", "x");
    writeFile(folder() / "caf\xE9.nsf", "x");  // not UTF-8: never plain
    std::filesystem::create_directory(folder() / "folder.nsf");
    const std::shared_ptr<services::library::MusicFolder> view = music.listedOnce();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->list(), music.list());
    EXPECT_EQ(view->version(), music.version());
    // Compares the view with the folder, not with fixed answers, so the two have to agree on every
    // kind of name here: music, other files, a directory, a path, a playlist and the empty name.
    for (const std::string name : {"A.nsf", "b.spc", "notes.txt", "lib.gsflib", "caf\xE9.nsf", "folder.nsf",
                                   "missing.nsf", "../imported-music/A.nsf", "A.nsf.m3u", ""}) {
        EXPECT_EQ(view->has(name), music.has(name)) << name;
        EXPECT_EQ(view->readIfThere(name), music.readIfThere(name)) << name;
        EXPECT_EQ(view->readPlaylist(name), music.readPlaylist(name)) << name;
    }
    EXPECT_EQ(view->read("b.spc"), bytesOf("12345"));
    expectNotAdded([&] { view->read("missing.nsf"); }, "missing.nsf");

    // After the look: an added file shows in the next view only; one removed reads as none.
    const auto listed = view->list();
    const auto version = view->version();
    music.put("c.nsf", bytesOf("NESM"));
    music.remove("b.spc");
    EXPECT_FALSE(view->has("c.nsf"));
    EXPECT_EQ(view->list(), listed);
    EXPECT_EQ(view->version(), version);
    // The view still lists "b.spc", as the unchanged list shows, but bytes are fetched at the time
    // of the call, so a listed file can read as none.
    EXPECT_EQ(view->readIfThere("b.spc"), std::nullopt);
    EXPECT_TRUE(music.listedOnce()->has("c.nsf"));
    EXPECT_FALSE(music.listedOnce()->has("b.spc"));

    EXPECT_THROW(view->put("d.nsf", bytesOf("x")), std::logic_error);
    EXPECT_THROW(view->add("d", ".nsf", bytesOf("x"), {}), std::logic_error);
    EXPECT_THROW(view->putPlaylist("A.nsf", "x"), std::logic_error);
    EXPECT_THROW(view->remove("A.nsf"), std::logic_error);
    // The refused calls must also have had no effect, so the folder itself is asked: A.nsf is
    // still there and d.nsf never appeared.
    EXPECT_TRUE(music.has("A.nsf"));
    EXPECT_FALSE(music.has("d.nsf"));
}

}  // namespace
}  // namespace orv::linux
