/*
 * These tests pin down how a ZIP archive is opened, listed and read, and what is refused. A
 * FixtureZip describes an archive, sound or damaged on purpose, and its bytes go through an
 * in-memory source into ZipArchive::open. The entries of the opened archive are then handed back
 * to its read method with a byte limit. Refusals come at two stages, both as an empty optional:
 * open gives one when the end record or the directory cannot be used, read when a single entry
 * cannot be delivered whole and correct.
 */
#include "core/archive/ZipArchive.hpp"

#include <gtest/gtest.h>

#include "testing/ZipFixture.hpp"

namespace orv::core::archive {
namespace {

using orv::testing::bytesOf;
using orv::testing::FixtureEntry;
using orv::testing::FixtureZip;

// The archive is read after this function has returned, so it has to keep the source alive by
// itself: nothing here holds on to the shared pointer.
std::optional<ZipArchive> openBytes(std::vector<uint8_t> bytes) {
    return ZipArchive::open(std::make_shared<ByteArrayZipSource>(std::move(bytes)));
}

// Repetition makes the result shrink well under deflate, which the test comparing compressed and
// full size needs. "chip tune " 500 times gives 5000 bytes.
std::vector<uint8_t> repeated(std::string_view text, size_t times) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < times; ++i) {
        out.insert(out.end(), text.begin(), text.end());
    }
    return out;
}

// Counts the reads made through it and can serve fewer bytes than asked.
class CountingSource final : public ZipSource {
  public:
    explicit CountingSource(std::vector<uint8_t> bytes) : inner_(std::move(bytes)) {}
    int64_t size() override { return inner_.size(); }
    std::vector<uint8_t> read(int64_t offset, int32_t count) override {
        // Counted before the bytes are fetched, so a read that is cut short counts too.
        ++reads;
        std::vector<uint8_t> bytes = inner_.read(offset, count);
        // A result no longer than shortBy passes through whole, which also keeps the subtraction
        // from wrapping below zero. With shortBy at 1, a read of 22 bytes returns 21, but a read
        // of 1 byte still returns 1.
        if (bytes.size() > shortBy) {
            bytes.resize(bytes.size() - shortBy);
        }
        return bytes;
    }
    int reads = 0;
    // Public and changeable at any time: the tests keep their own pointer to the source, so a new
    // value also affects an archive that is already open.
    size_t shortBy = 0;

  private:
    ByteArrayZipSource inner_;
};

TEST(ByteArrayZipSource, ClampsEveryRangeToTheBytesHeld) {
    ByteArrayZipSource source(bytesOf("abcdef"));
    struct Case {
        int64_t offset;
        int32_t count;
        std::string expected;
    };
    // A range past the end is cut, so offset 4 with count 100 leaves "ef". A negative offset moves
    // to 0 without shortening the count: -3 with 4 gives "abcd", not "a". Zero and negative counts
    // give nothing. In the last case offset plus count exceeds the int64_t range, so the end of
    // the range cannot be found by plain addition.
    for (const Case& c : {Case{0, 6, "abcdef"}, Case{2, 2, "cd"}, Case{4, 100, "ef"}, Case{6, 1, ""}, Case{99, 5, ""},
                          Case{-3, 4, "abcd"}, Case{1, 0, ""}, Case{1, -4, ""}, Case{INT64_MAX - 2, INT32_MAX, ""}}) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(source.read(c.offset, c.count), bytesOf(c.expected));
    }
    EXPECT_EQ(source.size(), 6);
}

