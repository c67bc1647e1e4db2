#include "platform/text/Utf16.hpp"

#include "platform/text/Utf8.hpp"

#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <algorithm>
#include <cstdint>

namespace orv::platform::text {

namespace {

// A key whose integer order is the UTF-16 code-unit order of single code points: below U+D800 and among
// supplementary code points that order is the code point order; a supplementary code point (lead unit
// D800..DBFF) comes before U+E000..U+FFFF. Surrogate code points never occur (they decode as U+FFFD).
std::uint32_t utf16Rank(char32_t codePoint) {
    if (codePoint >= 0xE000 && codePoint <= 0xFFFF) {
        return codePoint + 0x110000;  // above every supplementary code point
    }
    return codePoint;
}

}  // namespace

std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    forEachCodePoint(utf8, [&out](char32_t codePoint) {
        if (codePoint <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(codePoint));
        } else {
            out.push_back(static_cast<char16_t>(U16_LEAD(codePoint)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(codePoint)));
        }
    });
    return out;
}

std::string fromUtf16(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    std::size_t index = 0;
    const std::size_t end = utf16.size();
    while (index < end) {
        UChar32 codePoint = 0;
        U16_NEXT(utf16.data(), index, end, codePoint);
        // U16_NEXT hands an unpaired surrogate back as itself; appendCodePoint turns it into U+FFFD.
        appendCodePoint(out, static_cast<char32_t>(codePoint));
    }
    return out;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t length = 0;
    forEachCodePoint(utf8, [&length](char32_t codePoint) { length += codePoint >= 0x10000 ? 2 : 1; });
    return length;
}

int compareUtf16(std::string_view left, std::string_view right) {
    // Skip the bytes both texts share, backed up to a byte that is no trail byte. Every such byte starts a
    // piece (a code point or an ill-formed piece) whether decoding began at 0 or there, so both texts decode
    // the same from there on as from the start.
    std::size_t common = 0;
    const std::size_t shorter = std::min(left.size(), right.size());
    while (common < shorter && left[common] == right[common]) {
        ++common;
    }
    // The first bytes that differ are both ASCII: each is a whole code point of its own, and ASCII ranks the
    // same in UTF-16 as in bytes (the common case of file names, so it is decided here).
    if (common < shorter && static_cast<std::uint8_t>(left[common]) < 0x80 &&
        static_cast<std::uint8_t>(right[common]) < 0x80) {
        return static_cast<std::uint8_t>(left[common]) < static_cast<std::uint8_t>(right[common]) ? -1 : 1;
    }
    const auto isTrailAt = [](std::string_view text, std::size_t offset) {
        return offset < text.size() && U8_IS_TRAIL(static_cast<std::uint8_t>(text[offset]));
    };
    while (common > 0 && (isTrailAt(left, common) || isTrailAt(right, common))) {
        --common;
    }
    std::size_t leftOffset = common;
    std::size_t rightOffset = common;
    while (leftOffset < left.size() && rightOffset < right.size()) {
        const DecodedCodePoint a = decodeCodePoint(left, leftOffset);
        const DecodedCodePoint b = decodeCodePoint(right, rightOffset);
        if (a.codePoint != b.codePoint) {
            return utf16Rank(a.codePoint) < utf16Rank(b.codePoint) ? -1 : 1;
        }
        leftOffset += a.length;
        rightOffset += b.length;
    }
    const bool leftDone = leftOffset >= left.size();
    const bool rightDone = rightOffset >= right.size();
    if (leftDone && rightDone) {
        return 0;
    }
    return leftDone ? -1 : 1;
}

}  // namespace orv::platform::text
