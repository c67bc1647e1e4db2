#pragma once

// .xz streams built in code for the tests of the xz reader: the container (stream header, block headers, checks,
// index, footer) around LZMA2 data, uncompressed LZMA2 chunks, and a small LZMA encoder for chunks whose symbols a
// test chooses. Written from the published formats, independently of the reader.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orv::testing {

// CRC-32 (reflected, polynomial 0xEDB88320), bit by bit.
inline uint32_t crc32Of(const std::vector<uint8_t>& bytes) {
    uint32_t r = 0xFFFFFFFF;
    for (const uint8_t b : bytes) {
        r ^= b;
        for (int k = 0; k < 8; ++k) {
            r = (r & 1) != 0 ? (r >> 1) ^ 0xEDB88320u : r >> 1;
        }
    }
    return ~r;
}

// CRC-64 (ECMA-182, reflected), bit by bit.
inline uint64_t crc64Of(const std::vector<uint8_t>& bytes) {
    uint64_t r = ~uint64_t{0};
    for (const uint8_t b : bytes) {
        r ^= b;
        for (int k = 0; k < 8; ++k) {
            r = (r & 1) != 0 ? (r >> 1) ^ 0xC96C5795D7870F42ull : r >> 1;
        }
    }
    return ~r;
}

inline void putLe(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

inline void putVli(std::vector<uint8_t>& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<uint8_t>(value));
}

// The dictionary property byte for 2^n bytes (n from 12 to 30).
inline uint8_t dictionaryProperty(int log2Size) {
    return static_cast<uint8_t>((log2Size - 12) * 2);
}

struct XzBlock {
    std::vector<uint8_t> lzma2;    // the block's LZMA2 data, end marker included
    std::vector<uint8_t> content;  // what it unpacks to: for the check and the index
    uint8_t dictionary = 0;        // property byte; 0 is 4 KiB
    bool statesSizes = false;
    std::optional<uint64_t> statedCompressed;
    std::optional<uint64_t> statedUncompressed;
    // Replaces the header's fields from the flags byte to the last filter byte; padding and CRC are added.
    std::optional<std::vector<uint8_t>> fields;
    // The first padding byte of the header; nullopt: only the zeros that align the header, maybe none.
    std::optional<uint8_t> headerPaddingByte = 0;
    uint8_t blockPaddingByte = 0;
    bool damageHeaderCrc = false;
    bool damageCheck = false;
};

struct XzOptions {
    uint8_t checkType = 4;
    std::array<uint8_t, 2> streamFlags{0, 0xFF};  // 0xFF: use checkType
    bool damageStreamHeaderCrc = false;
    int64_t indexCountDelta = 0;
    int64_t indexSizeDelta = 0;  // added to the first uncompressed size in the index
    uint8_t indexPaddingByte = 0;
    bool damageIndexCrc = false;
    int64_t backwardSizeDelta = 0;
    std::optional<uint8_t> footerCheckType;
    bool damageFooterCrc = false;
    std::array<uint8_t, 2> footerMagic{0x59, 0x5A};
};

inline size_t checkSizeOf(uint8_t type) {
    return type == 0 ? 0 : size_t{4} << ((type - 1) / 3);
}