TEST(ZipArchive, ListsFilesInDirectoryOrderAndReadsThem) {
    const std::vector<uint8_t> music = repeated("chip tune ", 500);
    FixtureZip zip{
        .entries = {
            {.name = "music/", .data = {}, .method = 0},
            {.name = "music/track.nsf", .data = music},
            {.name = "readme.txt", .data = bytesOf("hello"), .method = 0},
            {.name = "win\\folder\\", .data = {}, .method = 0},
            {.name = "win\\folder\\song.spc", .data = bytesOf("spc data")},
            {.name = "caf\xE9.nsf", .data = bytesOf("latin-1 name"), .method = 0},
            {.name = "late.vgm", .data = bytesOf("descriptor"), .descriptorStyle = true, .localExtra = "xtra"},
            {.name = "folder/ ", .data = bytesOf("blank name"), .method = 0},
        }};
    const std::optional<ZipArchive> archive = openBytes(zip.bytes());
    ASSERT_TRUE(archive);
    const std::vector<ZipArchive::Entry>& entries = archive->entries();
    // Eight entries go in and six come out: the two whose names end in a slash or a backslash are
    // folders and are not listed.
    ASSERT_EQ(entries.size(), 6u);
    struct Expected {
        std::optional<std::string> path;
        std::optional<std::string> name;
        std::string data;
    };
    // The path and the name can be missing independently. The byte E9 followed by a dot is not
    // valid UTF-8, so that entry has neither, while "folder/ " keeps its path but has no name
    // because only a blank follows the slash. Both still read, as reading does not depend on a
    // usable name.
    const std::vector<Expected> expected{
        {"music/track.nsf", "track.nsf", std::string(music.begin(), music.end())},
        {"readme.txt", "readme.txt", "hello"},
        {"win\\folder\\song.spc", "song.spc", "spc data"},
        {std::nullopt, std::nullopt, "latin-1 name"},
        {"late.vgm", "late.vgm", "descriptor"},
        {"folder/ ", std::nullopt, "blank name"},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].path, expected[i].path);
        EXPECT_EQ(entries[i].name(), expected[i].name);
        EXPECT_EQ(archive->read(entries[i], 1 << 20), bytesOf(expected[i].data));
    }
    // This entry sets no method in the fixture, so 8, deflate, is what the fixture writes by
    // default.
    EXPECT_EQ(entries[0].method, 8);
    EXPECT_EQ(entries[0].size, static_cast<int64_t>(music.size()));
    EXPECT_LT(entries[0].compressedSize, entries[0].size);
    EXPECT_EQ(entries[1].method, 0);
    EXPECT_EQ(entries[1].crc, static_cast<int32_t>(testing::zlibCrc(bytesOf("hello"))));
    EXPECT_FALSE(entries[1].encrypted);
}

TEST(ZipArchive, OpenMakesTwoReadsAndReadTwoMore) {
    auto source = std::make_shared<CountingSource>(
        FixtureZip{.entries = {{.name = "a.nsf", .data = bytesOf("abc")}}, .comment = "pack"}.bytes());
    const std::optional<ZipArchive> archive = ZipArchive::open(source);
    ASSERT_TRUE(archive);
    // The counter is never reset, so the 4 below is these two reads plus two for the entry.
    EXPECT_EQ(source->reads, 2);
    EXPECT_EQ(archive->read(archive->entries().at(0), 100), bytesOf("abc"));
    EXPECT_EQ(source->reads, 4);
}

TEST(ZipArchive, ShortReadsOfTheSourceAreRefusals) {
    const std::vector<uint8_t> bytes = FixtureZip{.entries = {{.name = "a.nsf", .data = bytesOf("abc")}}}.bytes();
    auto source = std::make_shared<CountingSource>(bytes);
    source->shortBy = 1;
    // One missing byte is enough to refuse: a short answer must not be taken for a smaller
    // archive.
    EXPECT_FALSE(ZipArchive::open(source));
    source->shortBy = 0;
    const std::optional<ZipArchive> archive = ZipArchive::open(source);
    ASSERT_TRUE(archive);
    // Set only after a successful open, so that the failure below comes from reading the entry.
    source->shortBy = 1;
    EXPECT_EQ(archive->read(archive->entries().at(0), 100), std::nullopt);
}

