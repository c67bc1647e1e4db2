#include "core/archive/XzReader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

#include "core/archive/PackFormatException.hpp"
#include "core/archive/tests/XzSampleText.hpp"
#include "core/archive/tests/XzSamples.hpp"
#include "testing/XzFixture.hpp"

namespace orv::core::archive {
namespace {

using namespace testing;
using namespace orv::testing;

constexpr int32_t LIMIT = 64 * 1024 * 1024;

struct Feed {
    std::vector<uint8_t> bytes;
    size_t pieceSize = 4096;
    size_t at = 0;
    int calls = 0;
    bool ended = false;
};

// A source over `bytes` in pieces of `pieceSize`; `feed` counts its calls.
XzReader::Source sourceOf(const std::shared_ptr<Feed>& feed) {
    return [feed] {
        ++feed->calls;
        EXPECT_FALSE(feed->ended) << "the source was asked again after its end";
        const size_t n = std::min(feed->pieceSize, feed->bytes.size() - feed->at);
        std::vector<uint8_t> piece(feed->bytes.begin() + static_cast<std::ptrdiff_t>(feed->at),
                                   feed->bytes.begin() + static_cast<std::ptrdiff_t>(feed->at + n));
        feed->at += n;
        feed->ended = n == 0;
        return piece;
    };
}

XzReader::Source sourceOf(std::vector<uint8_t> bytes, size_t pieceSize = 4096) {
    return sourceOf(std::make_shared<Feed>(Feed{std::move(bytes), pieceSize}));
}

// All pieces until the end.
std::vector<std::vector<uint8_t>> piecesOf(XzReader& reader) {
    std::vector<std::vector<uint8_t>> pieces;
    while (std::optional<std::vector<uint8_t>> piece = reader.next()) {
        EXPECT_FALSE(piece->empty());
        pieces.push_back(std::move(*piece));
    }
    return pieces;
}

std::vector<uint8_t> joined(const std::vector<std::vector<uint8_t>>& pieces) {
    std::vector<uint8_t> out;
    for (const auto& piece : pieces) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

std::vector<uint8_t> decode(std::vector<uint8_t> bytes, size_t pieceSize = 4096, int32_t limit = LIMIT) {
    XzReader reader(sourceOf(std::move(bytes), pieceSize), limit);
    return joined(piecesOf(reader));
}

// The reason of the PackFormatException that decoding `bytes` to the end throws, without the prefix.
std::string reasonOf(std::vector<uint8_t> bytes, int32_t limit = LIMIT) {
    const std::string prefix = "Not an xz file this reads: ";
    try {
        decode(std::move(bytes), 4096, limit);
    } catch (const PackFormatException& e) {
        const std::string message = e.what();
        EXPECT_EQ(message.substr(0, prefix.size()), prefix);
        return message.substr(std::min(prefix.size(), message.size()));
    }
    return "no exception";
}

std::vector<uint8_t> textXz() {
    return {std::begin(TEXT_XZ), std::end(TEXT_XZ)};
}
std::vector<uint8_t> periodicLzma2() {
    return {std::begin(PERIODIC_LZMA2), std::end(PERIODIC_LZMA2)};
}

const std::vector<uint8_t>& periodic() {
    static const std::vector<uint8_t> data = periodicData(2621440);
    return data;
}

// LZMA2 data of `text` as uncompressed chunks, end marker included.
std::vector<uint8_t> plainLzma2(const std::vector<uint8_t>& text) {
    std::vector<uint8_t> data = uncompressedChunks(text);
    data.push_back(0x00);
    return data;
}

XzBlock plainBlock(const std::vector<uint8_t>& text) {
    return XzBlock{.lzma2 = plainLzma2(text), .content = text};
}

TEST(XzReader, DecodesAFileOfTheXzTool) {
    for (const size_t pieceSize : {size_t{1}, size_t{13}, size_t{4096}, size_t{100000}}) {
        SCOPED_TRACE(pieceSize);
        EXPECT_EQ(decode(textXz(), pieceSize), sampleText(6000));
    }
}

TEST(XzReader, PiecesNeverCrossTheEndOfTheWindow) {
    // Two LZMA chunks of 2 MiB and 512 KiB through a 4 KiB window: matches cross the window's end all the time.
    XzReader reader(sourceOf(xzStream({XzBlock{.lzma2 = periodicLzma2(), .content = periodic()}})), LIMIT);
    const std::vector<std::vector<uint8_t>> pieces = piecesOf(reader);
    size_t at = 0;
    for (const auto& piece : pieces) {
        ASSERT_LE(at % 4096 + piece.size(), 4096u) << "at " << at;
        at += piece.size();
    }
    EXPECT_EQ(joined(pieces), periodic());
}

TEST(XzReader, VerifiesTheChecksOfCrc32AndCrc64AndReadsTheOthers) {
    for (uint8_t type = 0; type <= 15; ++type) {
        SCOPED_TRACE(static_cast<int>(type));
        const std::vector<uint8_t> text = sampleText(5000 + type);
        XzBlock block = plainBlock(text);
        EXPECT_EQ(decode(xzStream({block}, XzOptions{.checkType = type})), text);
        block.damageCheck = true;
        const bool verified = type == 1 || type == 4;
        EXPECT_EQ(reasonOf(xzStream({block}, XzOptions{.checkType = type})),
                  verified ? "a block's contents do not match its checksum" : "no exception");
    }
    for (const uint8_t type : {uint8_t{1}, uint8_t{4}}) {
        EXPECT_EQ(decode(xzStream({XzBlock{.lzma2 = periodicLzma2(), .content = periodic(), .statesSizes = true}},
                                  XzOptions{.checkType = type})),
                  periodic());
    }
}

TEST(XzReader, UncompressedChunksGoStraightIntoTheWindow) {
    const std::vector<uint8_t> text = sampleText(150000);
    XzReader reader(sourceOf(xzStream({XzBlock{.lzma2 = plainLzma2(text),
                                               .content = text,
                                               .dictionary = dictionaryProperty(16),
                                               .statesSizes = true}}),
                             1000),
                    LIMIT);
    const std::vector<std::vector<uint8_t>> pieces = piecesOf(reader);
    EXPECT_EQ(joined(pieces), text);
    for (const auto& piece : pieces) {
        EXPECT_LE(piece.size(), 65536u);
    }
}

TEST(XzReader, BlocksAndStreamsFollowEachOther) {
    const std::vector<uint8_t> a = sampleText(3000);
    const std::vector<uint8_t> b = sampleText(70000);
    std::vector<uint8_t> expected = a;
    expected.insert(expected.end(), b.begin(), b.end());

    // Several blocks, one of them empty (only the end marker), with and without stated sizes.
    const std::vector<uint8_t> blocks =
        xzStream({plainBlock(a), XzBlock{.lzma2 = {0x00}, .content = {}, .statesSizes = true},
                  XzBlock{.lzma2 = plainLzma2(b), .content = b, .statesSizes = true}});
    EXPECT_EQ(decode(blocks), expected);

    // Two streams with stream padding between them and after the last.
    for (const size_t padding : {size_t{0}, size_t{4}, size_t{8}}) {
        SCOPED_TRACE(padding);
        std::vector<uint8_t> two = xzStream({plainBlock(a)}, XzOptions{.checkType = 1});
        two.insert(two.end(), padding, 0);
        const std::vector<uint8_t> second = xzStream({plainBlock(b)});
        two.insert(two.end(), second.begin(), second.end());
        two.insert(two.end(), padding, 0);
        EXPECT_EQ(decode(two, 7), expected);
    }
    for (const size_t padding : {size_t{1}, size_t{2}, size_t{3}, size_t{5}}) {
        SCOPED_TRACE(padding);
        std::vector<uint8_t> between = xzStream({plainBlock(a)});
        between.insert(between.end(), padding, 0);
        std::vector<uint8_t> after = between;
        const std::vector<uint8_t> second = xzStream({plainBlock(b)});
        between.insert(between.end(), second.begin(), second.end());
        EXPECT_EQ(reasonOf(between), "a second stream does not start on a whole word");
        EXPECT_EQ(reasonOf(after), "it does not end on a whole word");
    }
    // Zero bytes before the first stream are no padding.
    std::vector<uint8_t> leading(4, 0);
    const std::vector<uint8_t> stream = xzStream({plainBlock(a)});
    leading.insert(leading.end(), stream.begin(), stream.end());
    EXPECT_EQ(reasonOf(leading), "not an xz file");
}

TEST(XzReader, AStreamWithoutBlocksDecodesToNothingAndEndsForGood) {
    auto feed = std::make_shared<Feed>(Feed{xzStream({})});
    XzReader reader(sourceOf(feed), LIMIT);
    EXPECT_EQ(reader.next(), std::nullopt);
    const int calls = feed->calls;
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_EQ(reader.next(), std::nullopt);
    EXPECT_EQ(feed->calls, calls);
}

TEST(XzReader, EveryCutIsCutShort) {
    EXPECT_EQ(reasonOf({}), "it is cut short");
    // Two blocks, one of uncompressed chunks with stated sizes and one LZMA chunk, in a 4 KiB window: every cut
    // falls somewhere in a header, a chunk, a padding, a check, the index or the footer.
    const std::vector<uint8_t> text = sampleText(700);
    LzmaEncoder encoder;
    for (const uint8_t b : text) {
        encoder.literal(b);
    }
    std::vector<uint8_t> lzma2 = lzmaChunk(0xE0, 700, encoder.finish(), LzmaEncoder::PROPERTIES);
    lzma2.push_back(0x00);
    XzBlock first = plainBlock(sampleText(301));
    first.statesSizes = true;
    const std::vector<uint8_t> whole = xzStream({first, XzBlock{.lzma2 = lzma2, .content = text}});
    ASSERT_EQ(decode(whole).size(), 1001u);
    for (size_t length = 1; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        ASSERT_EQ(reasonOf(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length))),
                  "it is cut short");
    }
    const std::vector<uint8_t> tool = textXz();
    for (const size_t length : {size_t{6}, size_t{12}, size_t{13}, size_t{500}, tool.size() - 13, tool.size() - 1}) {
        SCOPED_TRACE(length);
        EXPECT_EQ(reasonOf(std::vector<uint8_t>(tool.begin(), tool.begin() + static_cast<std::ptrdiff_t>(length))),
                  "it is cut short");
    }
}

TEST(XzReader, DictionaryLimits) {
    const std::vector<uint8_t> text = sampleText(100);
    struct Case {
        uint8_t property;
        int32_t limit;
        std::string reason;
    };
    const std::vector<Case> cases{
        {dictionaryProperty(26), LIMIT, "no exception"},  // 64 MiB
        {dictionaryProperty(27), LIMIT, "it needs a dictionary of 128 MB, more than the 64 MB allowed"},
        {31, LIMIT, "it needs a dictionary of 192 MB, more than the 64 MB allowed"},  // 3 * 2^26
        {1, 6144, "no exception"},                                                    // 3 * 2^11
        {1, 6143, "it needs a dictionary of 0 MB, more than the 0 MB allowed"},
        {19, 3 * 1048576 - 1, "it needs a dictionary of 3 MB, more than the 2 MB allowed"},  // 3 * 2^20,
        {37, LIMIT, "it needs a dictionary of 1536 MB, more than the 64 MB allowed"},
        {38, LIMIT, "a dictionary larger than this reads"},
        {40, LIMIT, "a dictionary larger than this reads"},
        {255, LIMIT, "a dictionary larger than this reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.property));
        XzBlock block = plainBlock(text);
        block.dictionary = c.property;
        EXPECT_EQ(reasonOf(xzStream({block}), c.limit), c.reason);
    }
}

TEST(XzReader, RefusesDamagedContainers) {
    const std::vector<uint8_t> text = sampleText(2000);
    const XzBlock good = plainBlock(text);
    const auto withBlock = [&](const std::function<void(XzBlock&)>& change) {
        XzBlock block = good;
        change(block);
        return xzStream({block});
    };
    const auto withOptions = [&](const std::function<void(XzOptions&)>& change) {
        XzOptions options;
        change(options);
        return xzStream({good}, options);
    };
    const auto fields = [&](std::vector<uint8_t> bytes) {
        return withBlock([&](XzBlock& b) {
            b.fields = bytes;
            b.headerPaddingByte = std::nullopt;
        });
    };
    std::vector<uint8_t> badMagic = xzStream({good});
    badMagic[1] = 0x38;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"magic", badMagic, "not an xz file"},
        {"first flags byte", withOptions([](auto& o) {
             o.streamFlags = {1, 4};
         }),
         "stream flags this does not read"},
        {"check type 16", withOptions([](auto& o) {
             o.streamFlags = {0, 16};
         }),
         "stream flags this does not read"},
        {"stream header CRC", withOptions([](auto& o) { o.damageStreamHeaderCrc = true; }),
         "the stream header is damaged"},
        {"block header CRC", withBlock([](auto& b) { b.damageHeaderCrc = true; }), "a block header is damaged"},
        {"block header padding", withBlock([](auto& b) { b.headerPaddingByte = 1; }), "a block header is damaged"},
        {"two filters", fields({0x01, 0x03, 0x01, 0x01, 0x21, 0x01, 0x00}), "filters this does not read"},
        {"reserved flag", fields({0x20, 0x21, 0x01, 0x00}), "filters this does not read"},
        {"delta filter", fields({0x00, 0x03, 0x01, 0x00}), "a filter this does not read"},
        {"two property bytes", fields({0x00, 0x21, 0x02, 0x00, 0x00}), "a filter this does not read"},
        {"no property byte", fields({0x00, 0x21, 0x01}), "a filter this does not read"},
        {"size runs into the CRC", fields({0x40, 0x80, 0x80}), "a block header is cut short"},
        {"number the long way", fields({0x40, 0x85, 0x00, 0x21, 0x01, 0x00}), "a number written the long way"},
        {"number too long",
         fields({0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0x01, 0x21, 0x01, 0x00}),
         "a number too long"},
        {"stated compressed size", withBlock([](auto& b) { b.statedCompressed = b.lzma2.size() + 1; }),
         "a block is not as long as it says"},
        {"stated compressed size 0", withBlock([](auto& b) { b.statedCompressed = 0; }),
         "a block is not as long as it says"},
        {"stated uncompressed size", withBlock([](auto& b) { b.statedUncompressed = b.content.size() - 1; }),
         "a block does not unpack to what it says"},
        {"block padding",
         [] {
             XzBlock odd = plainBlock(sampleText(2001));  // 2005 bytes of LZMA2 data: 3 bytes of padding
             odd.blockPaddingByte = 7;
             return xzStream({odd});
         }(),
         "a block's padding is not empty"},
        {"index count", withOptions([](auto& o) { o.indexCountDelta = 1; }),
         "the index does not list the blocks there are"},
        {"index record", withOptions([](auto& o) { o.indexSizeDelta = 1; }),
         "the index does not describe the blocks there are"},
        {"index padding", withOptions([](auto& o) { o.indexPaddingByte = 1; }), "the index's padding is not empty"},
        {"index CRC", withOptions([](auto& o) { o.damageIndexCrc = true; }), "the index is damaged"},
        {"footer magic", withOptions([](auto& o) {
             o.footerMagic = {0x59, 0x5B};
         }),
         "the stream does not end as one"},
        {"footer CRC", withOptions([](auto& o) { o.damageFooterCrc = true; }), "the stream's end is damaged"},
        {"backward size", withOptions([](auto& o) { o.backwardSizeDelta = 1; }),
         "the stream's end does not match its index"},
        {"footer check type", withOptions([](auto& o) { o.footerCheckType = 1; }),
         "the stream's end does not match its start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reasonOf(c.bytes), c.reason);
    }
}

TEST(XzReader, RefusesDamagedChunks) {
    const std::vector<uint8_t> text = sampleText(600);
    const auto stream = [](std::vector<uint8_t> lzma2) {
        lzma2.push_back(0x00);
        return xzStream({XzBlock{.lzma2 = std::move(lzma2), .content = {}}});
    };
    const auto concat = [](std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    LzmaEncoder literals;
    for (const uint8_t b : text) {
        literals.literal(b);
    }
    const std::vector<uint8_t> coded = literals.finish();
    const auto lzma = [&](uint8_t control, uint32_t unpacked, std::optional<uint8_t> properties) {
        return lzmaChunk(control, unpacked, coded, properties);
    };
    std::vector<uint8_t> notBegun = coded;
    notBegun[0] = 1;
    // The 2 MiB chunk of the xz tool's output, said to be one byte shorter than it is.
    std::vector<uint8_t> oneShort = periodicLzma2();
    oneShort[2] -= 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"first chunk without reset", stream(uncompressedChunks(text, false)), "the first chunk does not start afresh"},
        {"first LZMA chunk without reset", stream(lzma(0xC0, 600, LzmaEncoder::PROPERTIES)),
         "the first chunk does not start afresh"},
        {"unknown chunk", stream(concat(uncompressedChunks(text), {0x03, 0x00, 0x00, 0x41})),
         "an unknown kind of chunk"},
        {"LZMA chunk after a reset without properties", stream(concat(uncompressedChunks(text), lzma(0x80, 600, {}))),
         "a chunk without its properties"},
        {"state reset without properties", stream(concat(uncompressedChunks(text), lzma(0xA0, 600, {}))),
         "a chunk without its properties"},
        {"properties 225", stream(lzma(0xE0, 600, 225)), "properties this does not read"},
        {"lc + lp = 5", stream(lzma(0xE0, 600, 1 * 9 + 4)), "properties this does not read"},
        {"4 compressed bytes", stream(lzmaChunk(0xE0, 600, {0, 0, 0, 0}, LzmaEncoder::PROPERTIES)),
         "a chunk too short to be one"},
        {"first compressed byte", stream(lzmaChunk(0xE0, 600, notBegun, LzmaEncoder::PROPERTIES)),
         "a chunk does not begin as one"},
        {"more unpacked bytes than coded", stream(lzma(0xE0, 5000, LzmaEncoder::PROPERTIES)),
         "a chunk ends before its contents do"},
        {"fewer unpacked bytes than coded", stream(lzma(0xE0, 599, LzmaEncoder::PROPERTIES)),
         "a chunk does not end where it says"},
        {"the xz tool's chunk one byte short", xzStream({XzBlock{.lzma2 = oneShort, .content = {}}}),
         "a chunk does not end where it says"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reasonOf(c.bytes), c.reason);
    }
    // The same literals, told right, decode.
    std::vector<uint8_t> right = lzma(0xE0, 600, LzmaEncoder::PROPERTIES);
    right.push_back(0x00);
    EXPECT_EQ(decode(xzStream({XzBlock{.lzma2 = right, .content = text}})), text);
}

