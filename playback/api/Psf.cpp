#include "playback/api/Psf.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/bytes/LittleEndian.hpp"
#include "platform/text/LowerCase.hpp"
#include "platform/text/Trim.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::playback::api {
namespace {

namespace text = platform::text;

// The little-endian 32-bit value at `offset`, or -1 when its bit 31 is set (precondition: 4 bytes there).
std::int64_t int32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    const std::uint32_t value = platform::bytes::le32(bytes, offset);
    if (value & 0x80000000u)
        return -1;
    return value;
}

// The tag text: UTF-8 with every ill-formed sequence as U+FFFD, carriage returns removed.
std::string decode(std::span<const std::uint8_t> bytes) {
    std::string text = text::toValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::erase(text, '\r');
    return text;
}

void parseLine(std::string_view line, std::map<std::string, std::string>& tags) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return;
    std::string key = text::lowercase(text::trim(line.substr(0, equals)));
    if (key.empty())
        return;
    std::string value(text::trim(line.substr(equals + 1)));
    auto [entry, inserted] = tags.try_emplace(std::move(key), value);
    if (!inserted)
        entry->second += "\n" + value;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::int64_t saturatingMs(double value) {
    const double ms = std::trunc(value * 1000.0);
    if (ms >= 9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::max();
    if (ms <= -9.2233720368547758e18)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(ms);
}

}  // namespace

std::optional<std::string> PsfFile::tag(std::string_view name) const {
    const auto found = tags.find(text::lowercase(name));
    if (found == tags.end() || text::isBlank(found->second))
        return std::nullopt;
    return found->second;
}

std::vector<std::string> PsfFile::libraries() const {
    std::vector<std::string> names;
    if (const auto first = tags.find("_lib"); first != tags.end())
        names.push_back(first->second);
    for (int n = 2;; ++n) {
        const auto numbered = tags.find("_lib" + std::to_string(n));
        if (numbered == tags.end())
            break;
        names.push_back(numbered->second);
    }
    return names;
}

bool Psf::isGsf(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= HEADER_SIZE && bytes[0] == 'P' && bytes[1] == 'S' && bytes[2] == 'F' &&
           bytes[3] == GSF_VERSION;
}

std::optional<PsfFile> Psf::read(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < HEADER_SIZE || bytes[0] != 'P' || bytes[1] != 'S' || bytes[2] != 'F')
        return std::nullopt;
    const std::int64_t reserved = int32(bytes, 4);
    const std::int64_t program = int32(bytes, 8);
    if (reserved < 0 || program < 0)
        return std::nullopt;
    // Both sizes are below 2^31, so the sum fits.
    const std::int64_t tagOffset = static_cast<std::int64_t>(HEADER_SIZE) + reserved + program;
    if (tagOffset > static_cast<std::int64_t>(bytes.size()))
        return std::nullopt;

    PsfFile file;
    file.version = bytes[3];
    const auto afterProgram = bytes.subspan(static_cast<std::size_t>(tagOffset));
    if (afterProgram.size() < TAG_MARKER.size() ||
        std::string_view(reinterpret_cast<const char*>(afterProgram.data()), TAG_MARKER.size()) != TAG_MARKER) {
        return file;
    }
    const std::string tagText = decode(afterProgram.subspan(TAG_MARKER.size()));
    std::string_view rest = tagText;
    for (;;) {
        const std::size_t end = rest.find('\n');
        parseLine(rest.substr(0, end), file.tags);
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return file;
}

std::optional<std::int64_t> Psf::timeMs(std::string_view input) {
    std::string cleaned(text::trim(input));
    for (char& c : cleaned) {
        if (c == ',')
            c = '.';
    }
    std::vector<std::string_view> parts;
    std::string_view rest = cleaned;
    for (;;) {
        const std::size_t colon = rest.find(':');
        parts.push_back(rest.substr(0, colon));
        if (colon == std::string_view::npos)
            break;
        rest.remove_prefix(colon + 1);
        if (parts.size() > 3)
            return std::nullopt;
    }
    if (parts.size() > 3)
        return std::nullopt;

    double value = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        if (part.empty())
            return std::nullopt;
        const bool last = i + 1 == parts.size();
        int points = 0;
        for (char c : part) {
            if (c == '.' && last) {
                ++points;
            } else if (!isDigit(c)) {
                return std::nullopt;
            }
        }
        if (points > 1 || part == ".")
            return std::nullopt;
        double number = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        // Out of range means a part too large for a double: the time saturates.
        if (error == std::errc::result_out_of_range) {
            number = std::numeric_limits<double>::infinity();
        } else if (error != std::errc{} || end != part.data() + part.size()) {
            return std::nullopt;
        }
        value = value * 60 + number;
    }
    return saturatingMs(value);
}

}  // namespace orv::playback::api