TEST(ZipArchive, FindsTheEndRecordNearestTheEndWhoseCommentFits) {
    const FixtureEntry entry{.name = "a.nsf", .data = bytesOf("abc")};
    // A comment of the longest length.
    const std::optional<ZipArchive> longest =
        openBytes(FixtureZip{.entries = {entry}, .comment = std::string(65535, 'c')}.bytes());
    ASSERT_TRUE(longest);
    EXPECT_EQ(longest->entries().size(), 1u);
    // Bytes after a shorter comment are tolerated.
    const std::optional<ZipArchive> trailing = openBytes(
        FixtureZip{.entries = {entry}, .comment = "short", .trailing = std::vector<uint8_t>(100, 0xAB)}.bytes());
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing->entries().size(), 1u);

    // A comment that holds an end record of an empty archive. Its own comment length decides whether it fits.
    const auto commentWithEndRecord = [](uint16_t innerCommentLength) {
        // A 22-byte end record with all counts, sizes and offsets zero, then 10 bytes of filler:
        // 32 bytes that become the comment of the real record.
        std::vector<uint8_t> fake;
        testing::put32(fake, 0x06054b50);
        testing::put16(fake, 0);
        testing::put16(fake, 0);
        testing::put16(fake, 0);
        testing::put16(fake, 0);
        testing::put32(fake, 0);
        testing::put32(fake, 0);
        testing::put16(fake, innerCommentLength);
        fake.insert(fake.end(), 10, 'x');
        return std::string(fake.begin(), fake.end());
    };
    // The inner record's comment of 10 bytes ends exactly at the end of the file, so it fits.
    // Being nearer the end, it wins over the real record, and the archive appears empty.
    const std::optional<ZipArchive> innerFits =
        openBytes(FixtureZip{.entries = {entry}, .comment = commentWithEndRecord(10)}.bytes());
    ASSERT_TRUE(innerFits);
    EXPECT_TRUE(innerFits->entries().empty());
    // With 11 the inner comment would run one byte past the end of the file, so the search goes on
    // backwards to the real record and its one entry.
    const std::optional<ZipArchive> innerTooLong =
        openBytes(FixtureZip{.entries = {entry}, .comment = commentWithEndRecord(11)}.bytes());
    ASSERT_TRUE(innerTooLong);
    EXPECT_EQ(innerTooLong->entries().size(), 1u);
}

TEST(ZipArchive, ZeroEntriesIsAnEmptyArchive) {
    const std::optional<ZipArchive> archive = openBytes(FixtureZip{}.bytes());
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->entries().empty());
    // Without entries or a comment, only the fixed part of the end record remains, 22 bytes.
    EXPECT_EQ(FixtureZip{}.bytes().size(), 22u);
}

