#include "playback/api/GsfTags.hpp"

#include <array>

namespace orv::playback::api {
namespace {

// \s and \d as the pattern means them: ASCII only.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\x0B' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Removes `word` (lower case) from the front of `text`, ignoring ASCII case.
bool consume(std::string_view& text, std::string_view word) {
    if (text.size() < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (asciiLower(text[i]) != word[i])
            return false;
    }
    text.remove_prefix(word.size());
    return true;
}

void skipSpaces(std::string_view& text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
}

// \s*#?\s*\d+ to the end. Greedy skipping loses nothing: '#' and digits are no spaces.
bool isNumberSuffix(std::string_view text) {
    skipSpaces(text);
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    skipSpaces(text);
    if (text.empty())
        return false;
    for (char c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

constexpr std::array<std::string_view, 10> KEYWORDS{"bgm",   "jingle", "me",    "se",    "sfx",
                                                    "track", "song",   "music", "sound", "fanfare"};

bool isKeywordThenNumber(std::string_view text) {
    for (std::string_view keyword : KEYWORDS) {
        std::string_view rest = text;
        if (consume(rest, keyword) && isNumberSuffix(rest))
            return true;
    }
    return false;
}

}  // namespace

bool GsfTags::isGenericTitle(std::string_view title) {
    if (isKeywordThenNumber(title))
        return true;
    std::string_view rest = title;
    if (!consume(rest, "unknown"))
        return false;
    if (isNumberSuffix(rest))
        return true;
    if (rest.empty() || !isSpace(rest.front()))
        return false;
    skipSpaces(rest);
    return isKeywordThenNumber(rest);
}

}  // namespace orv::playback::api
