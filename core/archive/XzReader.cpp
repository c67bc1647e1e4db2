// Design note. An XzReader is a pull decoder driven by next, which loops on phase_:
//   STREAM_HEADER --readStreamHeader--> BLOCK_HEADER
//   BLOCK_HEADER  --readBlockHeader--> BLOCK (a block header) or STREAM_END (the index indicator: readIndexAndFooter)
//   BLOCK         --readBlockPart--> BLOCK while pieces come; BLOCK_HEADER after endBlock at the LZMA2 end marker
//   STREAM_END    --readStreamPadding--> STREAM_HEADER when another stream follows, else stays (next gives nullopt)
// Per stream: checkType_ and records_. Per block: the stated sizes, unpacked_, the running checks and the window
// size. Per dictionary reset: start_, pos_, full_, pendingLength_ and the window's last byte. Per LZMA state reset:
// state_, the four repeated distances and all probabilities. taken_ and the source never go back. One decoding
// step (readBlockPart) fills the window from pos_ up to limit_, which is the end of the chunk or of the window,
// whichever comes first; a match the limit cuts off is finished at the start of the next step. After a throw the
// reader is not used again.

#include "core/archive/XzReader.hpp"

#include <algorithm>
#include <cstring>

#include "core/archive/PackFormatException.hpp"

