/*
 * Checks TarReader, which pulls an archive from a source function piece by piece and hands out its
 * regular files: next moves to a file and read gives its data. The tests build archives in memory,
 * mostly from fixture entries, and feed them through piecesOf, whose piece sizes need not match
 * the 512-byte blocks of the format. walk collects files as path and data, and messageOf turns a
 * refusal into text to compare. The last test uses a source that throws, to show that its
 * exceptions are left alone.
 */
#include "core/archive/TarReader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/archive/PackFormatException.hpp"
#include "testing/TarFixture.hpp"

namespace orv::core::archive {
namespace {

using orv::testing::addEnd;
using orv::testing::addEntry;
using orv::testing::addFile;
using orv::testing::addLongName;
using orv::testing::addPax;
using orv::testing::bytesOf;
using orv::testing::paxRecord;
using orv::testing::TarHeader;

// Hands out `bytes` in pieces of `pieceSize` bytes, an empty piece between every two, then nullopt. Fails the test
// when asked again after the end.
TarReader::Source piecesOf(std::vector<uint8_t> bytes, size_t pieceSize = 4096) {
    struct State {
        std::vector<uint8_t> bytes;
        size_t at = 0;
        bool empty = false;
        bool ended = false;
    };
    // The state is shared through a pointer because std::function copies its target; copies of the
    // source must go on from one common position.
    auto state = std::make_shared<State>(State{std::move(bytes)});
    return [state, pieceSize]() -> std::optional<std::vector<uint8_t>> {
        EXPECT_FALSE(state->ended) << "the source was asked again after its end";
        // Tested before the end, so an empty piece also follows the last data. Five bytes in
        // pieces of 2 come out as 2, 0, 2, 0, 1, 0 bytes and then nullopt. A reader that takes an
        // empty piece for the end would stop too early.
        if (state->empty) {
            state->empty = false;
            return std::vector<uint8_t>{};
        }
        if (state->at == state->bytes.size()) {
            // From here on a further call fails the test, so a reader has to remember that the
            // source has ended.
            state->ended = true;
            return std::nullopt;
        }
        const size_t n = std::min(pieceSize, state->bytes.size() - state->at);
        std::vector<uint8_t> piece(state->bytes.begin() + static_cast<std::ptrdiff_t>(state->at),
                                   state->bytes.begin() + static_cast<std::ptrdiff_t>(state->at + n));
        state->at += n;
        state->empty = true;
        return piece;
    };
}

std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const PackFormatException& e) {
        return e.what();
    }
    return "no exception";
}

// Every file of the archive as path and data, reading those whose index `read` selects.
std::vector<std::pair<std::string, std::string>> walk(
    TarReader& reader, const std::function<bool(size_t)>& read = [](size_t) { return true; }) {
    std::vector<std::pair<std::string, std::string>> files;
    while (std::optional<TarReader::Entry> entry = reader.next()) {
        // Kept when the file is not read, so that a skipped file still shows its size in the
        // result.
        std::string data = "(skipped " + std::to_string(entry->size) + ")";
        // One pair is added per turn, so `files.size()` is the index of the current file.
        // Directories never reach this loop and are not counted.
        if (read(files.size())) {
            const std::vector<uint8_t> bytes = reader.read();
            EXPECT_EQ(static_cast<int64_t>(bytes.size()), entry->size);
            data.assign(bytes.begin(), bytes.end());
        }
        files.emplace_back(entry->path, data);
    }
    return files;
}

// Ends inside the second 512-byte block, so 24 bytes of padding follow it in the archive.
const std::string THOUSAND(1000, 'k');

// Seven entries that give six files. The directory is passed over; the prefix "nsf" and the name
// "a.nsf" join to "nsf/a.nsf"; the types '\0' and '7' count as regular files. The 512 bytes of
// contig.nsf fill their block exactly and need no padding, and empty.txt has no data blocks at
// all.
std::vector<uint8_t> sampleArchive() {
    std::vector<uint8_t> tar;
    addEntry(tar, TarHeader{.name = "nsf/", .type = '5'}, {});
    addFile(tar, "nsf/one.nsf", bytesOf(THOUSAND));
    addEntry(tar, TarHeader{.name = "a.nsf", .size = 3, .prefix = "nsf"}, bytesOf("abc"));
    addEntry(tar, TarHeader{.name = "old.nsf", .size = 2, .type = '\0'}, bytesOf("xy"));
    addEntry(tar, TarHeader{.name = "contig.nsf", .size = 512, .type = '7'}, std::vector<uint8_t>(512, 'c'));
    addFile(tar, "empty.txt", {});
    addFile(tar, "addon.json", bytesOf("{}"));
    addEnd(tar);
    return tar;
}

