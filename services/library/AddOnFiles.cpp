#include "services/library/AddOnFiles.hpp"

#include "platform/text/Utf8.hpp"

namespace orv::services::library::AddOnFiles {

namespace {

bool isLowerOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isControl(char32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

}  // namespace

bool isId(std::string_view text) {
    if (text.empty() || text.size() > AddOnFiles::maxIdLength)
        return false;
    bool afterHyphen = true;  // the text may not start with a hyphen
    for (const char c : text) {
        if (c == '-') {
            if (afterHyphen)
                return false;
            afterHyphen = true;
        } else if (isLowerOrDigit(c)) {
            afterHyphen = false;
        } else {
            return false;
        }
    }
    return !afterHyphen;
}

bool isSafePath(std::string_view text) {
    if (text.empty() || text.front() == '/' || !platform::text::isValidUtf8(text))
        return false;
    bool control = false;
    platform::text::forEachCodePoint(text, [&](char32_t codePoint) { control = control || isControl(codePoint); });
    if (control || text.find_first_of("\\:") != std::string_view::npos)
        return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = text.find('/', start);
        const std::string_view segment =
            text.substr(start, slash == std::string_view::npos ? text.npos : slash - start);
        if (segment.empty() || segment.front() == '.')
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::string location(std::string_view id, std::string_view path) {
    std::string text(AddOnFiles::locationPrefix);
    text += id;
    text += '/';
    text += path;
    return text;
}

std::optional<std::pair<std::string, std::string>> parse(std::string_view location) {
    if (!location.starts_with(AddOnFiles::locationPrefix))
        return std::nullopt;
    const std::string_view rest = location.substr(AddOnFiles::locationPrefix.size());
    const std::size_t slash = rest.find('/');
    const std::string_view id = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (!isId(id) || !isSafePath(path))
        return std::nullopt;
    return std::pair<std::string, std::string>(id, path);
}

}  // namespace orv::services::library::AddOnFiles