namespace orv::core::archive {

namespace {

constexpr std::array<uint32_t, 256> makeCrc32Table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i;
        for (int k = 0; k < 8; ++k) {
            r = (r & 1) != 0 ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        }
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint64_t, 256> makeCrc64Table() {
    std::array<uint64_t, 256> table{};
    for (uint64_t i = 0; i < 256; ++i) {
        uint64_t r = i;
        for (int k = 0; k < 8; ++k) {
            r = (r & 1) != 0 ? (r >> 1) ^ 0xC96C5795D7870F42ull : r >> 1;
        }
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> CRC32_TABLE = makeCrc32Table();
constexpr std::array<uint64_t, 256> CRC64_TABLE = makeCrc64Table();

// Both CRCs go from a finished value to a finished value: 0 is the CRC of no bytes.
uint32_t updateCrc32(uint32_t crc, const uint8_t* bytes, size_t count) {
    uint32_t r = ~crc;
    for (size_t i = 0; i < count; ++i) {
        r = CRC32_TABLE[(r ^ bytes[i]) & 0xFF] ^ (r >> 8);
    }
    return ~r;
}

uint64_t updateCrc64(uint64_t crc, const uint8_t* bytes, size_t count) {
    uint64_t r = ~crc;
    for (size_t i = 0; i < count; ++i) {
        r = CRC64_TABLE[(r ^ bytes[i]) & 0xFF] ^ (r >> 8);
    }
    return ~r;
}

uint32_t le32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

constexpr size_t STREAM_HEADER_SIZE = 12;
constexpr size_t STREAM_FOOTER_SIZE = 12;
constexpr uint32_t CHECK_CRC32 = 1;
constexpr uint32_t CHECK_CRC64 = 4;
constexpr uint64_t FILTER_LZMA2 = 0x21;
constexpr uint32_t LARGEST_DICTIONARY_PROPERTY = 37;
constexpr size_t CHUNK_CAPACITY = 65536;
constexpr uint32_t MB = 1048576;

// LZMA (frozen: the published decoder).
constexpr uint16_t PROBABILITY_INIT = 1024;
constexpr uint32_t PROBABILITY_BITS = 11;
constexpr uint32_t MOVE_BITS = 5;
constexpr uint32_t TOP = 1u << 24;
constexpr uint32_t LITERAL_STATES = 7;  // states below this follow a literal
constexpr uint32_t MATCH_LENGTH_MIN = 2;

// The number of bytes of a block's check field.
uint32_t checkSize(uint32_t type) {
    return type == 0 ? 0 : 4u << ((type - 1) / 3);
}

// A multibyte integer of a block header, read from `bytes` at `at`, which stops short of `end`.
uint64_t vli(const std::vector<uint8_t>& bytes, size_t& at, size_t end) {
    uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        if (at >= end) {
            XzReader::corrupt("a block header is cut short");
        }
        const uint8_t b = bytes[at++];
        value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
        if ((b & 0x80) == 0) {
            if (i > 0 && b == 0) {
                XzReader::corrupt("a number written the long way");
            }
            return value;
        }
    }
    XzReader::corrupt("a number too long");
}

}  // namespace

XzReader::XzReader(Source source, int32_t dictionaryLimit)
    : source_(std::move(source)), dictionaryLimit_(dictionaryLimit) {}

void XzReader::corrupt(const std::string& what) {
    throw PackFormatException("Not an xz file this reads: " + what);
}

std::optional<std::vector<uint8_t>> XzReader::next() {
    for (;;) {
        switch (phase_) {
            case Phase::STREAM_HEADER:
                readStreamHeader();
                break;
            case Phase::BLOCK_HEADER:
                readBlockHeader();
                break;
            case Phase::BLOCK:
                if (std::optional<std::vector<uint8_t>> piece = readBlockPart()) {
                    return piece;
                }
                break;
            case Phase::STREAM_END:
                if (!readStreamPadding()) {
                    return std::nullopt;
                }
                break;
        }
    }
}

// ---- Input ----

bool XzReader::refill() {
    while (inputPos_ == input_.size()) {
        if (inputEnded_) {
            return false;
        }
        input_ = source_();
        inputPos_ = 0;
        inputEnded_ = input_.empty();
    }
    return true;
}

uint8_t XzReader::takeByte() {
    if (!refill()) {
        corrupt("it is cut short");
    }
    ++taken_;
    return input_[inputPos_++];
}

uint32_t XzReader::takeUint16() {
    const uint32_t high = takeByte();
    return high << 8 | takeByte();
}

std::vector<uint8_t> XzReader::take(size_t count) {
    std::vector<uint8_t> bytes(count);
    takeInto(bytes.data(), count);
    return bytes;
}

void XzReader::takeInto(uint8_t* destination, size_t count) {
    size_t copied = 0;
    while (copied < count) {
        if (!refill()) {
            corrupt("it is cut short");
        }
        const size_t n = std::min(count - copied, input_.size() - inputPos_);
        std::memcpy(destination + copied, input_.data() + inputPos_, n);
        inputPos_ += n;
        copied += n;
    }
    taken_ += static_cast<int64_t>(count);
}

// ---- Container ----

void XzReader::readStreamHeader() {
    const std::vector<uint8_t> header = take(STREAM_HEADER_SIZE);
    if (!std::equal(MAGIC.begin(), MAGIC.end(), header.begin())) {
        corrupt("not an xz file");
    }
    if (header[6] != 0 || header[7] > 15) {
        corrupt("stream flags this does not read");
    }
    if (updateCrc32(0, header.data() + 6, 2) != le32(header.data() + 8)) {
        corrupt("the stream header is damaged");
    }
    checkType_ = header[7] & 0x0F;
    records_.clear();
    phase_ = Phase::BLOCK_HEADER;
}

void XzReader::readBlockHeader() {
    blockStart_ = taken_;
    const uint8_t first = takeByte();
    if (first == 0) {
        readIndexAndFooter();
        return;
    }
    headerSize_ = first * 4u + 4u;
    std::vector<uint8_t> header(headerSize_);
    header[0] = first;
    takeInto(header.data() + 1, headerSize_ - 1);
    const size_t end = headerSize_ - 4;
    if (updateCrc32(0, header.data(), end) != le32(header.data() + end)) {
        corrupt("a block header is damaged");
    }
    const uint8_t flags = header[1];
    if ((flags & 0x3F) != 0) {
        corrupt("filters this does not read");
    }
    size_t at = 2;
    compressedSize_ = (flags & 0x40) != 0 ? static_cast<int64_t>(vli(header, at, end)) : -1;
    uncompressedSize_ = (flags & 0x80) != 0 ? static_cast<int64_t>(vli(header, at, end)) : -1;
    if (vli(header, at, end) != FILTER_LZMA2 || vli(header, at, end) != 1 || at >= end) {
        corrupt("a filter this does not read");
    }
    const uint8_t property = header[at++];
    if (property > LARGEST_DICTIONARY_PROPERTY) {
        corrupt("a dictionary larger than this reads");
    }
    const uint64_t dictionarySize = static_cast<uint64_t>(2 | (property & 1)) << (property / 2 + 11);
    if (!std::all_of(header.begin() + static_cast<std::ptrdiff_t>(at),
                     header.begin() + static_cast<std::ptrdiff_t>(end), [](uint8_t b) { return b == 0; })) {
        corrupt("a block header is damaged");
    }
    const uint64_t size = (dictionarySize + 15) / 16 * 16;
    if (size > static_cast<uint64_t>(std::max(dictionaryLimit_, 0))) {
        corrupt("it needs a dictionary of " + std::to_string(size / MB) + " MB, more than the " +
                std::to_string(dictionaryLimit_ / static_cast<int32_t>(MB)) + " MB allowed");
    }
    if (window_.size() != size) {
        window_ = std::vector<uint8_t>(size);
    }
    windowSize_ = static_cast<uint32_t>(size);
    needDictionaryReset_ = true;
    needProperties_ = true;
    chunkLeft_ = 0;
    unpacked_ = 0;
    crc32_ = 0;
    crc64_ = 0;
    phase_ = Phase::BLOCK;
}

bool XzReader::readChunkHeader() {
    const uint8_t control = takeByte();
    if (control == 0x00) {
        return false;
    }
    if (control == 0x01 || control >= 0xE0) {
        needProperties_ = true;
        needDictionaryReset_ = false;
        start_ = 0;
        pos_ = 0;
        full_ = 0;
        pendingLength_ = 0;
        window_[windowSize_ - 1] = 0;  // the byte before position 0 reads as 0
    } else if (needDictionaryReset_) {
        corrupt("the first chunk does not start afresh");
    }

    if (control >= 0x80) {
        chunkIsLzma_ = true;
        chunkLeft_ = ((control & 0x1Fu) << 16) + takeUint16() + 1;
        const uint32_t compressed = takeUint16() + 1;
        if (control >= 0xC0) {
            needProperties_ = false;
            const uint32_t properties = takeByte();
            if (properties >= 225) {
                corrupt("properties this does not read");
            }
            const uint32_t pb = properties / 45;
            const uint32_t lp = (properties % 45) / 9;
            const uint32_t lc = (properties % 45) % 9;
            if (lc + lp > 4) {
                corrupt("properties this does not read");
            }
            lc_ = lc;
            lpMask_ = (1u << lp) - 1;
            pbMask_ = (1u << pb) - 1;
            if (literalProbs_.size() != (0x300u << (lc + lp))) {
                literalProbs_ = std::vector<uint16_t>(0x300u << (lc + lp));
            }
            resetLzma();
        } else {
            if (needProperties_) {
                corrupt("a chunk without its properties");
            }
            if (control >= 0xA0) {
                resetLzma();
            }
        }
        if (compressed < 5) {
            corrupt("a chunk too short to be one");
        }
        if (chunk_.size() < compressed) {
            chunk_ = std::vector<uint8_t>(CHUNK_CAPACITY);
        }
        takeInto(chunk_.data(), compressed);
        if (chunk_[0] != 0) {
            corrupt("a chunk does not begin as one");
        }
        code_ = static_cast<uint32_t>(chunk_[1]) << 24 | static_cast<uint32_t>(chunk_[2]) << 16 |
                static_cast<uint32_t>(chunk_[3]) << 8 | chunk_[4];
        range_ = 0xFFFFFFFF;
        chunkPos_ = 5;
        chunkEnd_ = compressed;
    } else if (control <= 0x02) {
        chunkIsLzma_ = false;
        chunkLeft_ = takeUint16() + 1;
    } else {
        corrupt("an unknown kind of chunk");
    }
    return true;
}

std::optional<std::vector<uint8_t>> XzReader::readBlockPart() {
    if (chunkLeft_ == 0 && !readChunkHeader()) {
        endBlock();
        return std::nullopt;
    }
    limit_ = pos_ + chunkLeft_ < windowSize_ ? pos_ + chunkLeft_ : windowSize_;
    if (!chunkIsLzma_) {
        takeInto(window_.data() + pos_, limit_ - pos_);
        pos_ = limit_;
        full_ = std::max(full_, pos_);
    } else {
        if (pendingLength_ >= 1) {
            copyBack(pendingDistance_, pendingLength_);
        }
        while (pos_ < limit_) {
            decodeSymbol();
        }
        normalize();
    }
    const auto from = window_.begin() + start_;
    std::vector<uint8_t> piece(from, window_.begin() + pos_);
    if (pos_ == windowSize_) {
        pos_ = 0;
    }
    start_ = pos_;
    chunkLeft_ -= static_cast<uint32_t>(piece.size());
    if (chunkLeft_ == 0 && chunkIsLzma_ && (chunkPos_ != chunkEnd_ || code_ != 0 || pendingLength_ != 0)) {
        corrupt("a chunk does not end where it says");
    }
    if (piece.empty()) {
        corrupt("a chunk holds nothing");
    }
    unpacked_ += static_cast<int64_t>(piece.size());
    if (checkType_ == CHECK_CRC64) {
        crc64_ = updateCrc64(crc64_, piece.data(), piece.size());
    } else if (checkType_ == CHECK_CRC32) {
        crc32_ = updateCrc32(crc32_, piece.data(), piece.size());
    }
    return piece;
}

void XzReader::endBlock() {
    const int64_t compressedLength = taken_ - blockStart_ - headerSize_;
    if (compressedSize_ >= 0 && compressedSize_ != compressedLength) {
        corrupt("a block is not as long as it says");
    }
    if (uncompressedSize_ >= 0 && uncompressedSize_ != unpacked_) {
        corrupt("a block does not unpack to what it says");
    }
    for (int64_t i = (4 - compressedLength % 4) % 4; i > 0; --i) {
        if (takeByte() != 0) {
            corrupt("a block's padding is not empty");
        }
    }
    const uint32_t size = checkSize(checkType_);
    const std::vector<uint8_t> check = take(size);
    if (checkType_ == CHECK_CRC32 && le32(check.data()) != crc32_) {
        corrupt("a block's contents do not match its checksum");
    }
    if (checkType_ == CHECK_CRC64 && (le32(check.data()) != static_cast<uint32_t>(crc64_) ||
                                      le32(check.data() + 4) != static_cast<uint32_t>(crc64_ >> 32))) {
        corrupt("a block's contents do not match its checksum");
    }
    records_.push_back(compressedLength + headerSize_ + size);
    records_.push_back(unpacked_);
    phase_ = Phase::BLOCK_HEADER;
}

void XzReader::readIndexAndFooter() {
    const int64_t indexStart = taken_ - 1;
    const uint8_t indicator = 0;
    uint32_t crc = updateCrc32(0, &indicator, 1);
    const auto indexByte = [&]() {
        const uint8_t b = takeByte();
        crc = updateCrc32(crc, &b, 1);
        return b;
    };
    const auto indexVli = [&]() {
        uint64_t value = 0;
        for (int i = 0; i < 9; ++i) {
            const uint8_t b = indexByte();
            value |= static_cast<uint64_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) {
                if (i > 0 && b == 0) {
                    corrupt("a number written the long way");
                }
                return value;
            }
        }
        corrupt("a number too long");
    };