TEST(XzReader, MatchesMustStayInsideTheDictionary) {
    const auto decodeSymbols = [](const std::function<void(LzmaEncoder&)>& symbols, uint32_t unpacked,
                                  std::vector<uint8_t> content = {}) {
        LzmaEncoder encoder;
        symbols(encoder);
        std::vector<uint8_t> lzma2 = lzmaChunk(0xE0, unpacked, encoder.finish(), LzmaEncoder::PROPERTIES);
        lzma2.push_back(0x00);
        return xzStream({XzBlock{.lzma2 = lzma2, .content = std::move(content)}}, XzOptions{.checkType = 0});
    };
    // "ab" and a match one back over 10 bytes: the overlapping copy repeats the pair.
    const std::vector<uint8_t> pairs{'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b', 'a', 'b'};
    EXPECT_EQ(decode(decodeSymbols([](auto& e) { e.literal('a'), e.literal('b'), e.match(1, 10); }, 12, pairs)), pairs);
    // A long distance: slots from 14 on take direct bits and the align tree.
    std::vector<uint8_t> distant;
    for (int i = 0; i < 300; ++i) {
        distant.push_back(static_cast<uint8_t>(i * 7));
    }
    std::vector<uint8_t> expected = distant;
    expected.insert(expected.end(), distant.begin(), distant.begin() + 273);
    const auto far = [&](LzmaEncoder& e) {
        for (const uint8_t b : distant) {
            e.literal(b);
        }
        e.match(299, 273);
    };
    EXPECT_EQ(decode(decodeSymbols(far, 573, expected)), expected);
    struct Case {
        const char* what;
        std::function<void(LzmaEncoder&)> symbols;
        uint32_t unpacked;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"distance past the start", [](auto& e) { e.literal('x'), e.match(1, 2); }, 3,
         "a copy from before the beginning"},
        {"distance far past the start", [](auto& e) { e.literal('x'), e.match(5000, 2); }, 3,
         "a copy from before the beginning"},
        {"distance 0xFFFFFFFF", [](auto& e) { e.literal('x'), e.match(0xFFFFFFFF, 2); }, 3,
         "a copy from before the beginning"},
        {"match past the chunk's end", [](auto& e) { e.literal('a'), e.match(0, 10); }, 5,
         "a chunk does not end where it says"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(reasonOf(decodeSymbols(c.symbols, c.unpacked)), c.reason);
    }
}

TEST(XzReader, ExceptionsOfTheSourcePassThrough) {
    XzReader reader([]() -> std::vector<uint8_t> { throw std::runtime_error("download lost"); }, LIMIT);
    try {
        reader.next();
        ADD_FAILURE() << "no exception";
    } catch (const PackFormatException&) {
        ADD_FAILURE() << "became a format problem";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "download lost");
    }
}

}  // namespace
}  // namespace orv::core::archive