TEST(TarReader, WalksRegularFilesInAnyPieceSizes) {
    // Sizes 1, 7 and 511 split headers and data at changing places, 512 matches the blocks, and
    // 100000 puts many blocks into one piece.
    for (const size_t pieceSize : {size_t{1}, size_t{7}, size_t{511}, size_t{512}, size_t{100000}}) {
        SCOPED_TRACE(pieceSize);
        TarReader reader(piecesOf(sampleArchive(), pieceSize));
        const std::vector<std::pair<std::string, std::string>> expected{
            {"nsf/one.nsf", THOUSAND}, {"nsf/a.nsf", "abc"}, {"old.nsf", "xy"}, {"contig.nsf", std::string(512, 'c')},
            {"empty.txt", ""},         {"addon.json", "{}"},
        };
        EXPECT_EQ(walk(reader), expected);
        // The end is lasting: asking again gives nullopt once more.
        EXPECT_EQ(reader.next(), std::nullopt);
    }
}

TEST(TarReader, SkipsWhatIsNotRead) {
    TarReader reader(piecesOf(sampleArchive(), 100));
    // Reads the files at indexes 1, 3 and 5. The right data for them shows that next passes over
    // exactly the unread data and its padding, here across several pieces of 100 bytes.
    const auto files = walk(reader, [](size_t index) { return index % 2 == 1; });
    ASSERT_EQ(files.size(), 6u);
    EXPECT_EQ(files[0], (std::pair<std::string, std::string>{"nsf/one.nsf", "(skipped 1000)"}));
    EXPECT_EQ(files[1], (std::pair<std::string, std::string>{"nsf/a.nsf", "abc"}));
    EXPECT_EQ(files[5], (std::pair<std::string, std::string>{"addon.json", "{}"}));
}

TEST(TarReader, ReadGivesTheDataOnce) {
    TarReader reader(piecesOf(sampleArchive()));
    ASSERT_EQ(reader.next(), (TarReader::Entry{"nsf/one.nsf", 1000}));
    EXPECT_EQ(reader.read().size(), 1000u);
    // The data was used up by the first read, so a second gives nothing and does not run on into
    // the padding or the next header. The following next still finds its header in the right
    // place.
    EXPECT_TRUE(reader.read().empty());
    EXPECT_EQ(reader.next(), (TarReader::Entry{"nsf/a.nsf", 3}));
}

TEST(TarReader, EndsAtTheEndOfTheDataOrAtOneZeroBlock) {
    std::vector<uint8_t> noZeroBlocks;
    // No end marker is added here: the data stops after the last file, which counts as a proper
    // end.
    addFile(noZeroBlocks, "a.nsf", bytesOf("abc"));
    TarReader plainEnd(piecesOf(noZeroBlocks));
    EXPECT_EQ(walk(plainEnd).size(), 1u);

    // After one zero block nothing is read: the source would fail the test if it were asked again.
    std::vector<uint8_t> zeroBlock = noZeroBlocks;
    zeroBlock.insert(zeroBlock.end(), 512, 0);
    bool askedAfterZeroBlock = false;
    // The whole archive comes in a single piece, so a second call can only come from a reader that
    // goes on after the zero block.
    TarReader::Source pieces = piecesOf(zeroBlock, zeroBlock.size());
    size_t calls = 0;
    TarReader reader([&]() -> std::optional<std::vector<uint8_t>> {
        if (++calls > 1) {
            askedAfterZeroBlock = true;
            return bytesOf("garbage that is no header");
        }
        return pieces();
    });
    EXPECT_EQ(walk(reader).size(), 1u);
    EXPECT_FALSE(askedAfterZeroBlock);
}

