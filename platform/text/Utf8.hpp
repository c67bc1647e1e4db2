#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv::platform::text {

// U+FFFD, which stands for every ill-formed piece of UTF-8 and every unpaired surrogate.
inline constexpr char32_t REPLACEMENT_CHARACTER = U'\uFFFD';

// One code point read from UTF-8: its value and how many bytes it took (1 to 4, never 0).
struct DecodedCodePoint {
    char32_t codePoint = 0;
    std::size_t length = 0;

    bool operator==(const DecodedCodePoint&) const = default;
};

// Reads the code point that starts at byte `offset` (precondition: offset < text.size()). An ill-formed
// sequence gives REPLACEMENT_CHARACTER for its longest well-formed prefix (at least one byte), the way the
// Unicode standard recommends, so a loop that adds `length` always advances and sees every byte once.
DecodedCodePoint decodeCodePoint(std::string_view text, std::size_t offset);

// Appends the UTF-8 form of a code point; a surrogate or a value past U+10FFFF appends U+FFFD instead.
void appendCodePoint(std::string& out, char32_t codePoint);

// True when the whole text is well-formed UTF-8 (no surrogates, nothing past U+10FFFF, no overlong forms).
bool isValidUtf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD; well-formed text comes back unchanged.
std::string toValidUtf8(std::string_view text);

// Calls fn(char32_t codePoint) for each code point of the text in order, ill-formed pieces as U+FFFD.
template <typename Fn>
void forEachCodePoint(std::string_view text, Fn&& fn) {
    for (std::size_t offset = 0; offset < text.size();) {
        const DecodedCodePoint decoded = decodeCodePoint(text, offset);
        fn(decoded.codePoint);
        offset += decoded.length;
    }
}

}  // namespace orv::platform::text
