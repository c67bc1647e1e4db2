// Packs made by the tests, zip and tar.xz, unpacked from a download in memory: what lands in the pack folder and
// every refusal with its problem and sentence.
#include "services/addons/PackUnpacker.hpp"

#include "core/addons/AddOnException.hpp"
#include "core/catalog/CatalogManifest.hpp"
#include "platform/concurrent/ThreadPool.hpp"
#include "services/addons/AddOnGuard.hpp"
#include "services/library/tests/MemoryAddOnStorage.hpp"
#include "testing/TarFixture.hpp"
#include "testing/XzFixture.hpp"
#include "testing/ZipFixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>

namespace orv::services::addons {
namespace {

using core::addons::AddOnException;
using core::addons::AddOnIndexEntry;
using core::addons::AddOnProblem;
using orv::testing::bytesOf;
using Bytes = std::vector<std::uint8_t>;
using Files = std::vector<std::pair<std::string, Bytes>>;

// Decides which archive packOf builds from one list of files. Both kinds go through the same
// unpack call, so a test can loop over them and expect the same outcome, and a Refusal row names
// the kinds it holds for.
enum class Kind { ZIP, TAR_XZ };

// Serves as the id in a default descriptor, the id of the index entry and the key of the download
// in storage. The expected sentences spell it out as text, so a change here has to be made in them
// too.
const std::string ID = "famicom-nes";

// The defaults give a descriptor that is accepted. A refusal changes one argument at a time: the
// id to msx, or the format to 5, so that nothing else can be the cause.
Bytes descriptorOf(const std::string& id = ID, int format = 4) {
    return bytesOf(R"({"id":")" + id + R"(","format":)" + std::to_string(format) + R"(,"version":"1.0"})");
}

// Spaces after a JSON value are allowed, so a padded descriptor still parses and its size alone
// decides. The leading bytes stay as they are, which keeps the magic of a padded NSF. A size below
// the present length would cut the content.
Bytes padded(Bytes bytes, std::size_t size) {
    bytes.resize(size, ' ');
    return bytes;
}

// Five magic bytes, then zeros up to 128. The name check compares the start, so a test may alter a
// later byte and still have valid music.
Bytes nsf() {
    Bytes bytes = bytesOf("NESM\x1A");
    bytes.resize(128, 0);
    return bytes;
}

// The magic is four bytes, the space included. The body differs from file to file where a test
// must tell whose content ended up under which name.
Bytes vgm(const std::string& body = "some chip writes") {
    return bytesOf("Vgm " + body);
}

// Entries go in as listed, and a path given twice becomes two entries. That is why Files is a
// vector of pairs and not a map.
Bytes zipOf(const Files& files) {
    orv::testing::FixtureZip zip;
    for (const auto& [path, bytes] : files)
        zip.entries.push_back({.name = path, .data = bytes});
    return zip.bytes();
}

// Wraps the data in LZMA2 chunks that store it uncompressed, in a single block. The 0x00 added
// after them is the LZMA2 end marker; without it a decoder would take the bytes that follow for
// another chunk.
Bytes xzOf(const Bytes& data) {
    Bytes lzma2 = orv::testing::uncompressedChunks(data);
    lzma2.push_back(0x00);
    return orv::testing::xzStream({orv::testing::XzBlock{.lzma2 = lzma2, .content = data}});
}

// Keeps the order of the list, which matters to a tar pack: it must begin with addon.json, or it
// is refused.
Bytes tarOf(const Files& files) {
    Bytes tar;
    for (const auto& [path, bytes] : files)
        orv::testing::addFile(tar, path, bytes);
    orv::testing::addEnd(tar);
    return tar;
}

Bytes packOf(Kind kind, const Files& files) {
    return kind == Kind::ZIP ? zipOf(files) : xzOf(tarOf(files));
}

// GoogleTest builds a new fixture for each test, so storage and states start empty. Within one
// test they carry over from one unpack to the next, which is why tests clear packFiles and reset
// counters by hand.
class PackUnpackerTest : public ::testing::Test {
  protected:
    // The test of simultaneous conversions holds the first four on a latch until the fourth
    // arrives, so four must be able to run at once or it would wait for good.
    std::shared_ptr<platform::concurrent::ThreadPool> pool =
        std::make_shared<platform::concurrent::ThreadPool>("the test pool", "orv-test", 4);
    library::testing::MemoryAddOnStorage storage;
    AddOnStates states;
    // Handed to the unpacker that each unpack call creates. A test that counts or delays
    // conversions has to replace it before that call.
    core::archive::GzipFunction gzip = core::archive::platformGzip;