inline std::vector<uint8_t> xzStream(const std::vector<XzBlock>& blocks, const XzOptions& options = {}) {
    std::vector<uint8_t> out{0xFD, 0x37, 0x7A, 0x58, 0x5A, 0x00};
    const uint8_t flags1 = options.streamFlags[1] == 0xFF ? options.checkType : options.streamFlags[1];
    const std::vector<uint8_t> flags{options.streamFlags[0], flags1};
    out.insert(out.end(), flags.begin(), flags.end());
    putLe(out, crc32Of(flags) ^ (options.damageStreamHeaderCrc ? 1 : 0), 4);

    std::vector<std::pair<uint64_t, uint64_t>> records;
    for (const XzBlock& block : blocks) {
        std::vector<uint8_t> fields;
        if (block.fields) {
            fields = *block.fields;
        } else {
            const bool compressed = block.statesSizes || block.statedCompressed;
            const bool uncompressed = block.statesSizes || block.statedUncompressed;
            fields.push_back((compressed ? 0x40 : 0) | (uncompressed ? 0x80 : 0));
            if (compressed) {
                putVli(fields, block.statedCompressed.value_or(block.lzma2.size()));
            }
            if (uncompressed) {
                putVli(fields, block.statedUncompressed.value_or(block.content.size()));
            }
            fields.insert(fields.end(), {0x21, 0x01, block.dictionary});
        }
        std::vector<uint8_t> header{0};
        header.insert(header.end(), fields.begin(), fields.end());
        if (block.headerPaddingByte) {
            header.push_back(*block.headerPaddingByte);
        }
        while (header.size() % 4 != 0) {
            header.push_back(0);
        }
        header[0] = static_cast<uint8_t>(header.size() / 4);  // (size + 4) / 4 - 1 with the CRC
        putLe(header, crc32Of(header) ^ (block.damageHeaderCrc ? 1 : 0), 4);
        out.insert(out.end(), header.begin(), header.end());
        out.insert(out.end(), block.lzma2.begin(), block.lzma2.end());
        for (size_t i = block.lzma2.size(); i % 4 != 0; ++i) {
            out.push_back(block.blockPaddingByte);
        }
        std::vector<uint8_t> check;
        if (options.checkType == 1) {
            putLe(check, crc32Of(block.content), 4);
        } else if (options.checkType == 4) {
            putLe(check, crc64Of(block.content), 8);
        } else {
            check.assign(checkSizeOf(options.checkType), 0xAB);
        }
        if (block.damageCheck && !check.empty()) {
            check[0] ^= 1;
        }
        out.insert(out.end(), check.begin(), check.end());
        records.emplace_back(header.size() + block.lzma2.size() + check.size(), block.content.size());
    }

    std::vector<uint8_t> index{0};
    putVli(index, static_cast<uint64_t>(static_cast<int64_t>(records.size()) + options.indexCountDelta));
    for (size_t i = 0; i < records.size(); ++i) {
        putVli(index, records[i].first);
        putVli(index, records[i].second + static_cast<uint64_t>(i == 0 ? options.indexSizeDelta : 0));
    }
    if (index.size() % 4 != 0) {
        index.push_back(options.indexPaddingByte);
    }
    while (index.size() % 4 != 0) {
        index.push_back(0);
    }
    putLe(index, crc32Of(index) ^ (options.damageIndexCrc ? 1 : 0), 4);
    out.insert(out.end(), index.begin(), index.end());

    std::vector<uint8_t> footerFields;
    putLe(footerFields, static_cast<uint64_t>(static_cast<int64_t>(index.size() / 4 - 1) + options.backwardSizeDelta),
          4);
    footerFields.push_back(0);
    footerFields.push_back(options.footerCheckType.value_or(flags1));
    putLe(out, crc32Of(footerFields) ^ (options.damageFooterCrc ? 1 : 0), 4);
    out.insert(out.end(), footerFields.begin(), footerFields.end());
    out.insert(out.end(), options.footerMagic.begin(), options.footerMagic.end());
    return out;
}

// Uncompressed LZMA2 chunks of `data` (a dictionary reset first when `reset`), without the end marker.
inline std::vector<uint8_t> uncompressedChunks(const std::vector<uint8_t>& data, bool reset = true) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at < data.size(); at += 65536) {
        const size_t n = std::min<size_t>(65536, data.size() - at);
        out.push_back(reset && at == 0 ? 0x01 : 0x02);
        out.push_back(static_cast<uint8_t>((n - 1) >> 8));
        out.push_back(static_cast<uint8_t>(n - 1));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    return out;
}

