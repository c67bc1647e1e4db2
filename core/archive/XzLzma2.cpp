// The LZMA2 side of XzReader: the chunk headers (dictionary and state resets, properties, stored chunks) and the
// LZMA decoder that fills the window from a compressed chunk (range decoder, literals, matches, repeats).
#include "core/archive/XzReader.hpp"

#include <algorithm>
#include <cstring>

namespace orv::core::archive {

namespace {

constexpr size_t CHUNK_CAPACITY = 65536;

// LZMA (frozen: the published decoder).
constexpr uint16_t PROBABILITY_INIT = 1024;
constexpr uint32_t PROBABILITY_BITS = 11;
constexpr uint32_t MOVE_BITS = 5;
constexpr uint32_t TOP = 1u << 24;
constexpr uint32_t LITERAL_STATES = 7;  // states below this follow a literal
constexpr uint32_t MATCH_LENGTH_MIN = 2;

}  // namespace

// ---- LZMA2 chunks ----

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

namespace {

// The hot path stays small enough to inline into every caller; the failure is out of line.
[[gnu::noinline, noreturn]] void chunkCutShort() {
    XzReader::corrupt("a chunk ends before its contents do");
}

}  // namespace

// The range decoder's state during one step: a plain local, so the compiler keeps it in registers instead of
// writing it back to the reader before every call that might throw.
struct XzReader::RangeDecoder {
    uint32_t range;
    uint32_t code;
    const uint8_t* in;
    uint32_t pos;
    uint32_t end;

    [[gnu::always_inline]] void normalize() {
        if (range < TOP) {
            if (pos == end) [[unlikely]] {
                chunkCutShort();
            }
            range <<= 8;
            code = code << 8 | in[pos++];
        }
    }

    [[gnu::always_inline]] uint32_t bit(uint16_t& probability) {
        normalize();
        const uint32_t bound = (range >> PROBABILITY_BITS) * probability;
        if (code < bound) {
            range = bound;
            probability += ((1u << PROBABILITY_BITS) - probability) >> MOVE_BITS;
            return 0;
        }
        range -= bound;
        code -= bound;
        probability -= probability >> MOVE_BITS;
        return 1;
    }

    [[gnu::always_inline]] uint32_t bitTree(uint16_t* table, uint32_t offset, uint32_t limit) {
        uint32_t symbol = 1;
        while (symbol < limit) {
            symbol = symbol << 1 | bit(table[offset + symbol]);
        }
        return symbol - limit;
    }

    uint32_t reverseBitTree(uint16_t* table, uint32_t offset, uint32_t limit) {
        uint32_t symbol = 1;
        uint32_t result = 0;
        for (uint32_t i = 0; symbol < limit; ++i) {
            const uint32_t b = bit(table[offset + symbol]);
            symbol = symbol << 1 | b;
            result |= b << i;
        }
        return result;
    }

