/*
 * Checks the message format from both sides: what a Writer puts in a frame comes back from a
 * Reader in the same order, and damaged payloads or headers throw MalformedMessage. No helper
 * process is needed, as the frames are plain byte vectors.
 */
#include "playback/isolated/DecoderMessages.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace orv::playback::isolated::messages {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes payloadOf(Writer& writer) {
    const Bytes& frame = writer.frame();
    return Bytes(frame.begin() + static_cast<std::ptrdiff_t>(HEADER_BYTES), frame.end());
}

// The values sit at the edges: a negative number, both 64-bit limits, an empty text and a
// three-byte UTF-8 character.
TEST(DecoderMessagesTest, ValuesReadBackAsWrittenBehindAHeaderThatCountsKindAndPayload) {
    const api::DecoderTrackInfo info{.title = "Stage 1",
                                     .album = "",
                                     .comment = "\xE3\x81\x82",
                                     .lengthMs = 0,
                                     .fadeMs = std::numeric_limits<std::int64_t>::min()};
    Writer writer(42);
    writer.i32(-7).i64(std::numeric_limits<std::int64_t>::max()).u8(1).trackInfo(info).text("tail");
    const Bytes& frame = writer.frame();
    const Header header = readHeader(std::span<const std::uint8_t, HEADER_BYTES>(frame.data(), HEADER_BYTES), 1000);
    EXPECT_EQ(header.kind, 42);
    EXPECT_EQ(header.payloadBytes, frame.size() - HEADER_BYTES);

    const Bytes payload = payloadOf(writer);
    Reader in(payload);
    EXPECT_EQ(in.i32(), -7);
    EXPECT_EQ(in.i64(), std::numeric_limits<std::int64_t>::max());
    EXPECT_TRUE(in.flag());
    EXPECT_EQ(in.trackInfo(), info);
    EXPECT_EQ(in.text(), "tail");
    // Passes only because every byte has been read; the fifth case below shows the opposite.
    EXPECT_NO_THROW(in.end());
}

TEST(DecoderMessagesTest, PayloadsThatDoNotReadAsTheirKindAreMalformed) {
    const std::vector<std::pair<Bytes, std::function<void(Reader&)>>> cases = {
        {{1, 2, 3}, [](Reader& in) { in.i32(); }},                  // ends early
        {{2}, [](Reader& in) { in.flag(); }},                       // a flag of 2
        {{0xFF, 0xFF, 0xFF, 0xFF}, [](Reader& in) { in.text(); }},  // a negative length
        {{0x10, 0, 0, 0, 'a'}, [](Reader& in) { in.text(); }},      // longer than what is left
        {{1, 1, 0, 0, 0, 'a', 9},
         [](Reader& in) {  // a byte too many
             // The text itself reads well: present (1), length 1, 'a'. Only end() notices the 9
             // left over.
             in.optionalText();
             in.end();
         }},
    };
    for (const auto& [payload, read] : cases) {
        Reader in(payload);
        EXPECT_THROW(read(in), MalformedMessage) << ::testing::PrintToString(payload);
    }
    // The length comes first, lowest byte first: 0xE9, 0x03 is 0x03E9 = 1001, one above the limit
    // of 1000 passed in. Zero is refused too, since the length counts the kind byte and so is at
    // least 1.
    for (const Bytes& header : {Bytes{0, 0, 0, 0, 1}, Bytes{0xE9, 0x03, 0, 0, 1}}) {  // 0 and 1001 bytes
        EXPECT_THROW(readHeader(std::span<const std::uint8_t, HEADER_BYTES>(header.data(), HEADER_BYTES), 1000),
                     MalformedMessage);
    }
}

}  // namespace
}  // namespace orv::playback::isolated::messages
