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
// reader is not used again. The LZMA2 chunks and the LZMA decoder are in XzLzma2.cpp, the checks in XzChecks.cpp.

#include "core/archive/XzReader.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "core/archive/PackFormatException.hpp"
#include "core/archive/XzChecks.hpp"
#include "platform/bytes/LittleEndian.hpp"

namespace orv::core::archive {

namespace {

using platform::bytes::le32;
using platform::bytes::le64;
using xz::checkSize;
using xz::updateCrc32;
using xz::updateCrc64;

constexpr size_t STREAM_HEADER_SIZE = 12;
constexpr size_t STREAM_FOOTER_SIZE = 12;
constexpr uint32_t CHECK_CRC32 = 1;
constexpr uint32_t CHECK_CRC64 = 4;
constexpr uint64_t FILTER_LZMA2 = 0x21;
constexpr uint32_t LARGEST_DICTIONARY_PROPERTY = 37;
constexpr uint32_t MB = 1048576;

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
    assert(phase_ == Phase::STREAM_HEADER);
    const std::vector<uint8_t> header = take(STREAM_HEADER_SIZE);
    if (!std::equal(MAGIC.begin(), MAGIC.end(), header.begin())) {
        corrupt("not an xz file");
    }
    if (header[6] != 0 || header[7] > 15) {
        corrupt("stream flags this does not read");
    }
    if (updateCrc32(0, header.data() + 6, 2) != le32(header, 8)) {
        corrupt("the stream header is damaged");
    }
    checkType_ = header[7] & 0x0F;
    records_.clear();
    phase_ = Phase::BLOCK_HEADER;
}

void XzReader::readBlockHeader() {
    assert(phase_ == Phase::BLOCK_HEADER);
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
    if (updateCrc32(0, header.data(), end) != le32(header, end)) {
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
    if (window_ == nullptr || windowSize_ != size) {
        // Not zeroed: every byte is written before it is read (a copy reaches back no further than full_, and
        // the one byte read before position 0 is set at each dictionary reset).
        window_ = std::make_unique_for_overwrite<uint8_t[]>(size);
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

std::optional<std::vector<uint8_t>> XzReader::readBlockPart() {
    assert(phase_ == Phase::BLOCK);
    if (chunkLeft_ == 0 && !readChunkHeader()) {
        endBlock();
        return std::nullopt;
    }
    limit_ = pos_ + chunkLeft_ < windowSize_ ? pos_ + chunkLeft_ : windowSize_;
    if (!chunkIsLzma_) {
        takeInto(window_.get() + pos_, limit_ - pos_);
        pos_ = limit_;
        full_ = std::max(full_, pos_);
    } else {
        decodeToLimit();
    }
    // One step fills the window from the last piece's end exactly to the limit, and never past its valid part.
    assert(start_ <= pos_ && pos_ == limit_ && limit_ <= windowSize_ && pos_ <= full_ && full_ <= windowSize_);
    std::vector<uint8_t> piece(window_.get() + start_, window_.get() + pos_);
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
    if (checkType_ == CHECK_CRC32 && le32(check, 0) != crc32_) {
        corrupt("a block's contents do not match its checksum");
    }
    if (checkType_ == CHECK_CRC64 && le64(check, 0) != crc64_) {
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
    if (le32(stored, 0) != crc) {
        corrupt("the index is damaged");
    }
    const int64_t indexSize = taken_ - indexStart;

    const std::vector<uint8_t> footer = take(STREAM_FOOTER_SIZE);
    if (footer[10] != 0x59 || footer[11] != 0x5A) {
        corrupt("the stream does not end as one");
    }
    if (updateCrc32(0, footer.data() + 4, 6) != le32(footer, 0)) {
        corrupt("the stream's end is damaged");
    }
    if (static_cast<int64_t>(le32(footer, 4)) * 4 + 4 != indexSize) {
        corrupt("the stream's end does not match its index");
    }
    if (footer[8] != 0 || footer[9] != checkType_) {
        corrupt("the stream's end does not match its start");
    }
    phase_ = Phase::STREAM_END;
}

bool XzReader::readStreamPadding() {
    assert(phase_ == Phase::STREAM_END);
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

}  // namespace orv::core::archive
