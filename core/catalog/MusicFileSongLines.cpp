#include "core/catalog/MusicFileSongLines.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/text/Lines.hpp"
#include "platform/text/Numbers.hpp"
#include "platform/text/Trim.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::core::catalog {
namespace {

namespace text = platform::text;

// The three groups of an entry line.
struct Entry {
    std::string_view file;
    std::string_view type;
    std::string_view fields;
};

bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Finds the first "::" that is followed by a run of ASCII letters or digits and a comma. Each byte is looked at
// a bounded number of times (the runs after different "::" cannot overlap), so a line costs linear time.
std::optional<Entry> matchEntry(std::string_view line) {
    for (std::size_t i = line.find("::"); i != std::string_view::npos; i = line.find("::", i + 1)) {
        std::size_t end = i + 2;
        while (end < line.size() && isAsciiAlnum(line[end]))
            ++end;
        if (end > i + 2 && end < line.size() && line[end] == ',') {
            return Entry{line.substr(0, i), line.substr(i + 2, end - i - 2), line.substr(end + 1)};
        }
    }
    return std::nullopt;
}

// Fields split at commas; a backslash takes the next character as it is, and a final lone backslash stays.
std::vector<std::string> splitFields(std::string_view fields) {
    std::vector<std::string> out(1);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const char c = fields[i];
        if (c == ',') {
            out.emplace_back();
        } else if (c == '\\' && i + 1 < fields.size()) {
            out.back().push_back(fields[++i]);
        } else {
            out.back().push_back(c);
        }
    }
    return out;
}

std::optional<std::int64_t> hexNumber(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    for (char c : digits) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex)
            return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::optional<std::int32_t> songIndex(std::string_view field, bool nsfEntry) {
    const std::string_view number = text::trim(field);
    std::optional<std::int64_t> index;
    if (!number.empty() && number.front() == '$') {
        index = hexNumber(number.substr(1));
    } else if (std::optional<std::int32_t> decimal = text::toIntOrNull(number)) {
        index = nsfEntry ? static_cast<std::int64_t>(*decimal) - 1 : *decimal;
    }
    if (!index || *index < 0 || *index > MusicFileSongLines::MAX_SONG)
        return std::nullopt;
    return static_cast<std::int32_t>(*index);
}

// For a decimal number (sign removed) that lies outside double's range: true when it is too large, false
// when it is too close to zero. Decided by the decimal order of its first significant digit.
bool tooLarge(std::string_view number) {
    const std::size_t e = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, e);
    std::int64_t exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = number.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
            digits.remove_prefix(1);
        for (char c : digits)
            exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
        if (negative)
            exponent = -exponent;
    }
    const std::size_t point = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, point);
    const std::size_t firstWhole = whole.find_first_not_of('0');
    if (firstWhole != std::string_view::npos) {
        return static_cast<std::int64_t>(whole.size() - firstWhole - 1) + exponent > 0;
    }
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    const std::size_t firstFraction = fraction.find_first_not_of('0');
    return firstFraction != std::string_view::npos && exponent - static_cast<std::int64_t>(firstFraction + 1) > 0;
}

// Seconds with an optional fraction; a leading '+' is accepted as for whole numbers.
std::optional<double> decimalSeconds(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size())
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        const bool negative = text.front() == '-';
        if (!tooLarge(negative ? text.substr(1) : text))
            return 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// Cut toward zero, held at the 64-bit limits; not a number counts as 0.
