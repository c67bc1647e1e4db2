#include "services/library/MusicFileNames.hpp"

#include "core/model/SoundtrackFormat.hpp"
#include "platform/files/PlainFileName.hpp"
#include "platform/text/Utf8.hpp"

#include <unicode/uchar.h>
#include <string>

namespace orv::services::library::MusicFileNames {

namespace {

constexpr std::string_view KEPT_PUNCTUATION = " ._-()[]!&'+,";

bool isKept(char32_t codePoint) {
    if (codePoint < 0x80 && KEPT_PUNCTUATION.find(static_cast<char>(codePoint)) != std::string_view::npos)
        return true;
    return u_isalnum(static_cast<UChar32>(codePoint));
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// The leading part of `text` within both limits, never splitting a code point.
std::string_view limited(std::string_view text) {
    std::size_t bytes = 0;
    std::size_t units = 0;
    while (bytes < text.size()) {
        const auto decoded = platform::text::decodeCodePoint(text, bytes);
        const std::size_t codeUnits = decoded.codePoint > 0xFFFF ? 2 : 1;
        if (units + codeUnits > MusicFileNames::MAX_BASE_NAME_LENGTH ||
            bytes + decoded.length > MusicFileNames::MAX_BASE_NAME_BYTES)
            break;
        units += codeUnits;
        bytes += decoded.length;
    }
    return text.substr(0, bytes);
}

}  // namespace

std::string shown(std::string_view name) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string escaped;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            escaped += "\\x";
            escaped += HEX[byte >> 4];
            escaped += HEX[byte & 0xF];
        } else {
            escaped += c;
        }
    }
    return platform::text::toValidUtf8(escaped);
}

bool isPlainName(std::string_view name) {
    return platform::files::isPlainFileName(name) && name.find('\\') == std::string_view::npos && name.front() != '.';
}

std::string baseName(std::string_view name) {
    if (const auto slash = name.rfind('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (const auto backslash = name.rfind('\\'); backslash != std::string_view::npos)
        name.remove_prefix(backslash + 1);
    if (core::model::ofFileName(name))
        name = name.substr(0, name.rfind('.'));

    std::string cleaned;
    platform::text::forEachCodePoint(name, [&](char32_t codePoint) {
        if (!isKept(codePoint))
            codePoint = U' ';
        if (codePoint == U' ' && !cleaned.empty() && cleaned.back() == ' ')
            return;
        platform::text::appendCodePoint(cleaned, codePoint);
    });

    // Dots and blanks both go from the front until neither leads, so the name can never start with "."
    // (which would hide it) however blanks and dots alternate.
    std::string_view result = cleaned;
    while (!result.empty() && (result.front() == ' ' || result.front() == '.'))
        result.remove_prefix(1);
    result = trimBlanks(limited(trimBlanks(result)));
    return result.empty() ? std::string("music") : std::string(result);
}

std::string unique(std::string_view base, std::string_view ending,
                   const std::function<bool(const std::string&)>& isTaken) {
    std::string candidate = std::string(base) + std::string(ending);
    for (long long counter = 2; isTaken(candidate); ++counter)
        candidate = std::string(base) + " (" + std::to_string(counter) + ")" + std::string(ending);
    return candidate;
}

}  // namespace orv::services::library::MusicFileNames