    uint32_t directBits(uint32_t count) {
        uint32_t result = 0;
        for (uint32_t i = 0; i < count; ++i) {
            normalize();
            range >>= 1;
            code -= range;
            const uint32_t mask = 0u - (code >> 31);
            code += range & mask;
            result = (result << 1) + (mask + 1);
        }
        return result;
    }
};

[[gnu::always_inline]] inline uint32_t XzReader::length(RangeDecoder& rc, uint16_t* table, uint32_t posState) {
    if (rc.bit(table[0]) == 0) {
        return MATCH_LENGTH_MIN + rc.bitTree(table, 2 + 8 * posState, 8);
    }
    if (rc.bit(table[1]) == 0) {
        return MATCH_LENGTH_MIN + 8 + rc.bitTree(table, 130 + 8 * posState, 8);
    }
    return MATCH_LENGTH_MIN + 16 + rc.bitTree(table, 258, 256);
}

[[gnu::always_inline]] inline void XzReader::decodeSymbol(RangeDecoder& rc) {
    const uint32_t posState = pos_ & pbMask_;
    if (rc.bit(isMatch_[state_ * 16 + posState]) == 0) {
        const uint32_t previous = window_[pos_ == 0 ? windowSize_ - 1 : pos_ - 1];
        uint16_t* probs = literalProbs_.data() + 0x300 * (((pos_ & lpMask_) << lc_) + (previous >> (8 - lc_)));
        uint32_t symbol = 1;
        if (state_ < LITERAL_STATES) {
            while (symbol < 0x100) {
                symbol = symbol << 1 | rc.bit(probs[symbol]);
            }
        } else {
            // A matched literal: decoded against the byte at distance rep0, which is below full_ here.
            const uint32_t from = pos_ > rep0_ ? pos_ - rep0_ - 1 : pos_ + windowSize_ - rep0_ - 1;
            uint32_t matchByte = static_cast<uint32_t>(window_[from]) << 1;
            uint32_t offset = 0x100;
            while (symbol < 0x100) {
                const uint32_t matchBit = matchByte & offset;
                matchByte <<= 1;
                if (rc.bit(probs[offset + matchBit + symbol]) != 0) {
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
    if (rc.bit(isRep_[state_]) == 0) {
        // A new match.
        state_ = state_ < LITERAL_STATES ? 7 : 10;
        rep3_ = rep2_;
        rep2_ = rep1_;
        rep1_ = rep0_;
        len = length(rc, matchLength_.data(), posState);
        const uint32_t lengthState = std::min(len, 5u) - MATCH_LENGTH_MIN;
        const uint32_t slot = rc.bitTree(distSlot_.data(), lengthState * 64, 64);
        if (slot < 4) {
            rep0_ = slot;
        } else {
            const uint32_t direct = (slot >> 1) - 1;
            uint32_t distance = (2 | (slot & 1)) << direct;
            if (slot < 14) {
                distance += rc.reverseBitTree(distSpecial_.data(), distance - slot - 1, 1u << direct);
            } else {
                distance += rc.directBits(direct - 4) << 4;
                distance += rc.reverseBitTree(distAlign_.data(), 0, 16);
            }
            rep0_ = distance;
        }
    } else {
        if (rc.bit(isRepG0_[state_]) == 0) {
            if (rc.bit(isRep0Long_[state_ * 16 + posState]) == 0) {
                state_ = state_ < LITERAL_STATES ? 9 : 11;
                copyBack(rep0_, 1);
                return;
            }
        } else {
            uint32_t distance = 0;
            if (rc.bit(isRepG1_[state_]) == 0) {
                distance = rep1_;
            } else {
                if (rc.bit(isRepG2_[state_]) == 0) {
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
        len = length(rc, repLength_.data(), posState);
    }
    copyBack(rep0_, len);
}

void XzReader::decodeToLimit() {
    if (pendingLength_ >= 1) {
        copyBack(pendingDistance_, pendingLength_);
    }
    RangeDecoder rc{range_, code_, chunk_.data(), chunkPos_, chunkEnd_};
    while (pos_ < limit_) {
        decodeSymbol(rc);
    }
    rc.normalize();
    range_ = rc.range;
    code_ = rc.code;
    chunkPos_ = rc.pos;
}

void XzReader::copyBack(uint32_t distance, uint32_t length) {
    if (static_cast<int32_t>(distance) < 0 || distance >= full_) {
        corrupt("a copy from before the beginning");
    }
    const uint32_t count = std::min(limit_ - pos_, length);
    uint32_t from = pos_ > distance ? pos_ - distance - 1 : pos_ + windowSize_ - distance - 1;
    uint8_t* window = window_.get();
    if (from < pos_ && distance + 1 >= count) {
        // Behind the position and not overlapping what is written: one block copy.
        std::memcpy(window + pos_, window + from, count);
        pos_ += count;
    } else if (from < pos_ || from + count <= windowSize_) {
        // No wrap of the source; an overlapping copy repeats the last distance + 1 bytes. When they are at least
        // eight (or the source lies ahead, old bytes not yet written over), each eight bytes read were written
        // before: eight at a time, then the rest byte by byte.
        uint8_t* to = window + pos_;
        const uint8_t* source = window + from;
        uint32_t i = 0;
        if (distance >= 7 || from > pos_) {
            for (; i + 8 <= count; i += 8) {
                uint64_t eight = 0;
                std::memcpy(&eight, source + i, 8);
                std::memcpy(to + i, &eight, 8);
            }
        }
        for (; i < count; ++i) {
            to[i] = source[i];
        }
        pos_ += count;
    } else {
        for (uint32_t i = 0; i < count; ++i) {
            window[pos_++] = window[from++];
            if (from == windowSize_) {
                from = 0;
            }
        }
    }
    pendingLength_ = length - count;
    pendingDistance_ = distance;
    full_ = std::max(full_, pos_);
}

}  // namespace orv::core::archive