std::int64_t saturatingMillis(double seconds) {
    const double ms = seconds * 1000.0;
    if (std::isnan(ms))
        return 0;
    if (ms >= 9223372036854775807.0)
        return std::numeric_limits<std::int64_t>::max();
    if (ms <= -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(ms);
}

// [[h:]m:]s in milliseconds; nothing when a part does not read, a whole part overflows 64 bits, or the total
// is below 1.
std::optional<std::int64_t> time(std::string_view field) {
    const std::string_view trimmed = text::trim(field);
    std::array<std::string_view, 3> parts;
    std::size_t count = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = trimmed.find(':', start);
        if (count == parts.size())
            return std::nullopt;
        parts[count++] =
            trimmed.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (parts[i].empty())
            return std::nullopt;
    }
    const std::optional<double> seconds = decimalSeconds(parts[count - 1]);
    if (!seconds)
        return std::nullopt;
    std::int64_t minutes = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::optional<std::int64_t> part = text::toLongOrNull(parts[i]);
        if (!part)
            return std::nullopt;
        if (__builtin_mul_overflow(minutes, std::int64_t{60}, &minutes) ||
            __builtin_add_overflow(minutes, *part, &minutes)) {
            return std::nullopt;
        }
    }
    std::int64_t total = 0;
    if (__builtin_mul_overflow(minutes, std::int64_t{60000}, &total) ||
        __builtin_add_overflow(total, saturatingMillis(*seconds), &total)) {
        return std::nullopt;
    }
    if (total < 1)
        return std::nullopt;
    return total;
}

std::optional<PlaylistSong> readEntry(std::string_view line) {
    const std::optional<Entry> entry = matchEntry(line);
    if (!entry)
        return std::nullopt;
    std::string type(entry->type);
    for (char& c : type) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    // NSF and NSFE entries count their songs from 1.
    const bool nsfEntry = type.starts_with("NSF");
    const std::vector<std::string> fields = splitFields(entry->fields);
    const std::optional<std::int32_t> index = songIndex(fields[0], nsfEntry);
    if (!index)
        return std::nullopt;

    PlaylistSong song;
    song.subsong = *index;
    if (fields.size() > 1) {
        const std::string_view title = text::trim(fields[1]);
        if (!title.empty())
            song.title = std::string(title);
    }
    song.lengthMs = time(fields.size() > 2 ? std::string_view(fields[2]) : std::string_view());
    song.fadeMs = time(fields.size() > 4 ? std::string_view(fields[4]) : std::string_view());
    if (!song.fadeMs && song.lengthMs)
        song.fadeMs = 0;
    return song;
}

// Equality without regard to case: per code point, equal as they are, in upper case, or in the
// lower case of their upper case.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const text::DecodedCodePoint x = text::decodeCodePoint(a, i);
        const text::DecodedCodePoint y = text::decodeCodePoint(b, j);
        i += x.length;
        j += y.length;
        if (x.codePoint == y.codePoint)
            continue;
        const UChar32 upperX = u_toupper(static_cast<UChar32>(x.codePoint));
        const UChar32 upperY = u_toupper(static_cast<UChar32>(y.codePoint));
        if (upperX == upperY || u_tolower(upperX) == u_tolower(upperY))
            continue;
        return false;
    }
    return i == a.size() && j == b.size();
}

}  // namespace

std::vector<PlaylistSong> MusicFileSongLines::parse(std::string_view text) {
    std::vector<PlaylistSong> songs;
    std::array<bool, MAX_SONG + 1> seen{};
    text::forEachTrimmedLine(text, [&](std::string_view line) {
        if (line.empty() || line.front() == '#')
            return;
        std::optional<PlaylistSong> song = readEntry(line);
        if (!song || seen[static_cast<std::size_t>(song->subsong)])
            return;
        seen[static_cast<std::size_t>(song->subsong)] = true;
        songs.push_back(std::move(*song));
    });
    return songs;
}

std::vector<std::string> MusicFileSongLines::linesFor(std::string_view text, std::string_view fileName) {
    std::vector<std::string> lines;
    text::forEachTrimmedLine(text, [&](std::string_view line) {
        const std::optional<Entry> entry = matchEntry(line);
        if (entry && equalsIgnoreCase(text::trim(entry->file), fileName))
            lines.emplace_back(line);
    });
    return lines;
}

}  // namespace orv::core::catalog