TEST(TarReader, FilesNameCarriersNameTheNextFileOnly) {
    // 6 + 150 + 4 = 160 bytes, more than the 100-byte name field of a header can hold, which is
    // why a carrier entry has to bring it.
    const std::string longName = "music/" + std::string(150, 'n') + ".nsf";
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> build;
        std::vector<std::string> paths;
    };
    // A name from a carrier waits for the next entry and is then used up, so "b" in the first case
    // keeps its own name. The last case has no ustar magic, so the bytes at 345 must not be joined
    // to the name as a prefix.
    const std::vector<Case> cases{
        {"GNU long name",
         [&](auto& tar) { addLongName(tar, longName), addFile(tar, "short", {}), addFile(tar, "b", {}); },
         {longName, "b"}},
        {"long name dropped by a directory",
         [&](auto& tar) {
             addLongName(tar, longName);
             // The directory uses up the waiting name although it is not handed out, so the file
             // after it keeps its own.
             addEntry(tar, TarHeader{.name = "dir/", .type = '5'}, {});
             addFile(tar, "after", {});
         },
         {"after"}},
        {"long name kept by a pax header without path",
         [&](auto& tar) {
             addLongName(tar, longName);
             // A pax header that names no path leaves the waiting long name in force.
             addPax(tar, paxRecord("mtime", "1700000000.5"));
             addFile(tar, "short", {});
         },
         {longName}},
        {"pax path replaces a long name",
         [&](auto& tar) {
             addLongName(tar, longName);
             // A pax record starts with its length in bytes, not characters, and "ä" takes two
             // bytes in UTF-8. Counting characters would cut the record in the wrong place.
             addPax(tar, paxRecord("path", "pax/näme.nsf") + paxRecord("size", "0"));
             addFile(tar, "short", {});
         },
         {"pax/näme.nsf"}},
        {"the last pax path wins",
         [&](auto& tar) {
             addPax(tar, paxRecord("path", "first") + paxRecord("path", "second"));
             addFile(tar, "short", {});
         },
         {"second"}},
        {"a global header keeps the pending name",
         [&](auto& tar) {
             addLongName(tar, longName);
             // Type 'g' is a global header. Its path is ignored, and the name already waiting
             // survives it.
             addPax(tar, paxRecord("path", "global/ignored"), 'g');
             addFile(tar, "short", {});
         },
         {longName}},
        {"no ustar magic: bytes at 345 are no prefix",
         [&](auto& tar) { addEntry(tar, TarHeader{.name = "plain.nsf", .ustar = false, .extraAt345 = "junk"}, {}); },
         {"plain.nsf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> tar;
        c.build(tar);
        // Pieces of 300 bytes are shorter than a block, so each header has to be put together from
        // several.
        TarReader reader(piecesOf(tar, 300));
        std::vector<std::string> paths;
        for (const auto& [path, data] : walk(reader)) {
            paths.push_back(path);
        }
        EXPECT_EQ(paths, c.paths);
    }
}

TEST(TarReader, LongNamesUpTo65536BytesAreAccepted) {
    std::vector<uint8_t> accepted;
    // The limit is inclusive: 65536 bytes pass, and one more is refused below.
    addLongName(accepted, std::string(65536, 'a'));
    addFile(accepted, "x", {});
    TarReader reader(piecesOf(accepted));
    EXPECT_EQ(reader.next()->path.size(), 65536u);

    std::vector<uint8_t> refused;
    addLongName(refused, std::string(65537, 'a'));
    addFile(refused, "x", {});
    TarReader tooLong(piecesOf(refused));
    // The refusal comes from next, when the carrier is met, and not from the constructor.
    EXPECT_EQ(messageOf([&] { tooLong.next(); }), "Not a tar archive this reads: a name too long");
}

TEST(TarReader, ReadsSizeFieldsInTheirWrittenForms) {
    struct Case {
        std::string field;
        int64_t size;
    };
    // The digits are octal: 1750 is 512 + 448 + 40 + 0 = 1000. Leading spaces and a space or zero
    // byte at the end are allowed, and a field of nothing but these means 0. Twelve sevens fill
    // the field with no terminator and give 8^12 - 1 = 68719476735. The explicit lengths keep the
    // zero bytes in the strings.
    for (const Case& c : {Case{"00000001750 ", 1000}, Case{std::string("   1750\0\0\0\0\0", 12), 1000},
                          Case{std::string("1750\0", 5), 1000}, Case{"            ", 0}, Case{std::string(12, '\0'), 0},
                          Case{"777777777777", 68719476735}}) {
        SCOPED_TRACE(c.field);
        std::vector<uint8_t> tar;
        addEntry(tar, TarHeader{.name = "f", .sizeField = c.field}, {});
        TarReader reader(piecesOf(tar));
        // The archive holds none of the announced data. The size is still reported, because next
        // returns on the header alone.
        EXPECT_EQ(reader.next()->size, c.size);
    }
}

TEST(TarReader, RefusesWhatItCannotRead) {
    const std::string prefix = "Not a tar archive this reads: ";
    std::vector<uint8_t> good;
    addFile(good, "a.nsf", bytesOf("abc"));
    std::vector<uint8_t> damaged = good;
    // Byte 10 lies in the name field behind "a.nsf", so the checksum is what gives the change
    // away.
    damaged[10] ^= 1;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> build;
        std::string message;
    };
    // The first case keeps 300 bytes of a 512-byte header. A checksum over signed bytes counts C3
    // and A9 as 256 less each, so it is 512 too low and is refused. In the pax cases a length of 2
    // covers nothing but "2 " itself, and 999 points past the records. The expected texts leave
    // out the common prefix, which is added in the comparison.
    const std::vector<Case> cases{
        {"ends inside a header", [&](auto& tar) { tar.assign(good.begin(), good.begin() + 300); }, "it is cut short"},
        {"ends inside a name carrier",
         [&](auto& tar) {
             addLongName(tar, std::string(700, 'l'));
             // Leaves the 512-byte header and 388 of the 700 bytes of the name.
             tar.resize(900);
         },
         "it is cut short"},
        {"ends inside skipped data",
         [&](auto& tar) {
             addEntry(tar, TarHeader{.name = "dir/", .size = 2048, .type = '5'}, std::vector<uint8_t>(2048, 1));
             // Leaves 988 of the 2048 data bytes. Data of an entry that is not handed out must be
             // there in full as well.
             tar.resize(1500);
         },
         "it is cut short"},
        {"checksum differs", [&](auto& tar) { tar = damaged; }, "a header is damaged"},
        {"checksum of signed bytes",
         [&](auto& tar) { addEntry(tar, TarHeader{.name = "caf\xC3\xA9.nsf", .signedChecksum = true}, {}); },
         "a header is damaged"},
        {"base-256 size",
         [&](auto& tar) {
             // A set top bit in the first byte marks a binary number, here 0x1000 = 4096. It is
             // refused instead of being read as octal digits.
             addEntry(tar, TarHeader{.name = "big", .sizeField = std::string("\x80\0\0\0\0\0\0\0\0\0\x10\0", 12)}, {});
         },
         "a number that is not one"},
        {"digit 8 in a size", [&](auto& tar) { addEntry(tar, TarHeader{.name = "f", .sizeField = "00000000018"}, {}); },
         "a number that is not one"},
        {"symbolic link", [&](auto& tar) { addEntry(tar, TarHeader{.name = "link", .type = '2'}, {}); },
         "it holds something that is not a file ('2')"},
        {"hard link", [&](auto& tar) { addEntry(tar, TarHeader{.name = "link", .type = '1'}, {}); },
         "it holds something that is not a file ('1')"},
        {"name not UTF-8", [&](auto& tar) { addFile(tar, "caf\xE9.nsf", {}); }, "a name that is not UTF-8"},
        {"prefix not UTF-8", [&](auto& tar) { addEntry(tar, TarHeader{.name = "a", .prefix = "\xFF"}, {}); },
         "a name that is not UTF-8"},
        {"long name not UTF-8", [&](auto& tar) { addLongName(tar, "\xC3("), addFile(tar, "a", {}); },
         "a name that is not UTF-8"},
        {"pax length not a number", [&](auto& tar) { addPax(tar, "1x path=a\n"); }, "a name record is damaged"},
        {"pax length too small", [&](auto& tar) { addPax(tar, "2 path=a\n"); }, "a name record is damaged"},
        {"pax length past the records", [&](auto& tar) { addPax(tar, "999 path=a\n"); }, "a name record is damaged"},
        {"pax record not UTF-8", [&](auto& tar) { addPax(tar, paxRecord("path", "\xE9")); },
         "a name that is not UTF-8"},
        {"pax header too long", [&](auto& tar) { addPax(tar, paxRecord("comment", std::string(65537, 'c'))); },
         "a name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> tar;
        c.build(tar);
        TarReader reader(piecesOf(tar, 333));
        // The whole archive is walked, because some refusals come only after entries that were
        // read without trouble.
        EXPECT_EQ(messageOf([&] { walk(reader); }), prefix + c.message);
    }
}

TEST(TarReader, ReadRefusesEntriesOfTwoGigabytes) {
    std::vector<uint8_t> tar;
    // One more than the largest int32. next still reports the size, and the refusal belongs to
    // read.
    addEntry(tar, TarHeader{.name = "huge", .size = int64_t{1} << 31}, {});
    TarReader reader(piecesOf(tar));
    ASSERT_EQ(reader.next()->size, int64_t{1} << 31);
    // No data follows the header, so this message, and not the one for a short archive, shows that
    // the size is judged before data is fetched.
    EXPECT_EQ(messageOf([&] { reader.read(); }), "Not a tar archive this reads: a file too large to read");

    // Its data is missing: reading it would be cut short, and so is skipping it.
    std::vector<uint8_t> large;
    addEntry(large, TarHeader{.name = "large", .size = 5000}, {});
    TarReader skipping(piecesOf(large));
    ASSERT_TRUE(skipping.next());
    // The first next succeeds on the header; the second has to skip 5000 bytes that are not there.
    EXPECT_EQ(messageOf([&] { skipping.next(); }), "Not a tar archive this reads: it is cut short");
}

TEST(TarReader, ExceptionsOfTheSourcePassThrough) {
    TarReader reader([]() -> std::optional<std::vector<uint8_t>> { throw std::runtime_error("disk gone"); });
    EXPECT_THROW(reader.next(), std::runtime_error);
    // EXPECT_THROW also accepts types derived from std::runtime_error, so a second call looks
    // closer: PackFormatException is caught first, and the message must be the one the source
    // gave.
    try {
        reader.next();
    } catch (const PackFormatException&) {
        ADD_FAILURE() << "became a format problem";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disk gone");
    }
}

}  // namespace
}  // namespace orv::core::archive
