#include "platform/text/LanguageTag.hpp"

#include <algorithm>
#include <array>

#include "platform/text/LowerCase.hpp"
#include "platform/text/Trim.hpp"

namespace orv::platform::text {

std::vector<std::string> languageTagSubtags(std::string_view tag) {
    std::string lower = lowercase(trim(tag));
    std::replace(lower.begin(), lower.end(), '_', '-');
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= lower.size()) {
        const std::size_t end = std::min(lower.find('-', start), lower.size());
        if (end > start) {
            pieces.push_back(lower.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

namespace {

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool allOf(const std::string& piece, bool (*test)(char)) {
    return std::all_of(piece.begin(), piece.end(), test);
}

// The subtags that mark a Chinese tag as traditional Chinese (lower case).
constexpr std::array<std::string_view, 4> TRADITIONAL_MARKS{"hant", "tw", "hk", "mo"};

}  // namespace

std::string normalizedLanguageTag(std::string_view tag) {
    tag = tag.substr(0, std::min(tag.find('.'), tag.find('@')));
    std::vector<std::string> pieces = languageTagSubtags(tag);
    if (pieces.empty())
        return "";
    const std::string& language = pieces.front();
    const std::size_t size = language.size();  // ISO 639: two or three letters
    if (!allOf(language, isAsciiLetter) || size < 2 || size > 3)
        return "";
    if (language == "zh") {
        const bool traditional = std::any_of(pieces.begin() + 1, pieces.end(), [](const std::string& piece) {
            return std::find(TRADITIONAL_MARKS.begin(), TRADITIONAL_MARKS.end(), piece) != TRADITIONAL_MARKS.end();
        });
        return traditional ? "zh-TW" : "zh-CN";
    }
    std::string normal = language;
    for (auto piece = pieces.begin() + 1; piece != pieces.end(); ++piece) {
        if (piece->size() == 4 && allOf(*piece, isAsciiLetter))
            (*piece)[0] = asciiUpper((*piece)[0]);
        else if ((piece->size() == 2 && allOf(*piece, isAsciiLetter)) ||
                 (piece->size() == 3 && allOf(*piece, isAsciiDigit)))
            std::transform(piece->begin(), piece->end(), piece->begin(), asciiUpper);
        normal += '-';
        normal += *piece;
    }
    return normal;
}

}  // namespace orv::platform::text
