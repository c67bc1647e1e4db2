/*
 * Checks how StoredPsf recognises a PSF file whose program is a stored deflate block, its Adler-32
 * and 32-bit field helpers, and its re-packing of a file through a gzip function. The packing
 * tests differ in the function they pass in: the real platformGzip, one that writes optional
 * header fields, and one that returns a fixed, altered member. Successful results go through
 * expectRepacked, which takes the file apart by its own length fields and inflates the stream
 * again. Expected checksums come from zlib or the fixtures, so the class is not measured against
 * itself.
 */
#include "core/archive/StoredPsf.hpp"

#include <gtest/gtest.h>

#include <random>

#include "platform/bytes/LittleEndian.hpp"
#include "testing/ZipFixture.hpp"

namespace orv::core::archive {
namespace {

using orv::testing::bytesOf;
using orv::testing::psf;
using orv::testing::storedZlib;

// A gzip member written by zlib with the given optional header fields.
std::vector<uint8_t> gzipWithHeader(std::span<const uint8_t> data, bool extra, bool name, bool comment, bool hcrc) {
    z_stream stream{};
    // Window bits of 31 are 15 for a 32 KiB window plus 16 for the gzip wrapper; a header can be
    // set only on such a stream.
    deflateInit2(&stream, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string extraField = "ab\x03\x00xyz";
    std::string fileName = "program.bin";
    std::string text = "made in a test";
    gz_header header{};
    // zlib writes a field and sets its flag only when the pointer is not null, so `extra_len` may
    // stay set when the extra field is switched off.
    header.extra = extra ? reinterpret_cast<Bytef*>(extraField.data()) : Z_NULL;
    header.extra_len = static_cast<uInt>(extraField.size());
    header.name = name ? reinterpret_cast<Bytef*>(fileName.data()) : Z_NULL;
    header.comment = comment ? reinterpret_cast<Bytef*>(text.data()) : Z_NULL;
    header.hcrc = hcrc ? 1 : 0;
    // Must come after deflateInit2 and before the first deflate. zlib keeps the pointer, so
    // `header` and the three strings have to live until the header is written.
    deflateSetHeader(&stream, &header);
    // Room for the whole member lets a single deflate call with Z_FINISH complete it, without an
    // output loop.
    std::vector<uint8_t> out(deflateBound(&stream, data.size()) + 200);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::vector<uint8_t> program(size_t size) {
    // The fixed seed gives the same bytes in each run, and the standard defines the output of
    // mt19937 exactly.
    std::mt19937 random(11);
    std::vector<uint8_t> out(size);
    for (auto& b : out) {
        // About three bytes in four are 0xEA, so the data compresses well but is not uniform. The
        // size check in PackedKeepsEverythingButTheCompressedProgram depends on that.
        b = static_cast<uint8_t>(random() % 4 == 0 ? random() : 0xEA);
    }
    return out;
}

TEST(StoredPsf, RecognisesOnlyPsfFilesWhoseProgramStartsWithAStoredBlock) {
    const std::vector<uint8_t> data = bytesOf("program");
    std::vector<uint8_t> topBitReserved = psf({}, storedZlib(data));
    // Bytes 4 to 7 hold the reserved size, low byte first, so this makes it 0x80000000.
    topBitReserved[7] = 0x80;
    std::vector<uint8_t> programTooLong = psf({}, storedZlib(data));
    // Raises the low byte of the program size at offset 8, so the file announces one byte more
    // than it has.
    programTooLong[8] += 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool stored;
    };
    // In the third program byte, bit 0 marks the last block and the next two bits give its type:
    // 0x01 is stored, 0x03 fixed and 0xED dynamic Huffman. The first two bytes, read big-endian,
    // must divide by 31: 0x7801 is 31 * 991, while 0x7802 leaves 1. 0x78BB passes that check, so
    // its dictionary bit 0x20 is what refuses it. The accepted 6-byte program is too short for a
    // whole stored block header, so a match needs no complete block.
    const std::vector<Case> cases{
        {"stored program", psf({}, storedZlib(data)), true},
        {"stored program after a reserved area, with tags", psf({1, 2, 3}, storedZlib(data), bytesOf("[TAG]a=b")),
         true},
        {"78 01 01", psf({}, {0x78, 0x01, 0x01, 0x00, 0x00, 0xFF}), true},
        {"15 bytes",
         [&] {
             auto b = psf({}, storedZlib(data));
             // One byte less than the 16-byte PSF header.
             b.resize(15);
             return b;
         }(),
         false},
        {"not PSF",
         [&] {
             auto b = psf({}, storedZlib(data));
             b[0] = 'X';
             return b;
         }(),
         false},
        {"program of 5 bytes", psf({}, {0x78, 0x01, 0x01, 0x00, 0x00}), false},
        {"dynamic Huffman block", psf({}, {0x78, 0x9C, 0xED, 0x00, 0x00, 0x00}), false},
        {"fixed Huffman block", psf({}, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00}), false},
        {"preset dictionary", psf({}, {0x78, 0xBB, 0x01, 0x00, 0x00, 0x00}), false},
        {"not deflate", psf({}, {0x79, 0x01, 0x01, 0x00, 0x00, 0x00}), false},
        {"header check fails", psf({}, {0x78, 0x02, 0x01, 0x00, 0x00, 0x00}), false},
        {"reserved size with the top bit set", topBitReserved, false},
        {"program longer than the file", programTooLong, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(StoredPsf::isStored(c.bytes), c.stored);
    }
}

TEST(StoredPsf, Adler32IsTheStandardOne) {
    // Adler-32 starts with the sums A = 1 and B = 0, so no input gives 1.
    EXPECT_EQ(StoredPsf::adler32({}), 1);
    for (const size_t size : {size_t{1}, size_t{3800}, size_t{3801}, size_t{10000}, size_t{100000}}) {
        SCOPED_TRACE(size);
        // Bytes of 0xFF make both sums grow as fast as possible, which would expose a modulo 65521
        // taken too late. For one byte A = 1 + 255 = 256 and B = 256, giving 0x01000100.
        const std::vector<uint8_t> ones(size, 0xFF);
        EXPECT_EQ(StoredPsf::adler32(ones),
                  static_cast<int32_t>(adler32(1, ones.data(), static_cast<uInt>(ones.size()))));
    }
    const std::vector<uint8_t> mixed = program(50000);
    EXPECT_EQ(StoredPsf::adler32(mixed),
              static_cast<int32_t>(adler32(1, mixed.data(), static_cast<uInt>(mixed.size()))));
}

TEST(StoredPsf, Int32ReadsLengthsOfTwoToTheThirtyFirstAsMinusOne) {
    // Three little-endian fields: an ordinary number, the largest int32, and 2^31, the first
    // length that no longer fits.
    std::vector<uint8_t> bytes{0x78, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(StoredPsf::int32(bytes, 0), 0x12345678);
    EXPECT_EQ(StoredPsf::int32(bytes, 4), INT32_MAX);
    EXPECT_EQ(StoredPsf::int32(bytes, 8), -1);
    // Offset 8 is the last that leaves four bytes in an array of 12; a read at 9 would need index
    // 12.
    EXPECT_THROW(StoredPsf::int32(bytes, 9), std::out_of_range);
    EXPECT_THROW(StoredPsf::int32(bytes, 100), std::out_of_range);

    // A negative value is written as its two's complement bytes, so -2 becomes FE FF FF FF.
    StoredPsf::putInt32(bytes, 8, -2);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    StoredPsf::putInt32(bytes, 0, 0x01020304);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    EXPECT_THROW(StoredPsf::putInt32(bytes, 10, 0), std::out_of_range);
}

// The checks every re-packed file must pass: same version, reserved area and tail; a program size and CRC-32 that
// describe the new zlib stream; and a zlib stream that inflates to the program.
void expectRepacked(const std::vector<uint8_t>& file, const StoredPsf::Parts& parts) {
    // An ASSERT leaves this function at once, which matters because the lines below index and
    // slice by these lengths. The calling test goes on.
    ASSERT_GE(file.size(), 16u + parts.reserved.size() + parts.tail.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 3), "PSF");
    EXPECT_EQ(file[3], parts.version);
    EXPECT_EQ(StoredPsf::int32(file, 4), static_cast<int32_t>(parts.reserved.size()));
    const auto zlibLength = static_cast<size_t>(StoredPsf::int32(file, 8));
    // Keeps the iterators below inside the file. A length read as -1 becomes the largest size_t,
    // and the sum wraps to one less than the minimum asserted above, so it cannot pass.
    ASSERT_EQ(file.size(), 16 + parts.reserved.size() + zlibLength + parts.tail.size());
    const auto zlibStart = file.begin() + 16 + static_cast<std::ptrdiff_t>(parts.reserved.size());
    const std::vector<uint8_t> zlibStream(zlibStart, zlibStart + static_cast<std::ptrdiff_t>(zlibLength));
    // The CRC-32 field read whole: its top bit may be set, which int32 would read as -1.
    const uint32_t crcField = platform::bytes::le32(file, 12);
    // The field covers the compressed zlib stream, not the program inside it.
    EXPECT_EQ(crcField, testing::zlibCrc(zlibStream));
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 16, zlibStart), parts.reserved);
    EXPECT_EQ(std::vector<uint8_t>(zlibStart + static_cast<std::ptrdiff_t>(zlibLength), file.end()), parts.tail);
    EXPECT_EQ(testing::inflateWrapped(zlibStream, 15), parts.program);
}

TEST(StoredPsf, PackedKeepsEverythingButTheCompressedProgram) {
    const StoredPsf::Parts withTags{.reserved = {9, 8, 7, 6},
                                    .program = program(200000),
                                    .tail = bytesOf("[TAG]title=Overworld\nlength=2:00\n"),
                                    .version = 0x22};
    const std::vector<uint8_t> file = StoredPsf::packed(withTags, platformGzip);
    expectRepacked(file, withTags);
    // Shows that the program was really compressed and not just wrapped again.
    EXPECT_LT(file.size(), withTags.program.size() / 2);

    // Without a tail the file ends with the Adler-32 of the program, big-endian.
    const StoredPsf::Parts bare{.reserved = {}, .program = bytesOf("tiny program"), .tail = {}, .version = 1};
    const std::vector<uint8_t> bareFile = StoredPsf::packed(bare, platformGzip);
    expectRepacked(bareFile, bare);
    const auto adler = static_cast<uint32_t>(StoredPsf::adler32(bare.program));
    EXPECT_EQ(std::vector<uint8_t>(bareFile.end() - 4, bareFile.end()),
              (std::vector<uint8_t>{static_cast<uint8_t>(adler >> 24), static_cast<uint8_t>(adler >> 16),
                                    static_cast<uint8_t>(adler >> 8), static_cast<uint8_t>(adler)}));
    // Deflate puts these 12 bytes into a Huffman block, so a re-packed file no longer counts as
    // stored.
    EXPECT_FALSE(StoredPsf::isStored(bareFile));
}

TEST(StoredPsf, PackedSkipsEveryOptionalGzipHeaderField) {
    const StoredPsf::Parts parts{.reserved = {1}, .program = program(5000), .tail = bytesOf("[TAG]x=y"), .version = 2};
    struct Case {
        bool extra, name, comment, hcrc;
    };
    // One field at a time first, then all four together, so a mistake in skipping one field is not
    // hidden by another and their order in the header is tested too.
    for (const Case c :
         {Case{false, true, false, false}, Case{true, false, false, false}, Case{false, false, true, false},
          Case{false, false, false, true}, Case{true, true, true, true}}) {
        SCOPED_TRACE(::testing::Message() << c.extra << c.name << c.comment << c.hcrc);
        const GzipFunction gzip = [c](std::span<const uint8_t> bytes) {
            return gzipWithHeader(bytes, c.extra, c.name, c.comment, c.hcrc);
        };
        expectRepacked(StoredPsf::packed(parts, gzip), parts);
    }
}

TEST(StoredPsf, PackedRefusesWhatIsNoGzipMember) {
    const StoredPsf::Parts parts{.reserved = {}, .program = bytesOf("abc"), .tail = {}, .version = 0};
    // A valid member that the cases damage in one place each, so the refusal can be put down to
    // that change.
    const std::vector<uint8_t> good = platformGzip(parts.program);
    std::vector<uint8_t> nameWithoutEnd = good;
    nameWithoutEnd[3] = 0x08;  // FNAME, and no zero byte follows the header
    std::fill(nameWithoutEnd.begin() + 10, nameWithoutEnd.end(), 'n');
    std::vector<uint8_t> hugeExtra = good;
    // Sets the flag for an extra field. Its length is then read from the two bytes after the
    // 10-byte header, here 65535 and far more than the member holds.
    hugeExtra[3] = 0x04;
    hugeExtra[10] = 0xFF;
    hugeExtra[11] = 0xFF;
    struct Case {
        const char* what;
        std::vector<uint8_t> member;
        const char* message;
    };
    // A gzip member takes at least 18 bytes, 10 of header and 8 of trailer, so 17 is the longest
    // length that is too short. Byte 1 belongs to the gzip signature and byte 2 is the method,
    // where 8 is deflate.
    const std::vector<Case> cases{
        {"17 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 17), "Not gzipped data"},
        {"not gzip",
         [&] {
             auto b = good;
             b[1] = 0x8C;
             return b;
         }(),
         "Not gzipped data"},
        {"not deflate",
         [&] {
             auto b = good;
             b[2] = 0x07;
             return b;
         }(),
         "Not gzipped data"},
        {"a name that never ends", nameWithoutEnd, "Gzipped data is cut short"},
        {"an extra field past the end", hugeExtra, "Gzipped data is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ignores the program and returns the prepared member, so packed has to judge the member
        // itself.
        const GzipFunction gzip = [&c](std::span<const uint8_t>) { return c.member; };
        // Written out instead of EXPECT_THROW because the message is compared as well. An
        // exception of another type leaves the test and fails it.
        try {
            StoredPsf::packed(parts, gzip);
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

}  // namespace
}  // namespace orv::core::archive