    // Puts the pack in storage as the download of ID, replacing what was there. An unpack
    // therefore finds its download even when an earlier refusal in the same test deleted it. The
    // entry carries the real size of the pack.
    AddOnIndexEntry entryFor(const Bytes& pack) {
        storage.downloads[ID] = pack;
        return AddOnIndexEntry{.id = ID, .bytes = static_cast<std::int64_t>(pack.size())};
    }

    // Unpacks the pack; the refusal as "<PROBLEM>: <message>", or "" when it was installed.
    std::string unpack(const Bytes& pack) {
        const AddOnIndexEntry entry = entryFor(pack);
        PackUnpacker unpacker(storage, gzip, pool);
        InstallProgress progress(states, ID);
        try {
            unpacker.unpack(entry, progress, {});
            return "";
        } catch (const AddOnException& refused) {
            // Joins problem and sentence so that one comparison checks both. An exception of
            // another type is not caught here and fails the test.
            return std::string(nameOf(refused.problem())) + ": " + refused.what();
        }
    }

    // Uses at(), so a missing pack or file throws and fails the test instead of adding an empty
    // entry to the storage under test.
    Bytes fileOf(const std::string& path) { return storage.packFiles.at(ID).at(path); }
};

// Nine files go in and six land. nsf/a/b.nsf lies a folder too deep, while readme.txt and
// other/x.png are outside the known places; these three are passed over without a refusal. The
// picture is accepted by its name, whatever its bytes, and extensions match in either case.
TEST_F(PackUnpackerTest, BothKindsPlaceTheFilesAPackHoldsAndWriteAddonJsonLast) {
    const Bytes manifest = bytesOf(R"({"version":1,"games":[]})");
    // Makes sure the manifest is valid by itself, so that a refusal further down cannot come from
    // the test's own data.
    ASSERT_NO_THROW(core::catalog::CatalogManifest::parse(std::string(manifest.begin(), manifest.end())));
    const Files files{{"addon.json", descriptorOf()}, {"manifest.json", manifest},
                      {"nsf/Song.NSF", nsf()},        {"artwork/Cover.JPEG", bytesOf("not looked at")},
                      {"nsf/a/b.nsf", nsf()},         {"readme.txt", bytesOf("hello")},
                      {"other/x.png", bytesOf("x")},  {"nsf/tune.vgz", bytesOf("\x1F\x8B rest")},
                      {"nsf/Theme.vgm", vgm()}};
    for (const Kind kind : {Kind::ZIP, Kind::TAR_XZ}) {
        SCOPED_TRACE(kind == Kind::ZIP ? "zip" : "tar.xz");
        // Without the two resets the tar.xz round could pass on files left by the zip round, and
        // its write count would reach 12 instead of 6.
        storage.packFiles.clear();
        storage.writes = 0;
        ASSERT_EQ(unpack(packOf(kind, files)), "");
        EXPECT_EQ(storage.pathsOf(ID), (std::vector<std::string>{"addon.json", "artwork/Cover.JPEG", "manifest.json",
                                                                 "nsf/Song.NSF", "nsf/Theme.vgm", "nsf/tune.vgz"}));
        EXPECT_EQ(fileOf("addon.json"), descriptorOf());
        EXPECT_EQ(fileOf("nsf/Song.NSF"), nsf());
        // Six paths and six writes: no file was written twice on the way.
        EXPECT_EQ(storage.writes, 6) << "addon.json is the last of six writes";
        // A finished unpack leaves no state behind for the pack.
        EXPECT_EQ(states.value(), std::vector<core::addons::AddOnState>{});
    }
}

// One row of the table below. Rows about the order of entries, checksums.json, conversion or
// libraries are limited to TAR_XZ. The problem at the start of `expected` also tells whether the
// download has to survive.
struct Refusal {
    std::string name;
    std::vector<Kind> kinds;
    Files files;
    std::string expected;  // "<PROBLEM>: <message>"
};

TEST_F(PackUnpackerTest, RefusesEveryBadPackWithItsProblemAndSentenceAndLeavesNoFolder) {
    const std::vector<Kind> both{Kind::ZIP, Kind::TAR_XZ};
    // One byte over the limit of 65,536; the test of the edges unpacks a descriptor of exactly
    // that size.
    const Bytes bigDescriptor = padded(descriptorOf(), 65'537);
    std::string manifestFailure;
    try {
        // Takes the sentence from the parser itself, so the manifest row follows its wording. Were
        // this text accepted, manifestFailure would stay empty and the assertion below would end
        // the test before the table is built.
        core::catalog::CatalogManifest::parse("{\"games\": 3}");
    } catch (const std::invalid_argument& e) {
        manifestFailure = e.what();
    }
    ASSERT_TRUE(manifestFailure.starts_with("Invalid catalog manifest: "));
    const std::vector<Refusal> table{
        {"descriptor not one", both, {{"addon.json", bytesOf("{")}}, "DAMAGED: famicom-nes's addon.json is not one"},
        {"descriptor of another pack",
         both,
         {{"addon.json", descriptorOf("msx")}},
         "DAMAGED: The pack says it is msx, not famicom-nes"},
        {"pack format 5", both, {{"addon.json", descriptorOf(ID, 5)}}, "NEEDS_UPDATE: famicom-nes is in pack format 5"},
        {"descriptor of 65,537 bytes",
         both,
         {{"addon.json", bigDescriptor}},
         "DAMAGED: famicom-nes's addon.json cannot be read"},
        {"parent segment",
         both,
         {{"addon.json", descriptorOf()}, {"../x", nsf()}},
         "DAMAGED: famicom-nes has a file outside its folder: ../x"},
        {"absolute",
         both,
         {{"addon.json", descriptorOf()}, {"/x", nsf()}},
         "DAMAGED: famicom-nes has a file outside its folder: /x"},
        {"back into the folder",
         both,
         {{"addon.json", descriptorOf()}, {"nsf/../addon.json", nsf()}},
         "DAMAGED: famicom-nes has a file outside its folder: nsf/../addon.json"},
        {"backslash",
         both,
         {{"addon.json", descriptorOf()}, {"a\\b", nsf()}},
         "DAMAGED: famicom-nes has a file outside its folder: a\\b"},
        {"hidden file in an ignored folder",
         both,
         {{"addon.json", descriptorOf()}, {"docs/.secret", nsf()}},
         "DAMAGED: famicom-nes has a file outside its folder: docs/.secret"},
        {"manifest not one",
         both,
         {{"addon.json", descriptorOf()}, {"manifest.json", bytesOf("{\"games\": 3}")}},
         "DAMAGED: famicom-nes's manifest is not one: " + manifestFailure},
        {"music not as named",
         both,
         {{"addon.json", descriptorOf()}, {"nsf/Song.NSF", bytesOf("NESM")}},
         "DAMAGED: nsf/Song.NSF in famicom-nes is not the music its name says"},
        {"music over 8 MiB",
         both,
         {{"addon.json", descriptorOf()}, {"nsf/big.nsf", padded(nsf(), 8 * 1024 * 1024 + 1)}},
         "DAMAGED: nsf/big.nsf in famicom-nes cannot be read"},
        {"picture of another kind",
         both,
         {{"addon.json", descriptorOf()}, {"artwork/cover.gif", bytesOf("GIF89a")}},
         "DAMAGED: artwork/cover.gif in famicom-nes is not a picture"},
        {"no addon.json", {Kind::ZIP}, {{"nsf/Song.nsf", nsf()}}, "DAMAGED: famicom-nes has no addon.json"},
        {"not addon.json first",
         {Kind::TAR_XZ},
         {{"manifest.json", bytesOf("{}")}, {"addon.json", descriptorOf()}},
         "DAMAGED: famicom-nes does not begin with addon.json"},
        {"empty archive", {Kind::TAR_XZ}, {}, "DAMAGED: famicom-nes does not begin with addon.json"},
        {"checksums not one",
         {Kind::TAR_XZ},
         {{"addon.json", descriptorOf()}, {"checksums.json", bytesOf("[1]")}},
         "DAMAGED: famicom-nes's checksums.json is not one"},
        {"VGM to convert not as named",
         {Kind::TAR_XZ},
         {{"addon.json", descriptorOf()},
          {"checksums.json", bytesOf(R"({"Theme.vgz":")" + std::string(64, 'a') + "\"}")},
          {"nsf/Theme.vgm", bytesOf("vgm ")}},
         "DAMAGED: nsf/Theme.vgm in famicom-nes is not the music its name says"},
        {"library not as named",
         {Kind::TAR_XZ},
         {{"addon.json", descriptorOf()}, {"nsf/lib.gsflib", bytesOf("PSF\x01")}},
         "DAMAGED: nsf/lib.gsflib in famicom-nes is not the music its name says"},
        {"stored library with a wrong Adler-32",
         {Kind::TAR_XZ},
         {{"addon.json", descriptorOf()},
          {"nsf/lib.gsflib",
           [] {
               Bytes program = orv::testing::storedZlib(bytesOf("program"));
               // The zlib stream ends with its Adler-32, so flipping one bit of the last byte
               // spoils the checksum and leaves the program intact. The header is right as well,
               // so the refusal is "is not whole" and not the one about the name.
               program.back() ^= 1;
               return orv::testing::psf({}, program);
           }()}},
         "DAMAGED: nsf/lib.gsflib in famicom-nes is not whole"},
    };
    for (const Refusal& row : table) {
        for (const Kind kind : row.kinds) {
            SCOPED_TRACE(row.name + (kind == Kind::ZIP ? " (zip)" : " (tar.xz)"));
            // Removes what an earlier row may have left, so that the check for a missing folder
            // speaks of this row.
            storage.packFiles.clear();
            EXPECT_EQ(unpack(packOf(kind, row.files)), row.expected);
            EXPECT_FALSE(storage.hasPack(ID));
            // Compares two booleans. The NEEDS_UPDATE row must keep its download, since the pack
            // itself is sound and a newer program could read it; every DAMAGED row must lose it.
            EXPECT_EQ(storage.downloads.contains(ID), row.expected.starts_with("NEEDS_UPDATE"))
                << "a damaged pack's download goes with it";
        }
    }
}

// Sizes at the limit, wrong magic, names, duplicates and claimed sizes. The zip with the
// unreadable name carries a descriptor for msx, yet the refusal is about the name: in a zip, names
// are looked at before the descriptor is judged.
TEST_F(PackUnpackerTest, TheEdgesOfBothKinds) {
    // addon.json of exactly 65,536 bytes is read.
    for (const Kind kind : {Kind::ZIP, Kind::TAR_XZ})
        EXPECT_EQ(unpack(packOf(kind, {{"addon.json", padded(descriptorOf(), 65'536)}})), "");

    // No zip, no xz: a zip that is not one.
    EXPECT_EQ(unpack(bytesOf("hello")), "DAMAGED: famicom-nes is not a zip archive");
    Bytes almostXz = xzOf(tarOf({{"addon.json", descriptorOf()}}));
    // The xz magic is six bytes and ends in 0x00. Changing the sixth means the pack is no longer
    // taken for xz, so it is tried as a zip and refused as one.
    almostXz[5] = 0x01;
    EXPECT_EQ(unpack(almostXz), "DAMAGED: famicom-nes is not a zip archive");

    // A zip name that is not UTF-8 after a good addon.json.
    EXPECT_EQ(unpack(zipOf({{"addon.json", descriptorOf("msx")}, {"nsf/\xff.nsf", nsf()}})),
              "DAMAGED: famicom-nes has a file whose name cannot be read");

    // Two zip entries of one path: the later content, placed once.
    Bytes other = nsf();
    // Byte 10 lies behind the five magic bytes: the file is still valid music but differs from the
    // first entry, which shows which of the two was kept.
    other[10] = 7;
    storage.packFiles.clear();
    EXPECT_EQ(unpack(zipOf({{"addon.json", descriptorOf()}, {"nsf/a.nsf", nsf()}, {"nsf/a.nsf", other}})), "");
    EXPECT_EQ(fileOf("nsf/a.nsf"), other);

    // checksums.json in a zip pack is read past.
    storage.packFiles.clear();
    EXPECT_EQ(unpack(zipOf({{"addon.json", descriptorOf()}, {"checksums.json", bytesOf("{}")}})), "");
    EXPECT_EQ(storage.pathsOf(ID), std::vector<std::string>{"addon.json"});

    // Tar entries whose size alone refuses them, before their data is read.
    const auto claimed = [](const std::string& path, std::int64_t size) {
        Bytes tar;
        orv::testing::addFile(tar, "addon.json", descriptorOf());
        // The header states a size but no data follows, nor any end of the archive. An unpacker
        // that tried to read the data first would run into the end of the tar and give another
        // refusal.
        orv::testing::addEntry(tar, orv::testing::TarHeader{.name = path, .size = size}, {});
        return xzOf(tar);
    };
    // 67,108,865 is 64 MiB plus one byte.
    EXPECT_EQ(unpack(claimed("checksums.json", 67'108'865)), "DAMAGED: famicom-nes's checksums.json cannot be read");
    // 34,607,105 is 33 MiB plus 4,096 plus one byte, so a library may be larger than the 8 MiB at
    // which other music is refused.
    EXPECT_EQ(unpack(claimed("nsf/lib.gsflib", 34'607'105)), "DAMAGED: nsf/lib.gsflib in famicom-nes cannot be read");
}

// The list names files without their folder, and case counts: Theme.vgz and THEME.vgz are two
// entries. nsf/Early.vgm stands before checksums.json and nsf/Other.vgm after it; neither is
// listed, so both stay VGM files.
TEST_F(PackUnpackerTest, AListedVgmFileBecomesItsGzippedVgzAndTheChecksumsListOnlyWhatWasConverted) {
    const std::string digest = std::string(64, 'c');
    // Missing.vgz has no file in the pack and must be absent from the list that is written. The
    // digests are repeated letters that match no content, so the test also shows that they are
    // carried over without being compared.
    const Bytes checksums = bytesOf(R"({"Theme.vgz":")" + digest + R"(","THEME.vgz":")" + std::string(64, 'd') +
                                    R"(","Missing.vgz":")" + std::string(64, 'e') + "\"}");
    const Bytes theme = vgm("theme");
    ASSERT_EQ(unpack(xzOf(tarOf({{"addon.json", descriptorOf()},
                                 {"nsf/Early.vgm", vgm("early")},
                                 {"checksums.json", checksums},
                                 {"nsf/Theme.vgm", theme},
                                 {"nsf/THEME.VGM", vgm("upper")},
                                 {"nsf/Other.vgm", vgm("unlisted")}}))),
              "");
    EXPECT_EQ(storage.pathsOf(ID), (std::vector<std::string>{"addon.json", "checksums.json", "nsf/Early.vgm",
                                                             "nsf/Other.vgm", "nsf/THEME.vgz", "nsf/Theme.vgz"}));
    // Compared after inflating, because the compressed bytes may differ from one zlib to another
    // while the content may not.
    EXPECT_EQ(orv::testing::inflateWrapped(fileOf("nsf/Theme.vgz"), 31), theme);
    EXPECT_EQ(orv::testing::inflateWrapped(fileOf("nsf/THEME.vgz"), 31), vgm("upper"));
    // The written list is in byte order, THEME before Theme, although the pack listed them the
    // other way round.
    const Bytes written = fileOf("checksums.json");
    EXPECT_EQ(std::string(written.begin(), written.end()),
              R"({"THEME.vgz":")" + std::string(64, 'd') + R"(","Theme.vgz":")" + digest + "\"}");

    // Nothing converted: no checksums.json of our own.
    storage.packFiles.clear();
    ASSERT_EQ(unpack(xzOf(tarOf({{"addon.json", descriptorOf()},
                                 {"checksums.json", bytesOf(R"({"Else.vgz":")" + digest + "\"}")},
                                 {"nsf/Theme.vgm", theme}}))),
              "");
    EXPECT_EQ(storage.pathsOf(ID), (std::vector<std::string>{"addon.json", "nsf/Theme.vgm"}));
}

// A library whose program sits in uncompressed zlib blocks is compressed and written under the
// same name. One that is already compressed must come out byte for byte as it went in.
TEST_F(PackUnpackerTest, AStoredLibraryIsRePackedUnderItsOwnNameAndACompressedOneKeptAsItIs) {
    const Bytes program = bytesOf("the program of the library, stored as it is");
    const Bytes stored = orv::testing::psf({1, 2}, orv::testing::storedZlib(program), bytesOf("[TAG]_lib=x"));
    const Bytes compressed = orv::testing::psf({}, orv::testing::rawDeflate(program));
    ASSERT_EQ(
        unpack(xzOf(tarOf({{"addon.json", descriptorOf()}, {"nsf/a.gsflib", stored}, {"nsf/b.gsflib", compressed}}))),
        "");
    const Bytes repacked = fileOf("nsf/a.gsflib");
    EXPECT_NE(repacked, stored);
    // The new file is no longer in the stored form, so the re-pack really compressed the program
    // and did not merely rewrite the header.
    EXPECT_FALSE(core::archive::StoredPsf::isStored(repacked));
    EXPECT_EQ(fileOf("nsf/b.gsflib"), compressed);
}

TEST_F(PackUnpackerTest, TheSplitOfAStoredLibraryAndThePermitsItsRePackHolds) {
    const Bytes program = bytesOf("0123456789");
    // The split takes the library apart into what the fixture put in: reserved bytes, program and
    // tail. The program comes back without its zlib wrapping, ready to be compressed.
    const auto parts = PackUnpacker::splitStoredPsf(orv::testing::psf({9}, orv::testing::storedZlib(program), {7}));
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->program, program);
    EXPECT_EQ(parts->reserved, Bytes{9});
    EXPECT_EQ(parts->tail, Bytes{7});
    // The same version byte that isMusicAsNamed wants after PSF in a .gsflib.
    EXPECT_EQ(parts->version, 0x22);

    // Two stored blocks, then a block of another type; extra bytes before the Adler-32.
    Bytes twoBlocks{0x78, 0x01, 0x00, 0x01, 0x00, 0xFE, 0xFF, 'a', 0x03};
    // After the zlib header comes a stored block that is not the last: length 1 (01 00), its
    // complement (FE FF) and the byte 'a'. The 0x03 then opens a final block of type 1, fixed
    // Huffman codes, so the program is not stored throughout and the split gives nothing.
    EXPECT_FALSE(PackUnpacker::splitStoredPsf(orv::testing::psf({}, twoBlocks)));
    Bytes extra = orv::testing::storedZlib(program);
    // Lands between the last block and the four checksum bytes. Program and checksum are both
    // right, yet the split refuses it: the Adler-32 must follow the last block directly.
    extra.insert(extra.end() - 4, 0x00);
    EXPECT_FALSE(PackUnpacker::splitStoredPsf(orv::testing::psf({}, extra)));

    constexpr std::int64_t MiB = 1024 * 1024;
    // The four values fit one unit for each 8 MiB begun: 100 bytes take 1, 20 MiB is 2.5 times 8
    // and takes 3, 32 MiB takes exactly 4, and 4,096 bytes more begin a fifth.
    EXPECT_EQ(PackUnpacker::repackUnits(100), 1u);
    EXPECT_EQ(PackUnpacker::repackUnits(20 * MiB), 3u);
    EXPECT_EQ(PackUnpacker::repackUnits(32 * MiB), 4u);
    EXPECT_EQ(PackUnpacker::repackUnits(32 * MiB + 4096), 5u);

    // The largest program the split takes, and one byte more.
    const auto blocksOf = [](std::int64_t size) {
        // Builds a valid stored library of any size above zero, so that size is the one thing that
        // can refuse it.
        Bytes zlib{0x78, 0x01};
        const Bytes data(static_cast<std::size_t>(size), 0x5A);
        // A stored block gives its length in 16 bits, so it holds at most 65,535 bytes. 32 MiB +
        // 4,096 is 33,558,528 bytes: 512 full blocks and a last one of 4,608.
        for (std::int64_t at = 0; at < size; at += 65'535) {
            const auto n = static_cast<std::uint32_t>(std::min<std::int64_t>(65'535, size - at));
            // The first byte of a block is 1 for the last block and 0 for the others. Its length
            // follows, then the complement of the length, which a reader uses to check it.
            zlib.push_back(at + n == size ? 1 : 0);
            orv::testing::put16(zlib, n);
            orv::testing::put16(zlib, ~n & 0xFFFF);
            zlib.insert(zlib.end(), data.begin() + at, data.begin() + at + n);
        }
        const auto adler = static_cast<std::uint32_t>(core::archive::StoredPsf::adler32(data));
        // zlib stores the Adler-32 with the highest byte first, unlike the block lengths, so the
        // shift runs from 24 down to 0.
        for (int shift = 24; shift >= 0; shift -= 8)
            zlib.push_back(static_cast<std::uint8_t>(adler >> shift));
        return orv::testing::psf({}, zlib);
    };
    const auto largest = PackUnpacker::splitStoredPsf(blocksOf(32 * MiB + 4096));
    ASSERT_TRUE(largest);
    EXPECT_EQ(PackUnpacker::repackUnits(static_cast<std::int64_t>(largest->program.size())), 5u);
    EXPECT_FALSE(PackUnpacker::splitStoredPsf(blocksOf(32 * MiB + 4097)));
}

// Eight listed files are converted while the gzip function counts how many have started and are
// not yet written. A compressed result still waiting for its write counts too, since it holds
// memory just the same.
TEST_F(PackUnpackerTest, AtMostFourConversionsRunAndAFifthWaitsForAWrite) {
    std::mutex mutex;
    int started = 0;
    int mostAtOnce = 0;
    // Holds the first four conversions until all of them have begun. The count thus reaches 4 on
    // every run and does not depend on how fast the threads are.
    std::latch firstFour(4);
    gzip = [&](std::span<const std::uint8_t> bytes) {
        int now;
        {
            std::lock_guard lock(mutex);
            // Starts minus finished writes. With four started and none written this is 4; a fifth
            // that waits for a write gives 5 - 1 = 4, while one that did not wait would give 5 and
            // fail the test. It works because addon.json is written last and does not count in
            // between.
            now = ++started - storage.writes;
            mostAtOnce = std::max(mostAtOnce, now);
        }
        if (started <= 4)
            firstFour.arrive_and_wait();
        return core::archive::platformGzip(bytes);
    };
    Files files{{"addon.json", descriptorOf()}};
    std::string listed = "{";
    for (int i = 0; i < 8; ++i)
        listed += (i == 0 ? "\"" : ",\"") + std::to_string(i) + R"(.vgz":")" + std::string(64, 'a') + "\"";
    files.emplace_back("checksums.json", bytesOf(listed + "}"));
    for (int i = 0; i < 8; ++i)
        files.emplace_back("nsf/" + std::to_string(i) + ".vgm", vgm(std::to_string(i)));
    ASSERT_EQ(unpack(xzOf(tarOf(files))), "");
    EXPECT_EQ(started, 8);
    EXPECT_EQ(mostAtOnce, 4);
}

// Forty listed files give the loop far more work than can be running when the first write fails,
// so stopping early shows in the number of conversions.
TEST_F(PackUnpackerTest, AFullDiskInAConversionEndsTheUnpackWithNoSpaceAndStopsTheLoop) {
    Files files{{"addon.json", descriptorOf()}};
    std::string listed = "{";
    for (int i = 0; i < 40; ++i)
        listed += (i == 0 ? "\"" : ",\"") + std::to_string(i) + R"(.vgz":")" + std::string(64, 'a') + "\"";
    files.emplace_back("checksums.json", bytesOf(listed + "}"));
    for (int i = 0; i < 40; ++i)
        files.emplace_back("nsf/" + std::to_string(i) + ".vgm", vgm(std::to_string(i)));
    std::atomic<int> compressed{0};
    // Every conversion but the first waits until a write has failed, so the failure comes while the loop still
    // has most of the files ahead of it.
    gzip = [&](std::span<const std::uint8_t> bytes) {
        // The first conversion goes through and its write is the one that fails. The later ones
        // wait for that failure, so they cannot use up the files before it happens.
        if (++compressed > 1)
            storage.awaitFailedWrite();
        return core::archive::platformGzip(bytes);
    };
    // The first write is a converted file and not addon.json, which comes last.
    storage.failWriteAt = 1;
    EXPECT_EQ(unpack(xzOf(tarOf(files))), "NO_SPACE: Storage: No space left on device");
    EXPECT_LT(compressed.load(), 40) << "the loop stopped launching";
    EXPECT_FALSE(storage.hasPack(ID));
    // A full disk says nothing against the pack, so the folder goes but the download is kept,
    // unlike after DAMAGED.
    EXPECT_TRUE(storage.downloads.contains(ID)) << "the download stays for the next attempt";
}

TEST_F(PackUnpackerTest, ADamagedXzEndIsRefusedThoughEveryFileWasWritten) {
    Bytes pack = xzOf(tarOf({{"addon.json", descriptorOf()}, {"nsf/Song.nsf", nsf()}}));
    // The footer ends with two flag bytes and the two magic bytes "YZ". The third byte from the
    // end is the second flag byte, so the magic still matches but the flags do not.
    pack[pack.size() - 3] ^= 0xFF;  // the stream footer
    const std::string refusal = unpack(pack);
    EXPECT_TRUE(refusal.starts_with("DAMAGED: famicom-nes cannot be unpacked: Not an xz file this reads: ")) << refusal;
    // Proves that the refusal came after writing had begun, which gives the next check its
    // meaning: the folder existed and was deleted.
    EXPECT_GE(storage.writes, 1) << "the file was written before the end was read";
    EXPECT_FALSE(storage.hasPack(ID));
}

// Three failures on one storage, each switched on before an unpack and off again before the next,
// so that one failure does not cover another.
TEST_F(PackUnpackerTest, WhatAFailedUnpackDeletes) {
    // Two files make two writes: the song first, addon.json second. Failing the second leaves a
    // folder with a song in it to clean up.
    const Bytes good = packOf(Kind::ZIP, {{"addon.json", descriptorOf()}, {"nsf/Song.nsf", nsf()}});
    // A write that fails: NO_SPACE, the folder goes, the download stays.
    storage.failWriteAt = 2;
    EXPECT_EQ(unpack(good), "NO_SPACE: Storage: No space left on device");
    EXPECT_FALSE(storage.hasPack(ID));
    EXPECT_TRUE(storage.downloads.contains(ID));
    storage.failWriteAt = 0;
    // The first bytes cannot be read: INTERRUPTED, the download stays.
    storage.failReadDownload = true;
    EXPECT_EQ(unpack(good), "INTERRUPTED: Storage: Input/output error");
    EXPECT_TRUE(storage.downloads.contains(ID));
    storage.failReadDownload = false;
    // The folder cannot be cleared: reported as it is, nothing else deleted.
    storage.failDeletePack = true;
    // The failed unpacks above have already deleted things, so both counters start again at zero
    // for the checks below.
    storage.deleteDownloadCalls = 0;
    storage.deletePackCalls = 0;
    EXPECT_EQ(unpack(good), "NO_SPACE: Storage: Device or resource busy");
    // One call means that the unpack stopped at the failed clearing and did not try to delete the
    // folder again while handling the error.
    EXPECT_EQ(storage.deletePackCalls, 1);
    EXPECT_EQ(storage.deleteDownloadCalls, 0);
}

// The extension picks the magic and is matched in either case; an unknown one such as .txt is
// refused whatever the bytes. A KSS file also needs 16 bytes: the magic and 12 more pass, the
// magic and 11 do not. An SPC must match beyond its first words, so a text cut after "Dat" is
// refused.
TEST(IsMusicAsNamed, ComparesTheMagicOfTheFormatTheNameSays) {
    const struct {
        std::string name;
        std::string bytes;
        bool music;
    } table[]{
        {"a.nsf", "NESM\x1A", true},
        {"a.NSF", "NESM", false},
        {"a.nsfe", "NSFE", true},
        {"a.spc", "SNES-SPC700 Sound File Data v0.30", true},
        {"a.spc", "SNES-SPC700 Sound File Dat", false},
        {"a.spc", "SNES-SPC700", false},
        {"a.gbs", "GBS", true},
        {"a.vgm", "Vgm ", true},
        {"a.VGM", "\x1F\x8B", false},
        {"a.vgz", "\x1F\x8B", true},
        {"a.vgz", "Vgm ", false},
        {"a.VGZ", "\x1F\x8B", true},
        {"a.hes", "HESM", true},
        {"a.gsf", "PSF\x22", true},
        {"a.minigsf", "PSF\x22", true},
        {"a.gsflib", "PSF\x22", true},
        {"a.gsflib", "PSF\x01", false},
        {"a.sgc", "SGC\x1A", true},
        {"a.kss", "KSCC" + std::string(12, '\0'), true},
        {"a.kss", "KSSX" + std::string(12, '\0'), true},
        {"a.kss", "KSCC" + std::string(11, '\0'), false},
        {"a.txt", "NESM\x1A", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(PackUnpacker::isMusicAsNamed(row.name, bytesOf(row.bytes)), row.music)
            << row.name << " " << row.bytes;
    }
}

}  // namespace
}  // namespace orv::services::addons