// One LZMA chunk: control byte, sizes, the properties byte when given, and the compressed bytes.
inline std::vector<uint8_t> lzmaChunk(uint8_t control, uint32_t unpacked, const std::vector<uint8_t>& compressed,
                                      std::optional<uint8_t> properties) {
    const uint32_t u = unpacked - 1;
    const auto c = static_cast<uint32_t>(compressed.size() - 1);
    std::vector<uint8_t> out{static_cast<uint8_t>(control | ((u >> 16) & 0x1F)), static_cast<uint8_t>(u >> 8),
                             static_cast<uint8_t>(u), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
    if (properties) {
        out.push_back(*properties);
    }
    out.insert(out.end(), compressed.begin(), compressed.end());
    return out;
}

// A small LZMA encoder with lc = 3, lp = 0, pb = 2 (properties byte 0x5D) for chunks whose symbols a test picks:
// plain literals (only while no match has been coded, so no matched literal is needed) and new matches.
class LzmaEncoder {
  public:
    static constexpr uint8_t PROPERTIES = 0x5D;

    LzmaEncoder() {
        literal_.fill(1024);
        isMatch_.fill(1024);
        isRep_.fill(1024);
        distSlot_.fill(1024);
        distSpecial_.fill(1024);
        distAlign_.fill(1024);
        matchLength_.fill(1024);
    }

    void literal(uint8_t byte) {
        encodeBit(isMatch_[state_ * 16 + (pos_ & 3)], 0);
        uint16_t* probs = literal_.data() + 0x300 * (previous_ >> 5);
        uint32_t context = 1;
        for (int i = 7; i >= 0; --i) {
            const uint32_t bit = (byte >> i) & 1;
            encodeBit(probs[context], bit);
            context = context << 1 | bit;
        }
        previous_ = byte;
        ++pos_;
        state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
    }

    void match(uint32_t distance, uint32_t length) {
        const uint32_t posState = pos_ & 3;
        encodeBit(isMatch_[state_ * 16 + posState], 1);
        encodeBit(isRep_[state_], 0);
        state_ = state_ < 7 ? 7 : 10;
        const uint32_t len = length - 2;
        if (len < 8) {
            encodeBit(matchLength_[0], 0);
            bitTree(matchLength_.data(), 2 + 8 * posState, 3, len);
        } else if (len < 16) {
            encodeBit(matchLength_[0], 1);
            encodeBit(matchLength_[1], 0);
            bitTree(matchLength_.data(), 130 + 8 * posState, 3, len - 8);
        } else {
            encodeBit(matchLength_[0], 1);
            encodeBit(matchLength_[1], 1);
            bitTree(matchLength_.data(), 258, 8, len - 16);
        }
        const uint32_t lengthState = std::min<uint32_t>(length, 5) - 2;
        uint32_t slot = distance;
        if (distance >= 4) {
            int n = 31;
            while ((distance >> n) == 0) {
                --n;
            }
            slot = 2 * static_cast<uint32_t>(n) + ((distance >> (n - 1)) & 1);
        }
        bitTree(distSlot_.data(), lengthState * 64, 6, slot);
        if (slot >= 4) {
            const uint32_t direct = (slot >> 1) - 1;
            const uint32_t base = (2 | (slot & 1)) << direct;
            const uint32_t rest = distance - base;
            if (slot < 14) {
                reverseBitTree(distSpecial_.data(), base - slot - 1, direct, rest);
            } else {
                for (int i = static_cast<int>(direct - 4) - 1; i >= 0; --i) {
                    range_ >>= 1;
                    if (((rest >> 4 >> i) & 1) != 0) {
                        low_ += range_;
                    }
                    normalize();
                }
                reverseBitTree(distAlign_.data(), 0, 4, rest & 15);
            }
        }
        pos_ += length;
    }

    std::vector<uint8_t> finish() {
        for (int i = 0; i < 5; ++i) {
            shiftLow();
        }
        return out_;
    }

  private:
    void encodeBit(uint16_t& probability, uint32_t bit) {
        const uint32_t bound = (range_ >> 11) * probability;
        if (bit == 0) {
            range_ = bound;
            probability += (2048 - probability) >> 5;
        } else {
            low_ += bound;
            range_ -= bound;
            probability -= probability >> 5;
        }
        normalize();
    }
    void normalize() {
        while (range_ < (1u << 24)) {
            range_ <<= 8;
            shiftLow();
        }
    }
    void shiftLow() {
        if (static_cast<uint32_t>(low_) < 0xFF000000u || (low_ >> 32) != 0) {
            const auto carry = static_cast<uint8_t>(low_ >> 32);
            uint8_t temp = cache_;
            do {
                out_.push_back(static_cast<uint8_t>(temp + carry));
                temp = 0xFF;
            } while (--cacheSize_ != 0);
            cache_ = static_cast<uint8_t>(low_ >> 24);
        }
        ++cacheSize_;
        low_ = (low_ & 0x00FFFFFF) << 8;
    }
    void bitTree(uint16_t* table, uint32_t offset, int bits, uint32_t value) {
        uint32_t m = 1;
        for (int i = bits - 1; i >= 0; --i) {
            const uint32_t bit = (value >> i) & 1;
            encodeBit(table[offset + m], bit);
            m = m << 1 | bit;
        }
    }
    void reverseBitTree(uint16_t* table, uint32_t offset, uint32_t bits, uint32_t value) {
        uint32_t m = 1;
        for (uint32_t i = 0; i < bits; ++i) {
            const uint32_t bit = value & 1;
            value >>= 1;
            encodeBit(table[offset + m], bit);
            m = m << 1 | bit;
        }
    }

    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFF;
    uint8_t cache_ = 0;
    uint64_t cacheSize_ = 1;
    std::vector<uint8_t> out_;
    uint32_t state_ = 0;
    uint32_t pos_ = 0;
    uint8_t previous_ = 0;
    std::array<uint16_t, 0x300 * 8> literal_{};
    std::array<uint16_t, 192> isMatch_{};
    std::array<uint16_t, 12> isRep_{};
    std::array<uint16_t, 256> distSlot_{};
    std::array<uint16_t, 128> distSpecial_{};
    std::array<uint16_t, 16> distAlign_{};
    std::array<uint16_t, 514> matchLength_{};
};

}  // namespace orv::testing