    if (indexVli() != records_.size() / 2) {
        corrupt("the index does not list the blocks there are");
    }
    for (const int64_t record : records_) {
        if (indexVli() != static_cast<uint64_t>(record)) {
            corrupt("the index does not describe the blocks there are");
        }
    }
    while ((taken_ - indexStart) % 4 != 0) {
        if (indexByte() != 0) {
            corrupt("the index's padding is not empty");
        }
    }
    const std::vector<uint8_t> stored = take(4);
    if (le32(stored.data()) != crc) {
        corrupt("the index is damaged");
    }
    const int64_t indexSize = taken_ - indexStart;

    const std::vector<uint8_t> footer = take(STREAM_FOOTER_SIZE);
    if (footer[10] != 0x59 || footer[11] != 0x5A) {
        corrupt("the stream does not end as one");
    }
    if (updateCrc32(0, footer.data() + 4, 6) != le32(footer.data())) {
        corrupt("the stream's end is damaged");
    }
    if (static_cast<int64_t>(le32(footer.data() + 4)) * 4 + 4 != indexSize) {
        corrupt("the stream's end does not match its index");
    }
    if (footer[8] != 0 || footer[9] != checkType_) {
        corrupt("the stream's end does not match its start");
    }
    phase_ = Phase::STREAM_END;
}

bool XzReader::readStreamPadding() {
    int64_t zeros = 0;
    while (refill()) {
        if (input_[inputPos_] != 0) {
            if (zeros % 4 != 0) {
                corrupt("a second stream does not start on a whole word");
            }
            phase_ = Phase::STREAM_HEADER;
            return true;
        }
        ++inputPos_;
        ++taken_;
        ++zeros;
    }
    if (zeros % 4 != 0) {
        corrupt("it does not end on a whole word");
    }
    return false;
}

// ---- LZMA ----

void XzReader::resetLzma() {
    state_ = 0;
    rep0_ = rep1_ = rep2_ = rep3_ = 0;
    std::fill(literalProbs_.begin(), literalProbs_.end(), PROBABILITY_INIT);
    for (auto* table : {isMatch_.data(), isRep0Long_.data()}) {
        std::fill_n(table, 192, PROBABILITY_INIT);
    }
    for (auto* table : {isRep_.data(), isRepG0_.data(), isRepG1_.data(), isRepG2_.data()}) {
        std::fill_n(table, 12, PROBABILITY_INIT);
    }
    distSlot_.fill(PROBABILITY_INIT);
    distSpecial_.fill(PROBABILITY_INIT);
    distAlign_.fill(PROBABILITY_INIT);
    matchLength_.fill(PROBABILITY_INIT);
    repLength_.fill(PROBABILITY_INIT);
}

void XzReader::normalize() {
    if (range_ < TOP) {
        if (chunkPos_ == chunkEnd_) {
            corrupt("a chunk ends before its contents do");
        }
        range_ <<= 8;
        code_ = code_ << 8 | chunk_[chunkPos_++];
    }
}

uint32_t XzReader::bit(uint16_t& probability) {
    normalize();
    const uint32_t bound = (range_ >> PROBABILITY_BITS) * probability;
    if (code_ < bound) {
        range_ = bound;
        probability += ((1u << PROBABILITY_BITS) - probability) >> MOVE_BITS;
        return 0;
    }
    range_ -= bound;
    code_ -= bound;
    probability -= probability >> MOVE_BITS;
    return 1;
}

uint32_t XzReader::bitTree(uint16_t* table, uint32_t offset, uint32_t limit) {
    uint32_t symbol = 1;
    while (symbol < limit) {
        symbol = symbol << 1 | bit(table[offset + symbol]);
    }
    return symbol - limit;
}

uint32_t XzReader::reverseBitTree(uint16_t* table, uint32_t offset, uint32_t limit) {
    uint32_t symbol = 1;
    uint32_t result = 0;
    for (uint32_t i = 0; symbol < limit; ++i) {
        const uint32_t b = bit(table[offset + symbol]);
        symbol = symbol << 1 | b;
        result |= b << i;
    }
    return result;
}

uint32_t XzReader::directBits(uint32_t count) {
    uint32_t result = 0;
    for (uint32_t i = 0; i < count; ++i) {
        normalize();
        range_ >>= 1;
        code_ -= range_;
        const uint32_t mask = 0u - (code_ >> 31);
        code_ += range_ & mask;
        result = (result << 1) + (mask + 1);
    }
    return result;
}

uint32_t XzReader::length(uint16_t* table, uint32_t posState) {
    if (bit(table[0]) == 0) {
        return MATCH_LENGTH_MIN + bitTree(table, 2 + 8 * posState, 8);
    }
    if (bit(table[1]) == 0) {
        return MATCH_LENGTH_MIN + 8 + bitTree(table, 130 + 8 * posState, 8);
    }
    return MATCH_LENGTH_MIN + 16 + bitTree(table, 258, 256);
}

void XzReader::decodeSymbol() {
    const uint32_t posState = pos_ & pbMask_;
    if (bit(isMatch_[state_ * 16 + posState]) == 0) {
        const uint32_t previous = window_[pos_ == 0 ? windowSize_ - 1 : pos_ - 1];
        uint16_t* probs = literalProbs_.data() + 0x300 * (((pos_ & lpMask_) << lc_) + (previous >> (8 - lc_)));
        uint32_t symbol = 1;
        if (state_ < LITERAL_STATES) {
            while (symbol < 0x100) {
                symbol = symbol << 1 | bit(probs[symbol]);
            }
        } else {
            // A matched literal: decoded against the byte at distance rep0, which is below full_ here.
            const uint32_t from = pos_ > rep0_ ? pos_ - rep0_ - 1 : pos_ + windowSize_ - rep0_ - 1;
            uint32_t matchByte = static_cast<uint32_t>(window_[from]) << 1;
            uint32_t offset = 0x100;
            while (symbol < 0x100) {
                const uint32_t matchBit = matchByte & offset;
                matchByte <<= 1;
                if (bit(probs[offset + matchBit + symbol]) != 0) {
                    symbol = symbol << 1 | 1;
                    offset = matchBit;
                } else {
                    symbol <<= 1;
                    offset ^= matchBit;
                }
            }
        }
        window_[pos_++] = static_cast<uint8_t>(symbol);
        full_ = std::max(full_, pos_);
        state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
        return;
    }

    uint32_t len = 0;
    if (bit(isRep_[state_]) == 0) {
        // A new match.
        state_ = state_ < LITERAL_STATES ? 7 : 10;
        rep3_ = rep2_;
        rep2_ = rep1_;
        rep1_ = rep0_;
        len = length(matchLength_.data(), posState);
        const uint32_t lengthState = std::min(len, 5u) - MATCH_LENGTH_MIN;
        const uint32_t slot = bitTree(distSlot_.data(), lengthState * 64, 64);
        if (slot < 4) {
            rep0_ = slot;
        } else {
            const uint32_t direct = (slot >> 1) - 1;
            uint32_t distance = (2 | (slot & 1)) << direct;
            if (slot < 14) {
                distance += reverseBitTree(distSpecial_.data(), distance - slot - 1, 1u << direct);
            } else {
                distance += directBits(direct - 4) << 4;
                distance += reverseBitTree(distAlign_.data(), 0, 16);
            }
            rep0_ = distance;
        }
    } else {
        if (bit(isRepG0_[state_]) == 0) {
            if (bit(isRep0Long_[state_ * 16 + posState]) == 0) {
                state_ = state_ < LITERAL_STATES ? 9 : 11;
                copyBack(rep0_, 1);
                return;
            }
        } else {
            uint32_t distance = 0;
            if (bit(isRepG1_[state_]) == 0) {
                distance = rep1_;
            } else {
                if (bit(isRepG2_[state_]) == 0) {
                    distance = rep2_;
                } else {
                    distance = rep3_;
                    rep3_ = rep2_;
                }
                rep2_ = rep1_;
            }
            rep1_ = rep0_;
            rep0_ = distance;
        }
        state_ = state_ < LITERAL_STATES ? 8 : 11;
        len = length(repLength_.data(), posState);
    }
    copyBack(rep0_, len);
}

void XzReader::copyBack(uint32_t distance, uint32_t length) {
    if (static_cast<int32_t>(distance) < 0 || distance >= full_) {
        corrupt("a copy from before the beginning");
    }
    const uint32_t count = std::min(limit_ - pos_, length);
    uint32_t from = pos_ > distance ? pos_ - distance - 1 : pos_ + windowSize_ - distance - 1;
    for (uint32_t i = 0; i < count; ++i) {
        window_[pos_++] = window_[from++];
        if (from == windowSize_) {
            from = 0;
        }
    }
    pendingLength_ = length - count;
    pendingDistance_ = distance;
    full_ = std::max(full_, pos_);
}

}  // namespace orv::core::archive
