/*
 * Checks the store that merges built-in music, imported files, add-on packs and fetched pictures
 * into one library. The first half covers names: what is listed, which source a name belongs to,
 * and who wins when two sources offer the same thing. The second half covers loading, where a song
 * that names libraries is joined with them into one bundle. Each test fills the fakes and then
 * asks the store, which shares them and so sees later changes to their contents.
 */
#include "services/library/LibrarySoundtrackStore.hpp"

#include "playback/api/SourceBundle.hpp"
#include "services/library/tests/LibraryFakes.hpp"
#include "shared/music/GsfMaker.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace orv::services::library {
namespace {

using namespace fakes;
namespace music = orv::shared::music;
using playback::api::SourceBundle;

class LibrarySoundtrackStoreTest : public ::testing::Test {
  protected:
    std::shared_ptr<FakeBundledMusic> builtIn = std::make_shared<FakeBundledMusic>();
    std::shared_ptr<FakeMusicFolder> folder = std::make_shared<FakeMusicFolder>();
    std::shared_ptr<FakeAddOns> addOns = std::make_shared<FakeAddOns>();
    std::shared_ptr<FakePictures> pictures = std::make_shared<FakePictures>();
    // Built last, because it takes the four sources declared above it.
    LibrarySoundtrackStore store{builtIn, folder, addOns, pictures};
};

TEST_F(LibrarySoundtrackStoreTest, ImportedFileHidesBuiltInFileOfSameName) {
    builtIn->files = {{"a.nsf", bytesOf("built-in")}, {"b.nsf", bytesOf("b")}};
    folder->files = {{"a.nsf", bytesOf("imported")}};
    folder->playlists = {{"a.nsf", "#EXTM3U"}};
    addOns->addPack("pack", "1");
    addOns->packs["pack"]["nsf/c.nsf"] = bytesOf("c");

    // Built-in files come first, then imported ones, then pack files under their pack's id. The
    // hidden built-in "a.nsf" is left out, so the name appears once, in the place of the imported
    // file.
    EXPECT_EQ(store.listFiles(), (std::vector<std::string>{"b.nsf", "a.nsf", "pack/c.nsf"}));
    EXPECT_EQ(store.locationOf("a.nsf"), "imported:a.nsf");
    EXPECT_EQ(store.read("a.nsf"), bytesOf("imported"));
    EXPECT_EQ(store.readPlaylist("a.nsf"), "#EXTM3U");
    EXPECT_EQ(store.locationOf("b.nsf"), "asset:nsf/b.nsf");
    EXPECT_EQ(store.read("b.nsf"), bytesOf("b"));
    EXPECT_EQ(store.readPlaylist("b.nsf"), std::nullopt);
    EXPECT_EQ(store.locationOf("pack/c.nsf"), "addon:pack/nsf/c.nsf");
    EXPECT_EQ(store.read("pack/c.nsf"), bytesOf("c"));
    EXPECT_EQ(store.readPlaylist("pack/c.nsf"), std::nullopt);
    // Hiding does not change this set: the built-in "a.nsf" is still counted as bundled.
    EXPECT_EQ(store.bundledNames(), (std::set<std::string>{"a.nsf", "b.nsf"}));
}

TEST_F(LibrarySoundtrackStoreTest, OnlyWellFormedNamesArePackFiles) {
    struct Case {
        std::string name;
        std::string location;
    };
    // One character over the longest pack id that is accepted; the case with 40 characters below
    // shows the limit itself.
    const std::string longId(41, 'a');
    // A name the folder holds counts as imported even without an extension.
    folder->files = {{"Pack", bytesOf("x")}};
    // A name that is neither in the folder nor a well-formed pack file falls back to a built-in
    // location, whether or not such a file exists. Capitals, a second slash, a leading dot or a
    // doubled hyphen are each enough to rule out a pack file.
    const std::vector<Case> cases = {
        {"nes-classics/song.nsf", "addon:nes-classics/nsf/song.nsf"},
        {"Nes/song.nsf", "asset:nsf/Nes/song.nsf"},
        {"pack/sub/song.nsf", "asset:nsf/pack/sub/song.nsf"},
        {longId + "/song.nsf", "asset:nsf/" + longId + "/song.nsf"},
        {std::string(40, 'a') + "/song.nsf", "addon:" + std::string(40, 'a') + "/nsf/song.nsf"},
        {"pack/.hidden.nsf", "asset:nsf/pack/.hidden.nsf"},
        {"pack--x/song.nsf", "asset:nsf/pack--x/song.nsf"},
        {"Pack", "imported:Pack"},
        {"song.nsf", "asset:nsf/song.nsf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(store.locationOf(c.name), c.location) << c.name;
}

TEST_F(LibrarySoundtrackStoreTest, ListsOnlyMusicOfPacksAndNoLibraries) {
    builtIn->files = {{"lib.gsflib", bytesOf("l")}, {"song.minigsf", bytesOf("s")}};
    folder->files = {{"mine.gsflib", bytesOf("l")}, {"mine.spc", bytesOf("s")}};
    addOns->addPack("gsf", "2");
    for (const std::string name : {"song.minigsf", "lib.gsflib", "notes.txt", "A.NSF"})
        addOns->packs["gsf"]["nsf/" + name] = bytesOf(name);
    // Music in a subfolder of the pack's "nsf" folder must not be listed.
    addOns->packs["gsf"]["nsf/deep/x.nsf"] = bytesOf("x");

    const std::vector<std::string> files = store.listFiles();
    // Libraries are left out of the listing because they only serve other songs. "A.NSF" shows
    // that the extension's case does not matter, and it sorts before "song.minigsf" because
    // capitals order first.
    EXPECT_EQ(files, (std::vector<std::string>{"song.minigsf", "mine.spc", "gsf/A.NSF", "gsf/song.minigsf"}));
    // Unlike the listing, this set keeps the built-in library.
    EXPECT_EQ(store.bundledNames(), (std::set<std::string>{"lib.gsflib", "song.minigsf"}));
}

TEST_F(LibrarySoundtrackStoreTest, ManifestsAndChecksumsOfPacksThatHaveThem) {
    const std::string digest(64, 'a');
    addOns->addPack("first", "1");
    addOns->addPack("second", "1");
    addOns->addPack("third", "1");
    addOns->packs["first"]["manifest.json"] = bytesOf("{\"first\":1}");
    addOns->packs["first"]["checksums.json"] = bytesOf("{\"x.vgz\":\"" + digest + "\"}");
    // No manifest in the second pack; a checksum file the parser refuses in the third.
    addOns->packs["second"]["checksums.json"] = bytesOf("{\"x.vgz\":\"" + digest + "\", \"y.nsf\":\"" + digest + "\"}");
    // The byte FF cannot occur in UTF-8, so the text is expected with the replacement character in
    // its place. One bad byte does not lose the manifest.
    addOns->packs["third"]["manifest.json"] = {'{', 0xFF, '}'};
    addOns->packs["third"]["checksums.json"] = bytesOf("not json");

    // The bundled manifest leads, followed by the packs in the order they are installed.
    const std::vector<std::string> expected = {"{\"bundled\":1}", "{\"first\":1}", "{\xEF\xBF\xBD}"};
    EXPECT_EQ(store.readManifests(), expected);
    std::vector<std::string> walked;
    store.forEachManifest([&](const std::string& text) { walked.push_back(text); });
    EXPECT_EQ(walked, expected);
    // Keys carry the pack's id before the file name, which keeps equal file names of different
    // packs apart.
    EXPECT_EQ(store.knownChecksums(), (std::unordered_map<std::string, std::string>{{"first/x.vgz", digest}}));
}

// An error from the callback is not treated like a pack without a manifest. Two manifests are
// available here, the bundled one and the pack's, so a single call proves that the walk stopped.
TEST_F(LibrarySoundtrackStoreTest, FailureOfManifestBlockEndsTheWalk) {
    addOns->addPack("first", "1");
    addOns->packs["first"]["manifest.json"] = bytesOf("{}");
    int calls = 0;
    EXPECT_THROW(store.forEachManifest([&](const std::string&) {
        ++calls;
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(calls, 1);
}

TEST_F(LibrarySoundtrackStoreTest, ArtworkPrecedence) {
    // The pictures are empty because only their names matter here. "GAME.PNG" and "_x.png" are not
    // valid names of fetched pictures and must not appear in the result.
    pictures->pictures = {{"game-1.png", {}}, {"shared.png", {}}, {"GAME.PNG", {}}, {"_x.png", {}}, {"top.png", {}}};
    addOns->addPack("early", "1");
    addOns->addPack("late", "1");
    for (const std::string name : {"shared.webp", "shared.jpg", "shared.png", "cover.final.png", "notes.txt"})
        addOns->packs["early"]["artwork/" + name] = {};
    addOns->packs["late"]["artwork/cover.final.JPG"] = {};
    addOns->packs["early"]["artwork/top.png"] = {};
    builtIn->artwork = {{"top", "asset:artwork/top.png"}};

    // Built-in artwork beats a pack's, a pack's beats a fetched picture, and a later pack beats an
    // earlier one. Within the early pack "shared.webp" is chosen over the jpg and the png. The key
    // is the name up to its last dot, so "cover.final.JPG" is filed under "cover.final".
    const std::map<std::string, std::string> expected = {
        {"game-1", "fetched:game-1.png"},
        {"shared", "addon:early/artwork/shared.webp"},
        {"cover.final", "addon:late/artwork/cover.final.JPG"},
        {"top", "asset:artwork/top.png"},
    };
    EXPECT_EQ(store.listArtwork(), expected);
}

TEST_F(LibrarySoundtrackStoreTest, ContentVersionJoinsEveryPartWithPlus) {
    // Empty parts keep their plus signs. Without them the same text in the folder's part and in
    // the pictures' part would give the same version, and a change from one to the other would go
    // unnoticed.
    EXPECT_EQ(store.contentVersion(), "bundle-1+++");
    folder->folderVersion = "a.nsf:3";
    addOns->addPack("b", "2");
    addOns->addPack("a", "1");
    pictures->pictureVersion = "p";
    // The packs' part comes sorted by id whatever order the storage lists them in.
    EXPECT_EQ(store.contentVersion(), "bundle-1+a.nsf:3+a:1;b:2+p");
}

TEST_F(LibrarySoundtrackStoreTest, SourceFailuresReachTheCaller) {
    addOns->addPack("pack", "1");
    EXPECT_THROW(store.read("pack/missing.nsf"), std::runtime_error);
    // This name is in neither the folder nor a pack, so the failure comes from the built-in music.
    EXPECT_THROW(store.read("missing.nsf"), std::runtime_error);
}

// Loading.

std::vector<music::GsfFile> chain(int depth, const std::string& stem = "chain") {
    // A depth of n gives n + 1 files: the song first, then its libraries from the nearest to the
    // deepest.
    return music::makeGsfChain({.depth = depth, .stem = stem});
}

SourceBundle::Companions companionsOf(const std::vector<music::GsfFile>& files) {
    SourceBundle::Companions companions;
    // Starts at 1 because the song at index 0 is the bundle's main file and not one of its
    // companions.
    for (std::size_t i = 1; i < files.size(); ++i)
        companions.emplace_back(files[i].name, files[i].bytes);
    return companions;
}

TEST_F(LibrarySoundtrackStoreTest, NonSongFilesLoadAsRead) {
    std::vector<std::uint8_t> otherPsf = music::makeMiniGsf({});
    // The fourth byte tells the consoles apart. With it changed, the "_lib" tag must not be
    // followed, and the file has to come back unchanged instead of as a bundle.
    otherPsf[3] = 0x01;  // a PSF of another console, with a "_lib" tag
    builtIn->files = {{"a.nsf", bytesOf("NESM\x1A...")}, {"other.psf", otherPsf}, {"whole.gsf", music::makeGsf({})}};
    for (const auto& [name, bytes] : builtIn->files)
        EXPECT_EQ(store.load({"s", "asset:nsf/" + name}), bytes) << name;
}

TEST_F(LibrarySoundtrackStoreTest, ChainsUpToEightLevelsLoadAsOneBundle) {
    // Eight is the deepest chain that loads, and it makes nine files with the song.
    for (const int depth : {1, 2, 8}) {
        const auto files = chain(depth);
        // Removes the files of the previous depth, so that each chain stands alone.
        builtIn->files.clear();
        for (const auto& file : files)
            builtIn->files[file.name] = file.bytes;
        const auto loaded = store.load({"s", "asset:nsf/chain.minigsf"});
        EXPECT_EQ(loaded, SourceBundle::complete(files[0].bytes, companionsOf(files))) << depth;
    }
}

TEST_F(LibrarySoundtrackStoreTest, ChainDeeperThanEightLevelsIsReportedByName) {
    // The song and nine libraries: the ninth would be nine levels below the song.
    const auto files = chain(9);
    ASSERT_EQ(files.size(), 10u);
    for (const auto& file : files)
        builtIn->files[file.name] = file.bytes;
    // Caught by hand because the message matters too: it must name the library that went too deep.
    try {
        store.load({"s", "asset:nsf/chain.minigsf"});
        FAIL() << "no failure";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "A song's libraries nest deeper than 8 levels: chain-9.gsflib");
    }
    // The song and its first eight libraries were read; the deeper one never was.
    EXPECT_EQ(builtIn->reads.load(), 9);
}

TEST_F(LibrarySoundtrackStoreTest, LibraryNamedTwiceIsReadOnce) {
    const auto lib = music::makeGsfLib({.library = "song.minigsf"});  // names the song back
    // The song asks for the same library twice, through its main library tag and through "_lib2".
    auto song = music::makeMiniGsf({.library = "lib.gsflib", .tags = {.extra = {{"_lib2", "lib.gsflib"}}}});
    folder->files = {{"song.minigsf", song}, {"lib.gsflib", lib}};
    const auto loaded = store.load({"s", "imported:song.minigsf"});
    // The song names itself through its library: that name is read once, as a companion.
    EXPECT_EQ(loaded, SourceBundle::complete(song, {{"lib.gsflib", lib}, {"song.minigsf", song}}));
}

TEST_F(LibrarySoundtrackStoreTest, LibrariesAreFoundNextToTheSong) {
    struct Case {
        std::string song;
        std::string libraryFile;
    };
    const auto lib = music::makeGsfLib({});
    const std::vector<Case> cases = {
        {"asset:nsf/song.minigsf", "lib.gsflib"}, {"addon:gsf/nsf/song.minigsf", "lib.gsflib"},
        {"imported:song.minigsf", "lib.gsflib"},  {"imported:set@song.minigsf", "set@lib.gsflib"},
        {"imported:@song.minigsf", "lib.gsflib"},
    };
    const auto song = music::makeMiniGsf({.library = "lib.gsflib"});
    addOns->addPack("gsf", "1");
    for (const auto& c : cases) {
        builtIn->files = {{"song.minigsf", song}, {c.libraryFile, lib}};
        // The text after the first colon is the song's name in the folder, so the imported cases
        // find their song with its prefix.
        folder->files = {{c.song.substr(c.song.find(':') + 1), song}, {c.libraryFile, lib}};
        addOns->packs["gsf"] = {{"nsf/song.minigsf", song}, {"nsf/" + c.libraryFile, lib}};
        // The companion is stored under the name the song uses, without the prefix, since that is
        // the name the song's own tag refers to.
        EXPECT_EQ(store.load({"s", c.song}), SourceBundle::complete(song, {{"lib.gsflib", lib}})) << c.song;
    }
}

TEST_F(LibrarySoundtrackStoreTest, RefusesLibrariesAndLocationsOutsideTheirPlace) {
    struct Case {
        std::string library;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"../lib.gsflib", "A song names a library that is no file: ../lib.gsflib"},
        {".lib.gsflib", "A song names a library that is no file: .lib.gsflib"},
        {"sub/lib.gsflib", "A song names a library that is no file: sub/lib.gsflib"},
        {"sub\\lib.gsflib", "A song names a library that is no file: sub\\lib.gsflib"},
    };
    for (const auto& c : cases) {
        // The library is not put in the folder, so the expected message can only come from the
        // check of its name and not from a failed read.
        folder->files = {{"song.minigsf", music::makeMiniGsf({.library = c.library})}};
        try {
            store.load({"s", "imported:song.minigsf"});
            ADD_FAILURE() << c.library;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    for (const std::string location : {"addon:gsf", "addon:Gsf/nsf/a.nsf", "addon:gsf/../x"}) {
        try {
            store.load({"s", location});
            ADD_FAILURE() << location;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(std::string(error.what()), "Not an add-on's file: " + location);
        }
    }
    // A malformed location is refused before a pack is touched.
    EXPECT_EQ(addOns->reads.load(), 0);
}

TEST_F(LibrarySoundtrackStoreTest, MissingLibraryFailsTheLoadWholly) {
    folder->files = {{"song.minigsf", music::makeMiniGsf({.library = "gone.gsflib"})}};
    // A song without its library is not returned on its own; the error of the failed read ends the
    // load.
    EXPECT_THROW(store.load({"s", "imported:song.minigsf"}), std::runtime_error);
}

}  // namespace
}  // namespace orv::services::library
