#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "playback/api/SourceInfo.hpp"

namespace orv::playback::isolated {

// The messages between the program and its decoder helper, over one stream socket. A message is a frame:
// length L (32 bits, little-endian; L counts the kind and the payload), kind (8 bits), L - 1 bytes of payload.
// Numbers in payloads are little-endian; a text is its length (32 bits) and its UTF-8 bytes; an optional value is
// a byte 0 (absent) or 1 followed by the value. Every request but CANCEL and TAKEN gets exactly one reply, in
// order.
//
// Rendering ahead: a RENDER may allow the helper to go on rendering chunks of the same size before they are asked
// for. Each is published at once as an AHEAD frame in the shared ring (ChunkRing), not on the socket; the program
// takes them in order as its next renders of that size and tells how many it took with TAKEN, which also allows as
// many more. Every run of chunks rendered ahead ends with exactly one DECLINED frame in the ring: sent when the
// helper will render no more ahead, or, when a request ends the run, before that request's reply. Chunks
// published and not taken are dropped by the program (after the reply it skips the ring's frames up to that
// DECLINED), and the helper answers the request from the decoder as it stood after the last chunk taken, so a
// request has the same effect as if nothing had been rendered ahead. A program about to sleep until a frame comes
// to the ring asks for a WAKE frame on the socket (ChunkRing's waiting flag); WAKE frames may also come unneeded
// and are skipped.
namespace messages {

// The program's requests.
enum class Request : std::uint8_t {
    PROBE = 1,        // file bytes -> SOURCE_INFO
    OPEN = 2,         // rate (32), file bytes -> OPENED
    START_TRACK = 3,  // track (32) -> STATE
    RENDER = 4,       // sample count (32, even, 2 .. MAX_RENDER_SAMPLES), chunks allowed ahead (32) -> SAMPLES
    SEEK = 5,         // position ms (64) -> STATE
    SET_FADE = 6,     // start ms (64), length ms (64) -> STATE
    TRACK_INFO = 7,   // track (32) -> TRACK_INFO_REPLY
    CANCEL = 8,       // no payload, no reply: a running seek ends early
    TAKEN = 9,        // chunks taken (32, 1 .. those sent), no reply: as many more are allowed ahead
};

// The helper's replies.
enum class Reply : std::uint8_t {
    SOURCE_INFO = 65,       // track count (32), then each track's information
    OPENED = 66,            // track count (32), the out-of-range sentence of OUT_OF_RANGE_MARK (text), state
    STATE = 67,             // position ms (64), ended (8)
    SAMPLES = 68,           // state, then the samples asked for (16 bits each)
    TRACK_INFO_REPLY = 69,  // one track's information
    FAILURE = 70,           // Failure (8), api::FailureKind (8; OTHER for INVALID_ARGUMENT), sentence (text)
    READY = 71,             // no payload: sent once, unasked, when the helper has started
    AHEAD = 72,             // in the ring, a chunk rendered ahead: its reply's kind (SAMPLES or FAILURE), payload
    DECLINED = 73,          // in the ring, no payload: the run of chunks rendered ahead ends
    WAKE = 74,              // no payload: a frame was published to the ring while the program was waiting
};

enum class Failure : std::uint8_t {
    DECODE = 0,            // the decoder's AudioDecodeException
    INVALID_ARGUMENT = 1,  // std::invalid_argument
};

inline constexpr std::size_t HEADER_BYTES = 5;
// The largest request frame the helper reads: a music file and its libraries.
inline constexpr std::uint32_t MAX_REQUEST_BYTES = 256u * 1024 * 1024;
// The largest reply frame the program reads; more is a malformed reply.
inline constexpr std::uint32_t MAX_REPLY_BYTES = 16u * 1024 * 1024;
// The most samples one RENDER asks for; larger renders are sent as several.
inline constexpr std::int32_t MAX_RENDER_SAMPLES = 1 << 20;
// The most chunks a RENDER allows ahead.
inline constexpr std::int32_t MAX_AHEAD = 64;
// The track number whose out-of-range sentence an OPENED reply carries; the program puts the real number in
// its place.
inline constexpr std::int32_t OUT_OF_RANGE_MARK = -2147483647;
// The most tracks a SOURCE_INFO or OPENED reply may give.
inline constexpr std::int32_t MAX_TRACKS = 65536;

// A payload that does not read as its kind says.
class MalformedMessage : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Builds one frame: the header is filled in by `frame()`.
class Writer {
  public:
    explicit Writer(std::uint8_t kind);
    Writer& u8(std::uint8_t value);
    Writer& i32(std::int32_t value);
    Writer& i64(std::int64_t value);
    Writer& text(std::string_view value);
    Writer& bytes(std::span<const std::uint8_t> value);
    Writer& samples(std::span<const std::int16_t> value);
    Writer& optionalText(const std::optional<std::string>& value);
    Writer& optionalI64(const std::optional<std::int64_t>& value);
    Writer& trackInfo(const api::DecoderTrackInfo& info);
    // The whole frame, header included.
    const std::vector<std::uint8_t>& frame();

  private:
    std::vector<std::uint8_t> out_;
};

// Reads one payload; every read past its end, and every count beyond what is left, throws MalformedMessage.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> payload) : in_(payload) {}
    std::uint8_t u8();
    std::int32_t i32();
    std::int64_t i64();
    bool flag();
    std::string text();
    std::optional<std::string> optionalText();
    std::optional<std::int64_t> optionalI64();
    api::DecoderTrackInfo trackInfo();
    // The rest of the payload.
    std::span<const std::uint8_t> rest();
    // Throws unless everything was read.
    void end() const;

  private:
    std::span<const std::uint8_t> take(std::size_t count);
    std::span<const std::uint8_t> in_;
};

// The kind and payload length a header announces.
struct Header {
    std::uint8_t kind = 0;
    std::uint32_t payloadBytes = 0;
};
// Throws MalformedMessage when the length is 0 or over `maxFrame`.
Header readHeader(std::span<const std::uint8_t, HEADER_BYTES> header, std::uint32_t maxFrame);

}  // namespace messages
}  // namespace orv::playback::isolated