TEST(ZipArchive, RefusesWhatItCannotUse) {
    const FixtureEntry entry{.name = "a.nsf", .data = bytesOf("abc")};
    const std::vector<uint8_t> good = FixtureZip{.entries = {entry}}.bytes();
    std::vector<uint8_t> noSignature = good;
    // With no comment, the end record starts 22 bytes before the end, so this overwrites the first
    // byte of its signature.
    noSignature[noSignature.size() - 22] = 'Q';
    std::vector<uint8_t> farSignature = good;
    // The record now starts 22 + 65536 = 65558 bytes before the end, one more than the longest
    // comment allows (22 + 65535).
    farSignature.insert(farSignature.end(), 65536, 0);  // the end record is beyond the search window
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // In the ZIP format, a 32-bit field of all ones says that the real value is in a ZIP64 record.
    // Such entries make the whole archive refused, not just the entry.
    FixtureEntry zip64Size = entry;
    zip64Size.size = 0xFFFFFFFF;
    FixtureEntry zip64Offset = entry;
    zip64Offset.headerOffset = 0xFFFFFFFF;
    const std::vector<Case> cases{
        {"empty", {}},
        {"21 bytes", std::vector<uint8_t>(good.end() - 21, good.end())},
        {"no end record", noSignature},
        {"end record too far back", farSignature},
        {"more entries claimed than held", FixtureZip{.entries = {entry}, .claimedCount = 2}.bytes()},
        {"ZIP64 entry count", FixtureZip{.entries = {entry}, .claimedCount = 0xFFFF}.bytes()},
        {"ZIP64 directory offset", FixtureZip{.entries = {entry}, .claimedDirectoryOffset = 0xFFFFFFFF}.bytes()},
        {"directory past the end record", FixtureZip{.entries = {entry}, .claimedDirectorySize = 47}.bytes()},
        {"directory of 2^31 bytes", FixtureZip{.entries = {entry}, .claimedDirectorySize = 0x80000000}.bytes()},
        {"directory offset off the start", FixtureZip{.entries = {entry}, .claimedDirectoryOffset = 1}.bytes()},
        {"ZIP64 entry size", FixtureZip{.entries = {zip64Size}}.bytes()},
        {"ZIP64 entry offset", FixtureZip{.entries = {zip64Offset}}.bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(openBytes(c.bytes));
    }
}

TEST(ZipArchive, ReadHonoursTheByteLimit) {
    const std::vector<uint8_t> data = repeated("0123456789", 100);
    for (const uint16_t method : {uint16_t{0}, uint16_t{8}}) {
        SCOPED_TRACE(method);
        const std::optional<ZipArchive> archive =
            openBytes(FixtureZip{.entries = {{.name = "a", .data = data, .method = method}}}.bytes());
        ASSERT_TRUE(archive);
        const ZipArchive::Entry& entry = archive->entries().at(0);
        // The limit is inclusive: 1000 bytes fit a limit of 1000. One less gives no data at all,
        // not the first 999 bytes.
        EXPECT_EQ(archive->read(entry, 1000), data);
        EXPECT_EQ(archive->read(entry, 999), std::nullopt);
        EXPECT_EQ(archive->read(entry, 0), std::nullopt);
    }
}

TEST(ZipArchive, ReadRefusesDamagedOrUnsupportedEntries) {
    const std::vector<uint8_t> data = repeated("abcdefgh", 200);  // 1600 bytes
    const FixtureEntry deflated{.name = "a", .data = data};
    const uint32_t crc = testing::zlibCrc(data);
    struct Case {
        const char* what;
        FixtureEntry entry;
        int32_t maxBytes = 1 << 20;
    };
    // Each variant differs from a readable entry in one respect, so that the refusal can be traced
    // to it.
    FixtureEntry inflatesLonger = deflated;
    inflatesLonger.size = 1599;
    FixtureEntry inflatesShorter = deflated;
    inflatesShorter.size = 1601;
    FixtureEntry wrongCrc = deflated;
    wrongCrc.crc = crc ^ 1;
    FixtureEntry storedSizesDiffer{.name = "a", .data = data, .method = 0, .size = 1599};
    FixtureEntry encrypted = deflated;
    encrypted.flags = 1;
    FixtureEntry otherMethod{.name = "a", .data = data, .method = 12};
    FixtureEntry corrupt = deflated;
    // The first three bits of FF mark a final block of the reserved type 3, so inflating fails at
    // the very start.
    corrupt.payload = std::vector<uint8_t>(40, 0xFF);
    FixtureEntry truncated = deflated;
    truncated.payload = testing::rawDeflate(data);
    truncated.payload->resize(truncated.payload->size() / 2);
    FixtureEntry badLocalHeader = deflated;
    badLocalHeader.headerOffset = 1;
    FixtureEntry pastTheEnd = deflated;
    // Still below the default limit of 1048576, so the refusal comes from the missing data and not
    // from the limit.
    pastTheEnd.compressedSize = 1000000;
    const std::vector<Case> cases{
        {"inflates to more than its size", inflatesLonger},
        {"inflates to less than its size", inflatesShorter},
        {"CRC-32 differs", wrongCrc},
        {"stored sizes differ", storedSizesDiffer},
        {"encrypted", encrypted},
        {"method 12", otherMethod},
        {"corrupt deflate data", corrupt},
        {"truncated deflate data", truncated},
        {"no local header at the offset", badLocalHeader},
        {"data past the end of the source", pastTheEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<ZipArchive> archive = openBytes(FixtureZip{.entries = {c.entry}}.bytes());
        // The damage does not stop the archive from opening; it shows only when the entry is read.
        ASSERT_TRUE(archive);
        EXPECT_EQ(archive->read(archive->entries().at(0), c.maxBytes), std::nullopt);
    }
}

TEST(ZipArchive, CompressedSizeMayPassTheLimitOnlyByTheSlack) {
    // Deflate data followed by 3000 unused bytes: the entry reads, but its compressed size counts against the limit
    // plus 1 % plus 1024.
    const std::vector<uint8_t> data = repeated("abcdefgh", 200);
    std::vector<uint8_t> payload = testing::rawDeflate(data);
    payload.insert(payload.end(), 3000, 0);
    const auto compressed = static_cast<int32_t>(payload.size());
    const std::optional<ZipArchive> archive =
        openBytes(FixtureZip{.entries = {{.name = "a", .data = data, .payload = payload}}}.bytes());
    ASSERT_TRUE(archive);
    const ZipArchive::Entry& entry = archive->entries().at(0);
    // The smallest limit whose slack still covers the compressed size, found by the same arithmetic.
    int32_t limit = 1600;
    // The division drops the fraction, so the limit is found by counting up. For a payload of 3020
    // bytes the result would be 1977, as 1977 + 19 + 1024 = 3020. The payload is over 3000 bytes
    // and 1600 allows only 2640, so the loop always raises the limit.
    while (limit + limit / 100 + 1024 < compressed) {
        ++limit;
    }
    EXPECT_EQ(archive->read(entry, limit), data);
    // This limit is still at least 1600, enough for the inflated data, so only the compressed size
    // can cause the refusal.
    EXPECT_EQ(archive->read(entry, limit - 1), std::nullopt);
}

}  // namespace
}  // namespace orv::core::archive
