#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::core::archive {

// A streaming reader of .xz data (stream header, blocks, index, footer, stream padding, concatenated streams)
// with exactly one filter, LZMA2. It hands out the decompressed bytes piece by piece and never holds more than one
// window, one chunk and the source's current piece. Every header, index and footer CRC-32, the CRC-32 and CRC-64
// block checks, and every stated size are verified; the first problem throws PackFormatException.
// Thread affinity: one caller at a time; single-owner.
class XzReader {
  public:
    // The next bytes of the compressed data, of any length; an empty piece means the end, after which the reader
    // never calls it again. Whatever it throws passes through next unchanged.
    using Source = std::function<std::vector<uint8_t>()>;

    enum class Phase {
        STREAM_HEADER,  // a stream header is read next
        BLOCK_HEADER,   // a block header or the index is read next
        BLOCK,          // inside a block's LZMA2 data
        STREAM_END,     // after a stream footer
    };

    // The six bytes that open every stream (frozen: the file format).
    static constexpr std::array<uint8_t, 6> MAGIC{0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00};

    // `dictionaryLimit`: the largest window in bytes this reader may allocate.
    XzReader(Source source, int32_t dictionaryLimit);

    // The next piece of decompressed data, never empty and owned by the caller; nullopt once the data has ended
    // cleanly after a complete stream and its padding (and again on every later call). A piece is at most what is
    // left of the current chunk and never reaches past the end of the window. The checks of a stream are made
    // while next is called: a caller that needs the whole stream verified calls it until it gives nullopt.
    std::optional<std::vector<uint8_t>> next();

    // Throws PackFormatException("Not an xz file this reads: " + what).
    [[noreturn]] static void corrupt(const std::string& what);

  private:
    // Input.
    bool refill();
    uint8_t takeByte();
    uint32_t takeUint16();
    std::vector<uint8_t> take(size_t count);
    void takeInto(uint8_t* destination, size_t count);

    // Container and chunks.
    void readStreamHeader();
    void readBlockHeader();
    std::optional<std::vector<uint8_t>> readBlockPart();
    bool readChunkHeader();
    void endBlock();
    void readIndexAndFooter();
    bool readStreamPadding();

    // LZMA decoding. The range decoder works on a local copy of its state (RangeDecoder), which stays in
    // registers while a step decodes, and is written back when the step ends.
    struct RangeDecoder;
    void resetLzma();
    // Fills the window from pos_ to limit_ out of the current LZMA chunk.
    void decodeToLimit();
    static uint32_t length(RangeDecoder& rc, uint16_t* table, uint32_t posState);
    void decodeSymbol(RangeDecoder& rc);
    void copyBack(uint32_t distance, uint32_t length);

    // Input side.
    Source source_;
    std::vector<uint8_t> input_;
    size_t inputPos_ = 0;
    bool inputEnded_ = false;
    int64_t taken_ = 0;  // input bytes consumed since construction, across all streams

    // Container state.
    Phase phase_ = Phase::STREAM_HEADER;
    uint32_t checkType_ = 0;
    std::vector<int64_t> records_;  // per finished block of this stream: unpadded size, then uncompressed size
    int64_t blockStart_ = 0;
    uint32_t headerSize_ = 0;
    int64_t compressedSize_ = -1;  // as the block header states, or -1
    int64_t uncompressedSize_ = -1;
    int64_t unpacked_ = 0;
    uint32_t crc32_ = 0;  // finished CRCs of the block's output so far
    uint64_t crc64_ = 0;
    int32_t dictionaryLimit_;

    // The dictionary as a circular buffer.
    std::unique_ptr<uint8_t[]> window_;
    uint32_t windowSize_ = 0;  // a multiple of 16
    uint32_t start_ = 0;       // first position not yet handed out
    uint32_t pos_ = 0;         // next position to write
    uint32_t full_ = 0;        // valid bytes since the last dictionary reset
    uint32_t limit_ = 0;       // where the current step stops
    uint32_t pendingLength_ = 0;
    uint32_t pendingDistance_ = 0;

    // LZMA2 chunk state.
    std::vector<uint8_t> chunk_;
    uint32_t chunkPos_ = 0;
    uint32_t chunkEnd_ = 0;
    uint32_t chunkLeft_ = 0;  // uncompressed bytes of the chunk not yet produced; 0: a chunk header is due
    bool chunkIsLzma_ = false;
    bool needDictionaryReset_ = true;
    bool needProperties_ = true;

    // Range decoder and LZMA state.
    uint32_t range_ = 0;
    uint32_t code_ = 0;
    uint32_t lc_ = 0;
    uint32_t lpMask_ = 0;
    uint32_t pbMask_ = 0;
    uint32_t state_ = 0;
    uint32_t rep0_ = 0;
    uint32_t rep1_ = 0;
    uint32_t rep2_ = 0;
    uint32_t rep3_ = 0;

    // 11-bit probabilities.
    std::vector<uint16_t> literalProbs_;
    std::array<uint16_t, 192> isMatch_{};
    std::array<uint16_t, 12> isRep_{};
    std::array<uint16_t, 12> isRepG0_{};
    std::array<uint16_t, 12> isRepG1_{};
    std::array<uint16_t, 12> isRepG2_{};
    std::array<uint16_t, 192> isRep0Long_{};
    std::array<uint16_t, 256> distSlot_{};
    std::array<uint16_t, 128> distSpecial_{};
    std::array<uint16_t, 16> distAlign_{};
    std::array<uint16_t, 514> matchLength_{};
    std::array<uint16_t, 514> repLength_{};
};

}  // namespace orv::core::archive
