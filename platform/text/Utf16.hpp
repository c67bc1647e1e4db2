#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::platform::text {

// UTF-8 to UTF-16; each ill-formed piece of the UTF-8 becomes one U+FFFD (see decodeCodePoint).
std::u16string toUtf16(std::string_view utf8);

// UTF-16 to UTF-8; each unpaired surrogate becomes U+FFFD.
std::string fromUtf16(std::u16string_view utf16);

// The number of UTF-16 code units the text takes: toUtf16(text).size(), without building it.
std::size_t utf16Length(std::string_view utf8);

// Orders two UTF-8 texts the way their UTF-16 forms compare code unit by code unit (a string that is a prefix
// of the other comes first). Differs from byte order only where a code point past U+FFFF meets one in
// U+E000..U+FFFF: its lead surrogate (D800..DBFF) sorts it first. Negative, zero or positive.
int compareUtf16(std::string_view left, std::string_view right);

// compareUtf16 as a strict weak order, for std::sort and ordered containers.
struct Utf16Less {
    bool operator()(std::string_view left, std::string_view right) const { return compareUtf16(left, right) < 0; }
};

}  // namespace orv::platform::text
