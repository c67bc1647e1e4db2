// Design note. A TarReader walks one archive forward and never goes back. Between two calls of next, remaining_
// and padding_ describe what the stream still holds of the entry next returned last: read takes the remaining_
// data bytes (and sets remaining_ to 0); next first skips remaining_ + padding_ and then reads headers until a
// regular file or the end. Name carriers (GNU 'L', pax 'x') set a pending name that only the next regular file
// takes; a directory drops it. After a PackFormatException the reader is not used again.

#include "core/archive/TarReader.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

#include "core/archive/PackFormatException.hpp"
#include "platform/text/Numbers.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::core::archive {

namespace {

constexpr size_t BLOCK = 512;
constexpr int64_t MAX_NAME_CARRIER = 65536;
constexpr int64_t MAX_READ = int64_t{1} << 31;

// Header fields (frozen: the ustar layout).
constexpr size_t NAME_AT = 0;
constexpr size_t NAME_LENGTH = 100;
constexpr size_t SIZE_AT = 124;
constexpr size_t SIZE_LENGTH = 12;
constexpr size_t CHECKSUM_AT = 148;
constexpr size_t CHECKSUM_LENGTH = 8;
constexpr size_t TYPE_AT = 156;
constexpr size_t MAGIC_AT = 257;
constexpr size_t MAGIC_LENGTH = 5;
constexpr size_t PREFIX_AT = 345;
constexpr size_t PREFIX_LENGTH = 155;

// The bytes from `offset` up to the first NUL or `length` bytes, as strict UTF-8.
std::string text(const uint8_t* bytes, size_t offset, size_t length) {
    const auto* begin = reinterpret_cast<const char*>(bytes + offset);
    const size_t end = std::find(begin, begin + length, '\0') - begin;
    std::string result(begin, end);
    if (!platform::text::isValidUtf8(result)) {
        TarReader::corrupt("a name that is not UTF-8");
    }
    return result;
}

// An octal field: leading spaces, then digits up to a NUL, a space or the field's end. Only spaces and NULs: 0.
int64_t octal(const uint8_t* field, size_t length) {
    int64_t value = 0;
    bool started = false;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t b = field[i];
        if (b == ' ' && !started) {
            continue;
        }
        if (b == 0 || b == ' ') {
            break;
        }
        if (b < '0' || b > '7') {
            TarReader::corrupt("a number that is not one");
        }
        started = true;
        value = value * 8 + (b - '0');  // at most 12 digits: 36 bits
    }
    return value;
}

std::string path(const std::array<uint8_t, BLOCK>& header) {
    std::string name = text(header.data(), NAME_AT, NAME_LENGTH);
    if (text(header.data(), MAGIC_AT, MAGIC_LENGTH) != "ustar") {
        return name;
    }
    std::string prefix = text(header.data(), PREFIX_AT, PREFIX_LENGTH);
    return prefix.empty() ? name : prefix + "/" + name;
}

// The last `path` record of a pax extended header, when it has one.
std::optional<std::string> paxPath(const std::vector<uint8_t>& records) {
    std::optional<std::string> found;
    const size_t size = records.size();
    size_t at = 0;
    while (at < size && records[at] != 0) {
        const size_t space =
            std::find(records.begin() + static_cast<std::ptrdiff_t>(at), records.end(), ' ') - records.begin();
        const size_t digitCount = space - at;
        const std::optional<int32_t> length = platform::text::toIntOrNull(text(records.data(), at, digitCount));
        if (!length || static_cast<int64_t>(*length) <= static_cast<int64_t>(digitCount) + 1 ||
            static_cast<int64_t>(at) + *length > static_cast<int64_t>(size)) {
            TarReader::corrupt("a name record is damaged");
        }
        const auto end = at + static_cast<size_t>(*length);
        // The record's last byte, its newline, is left out unseen.
        std::string record = text(records.data(), space + 1, end - 1 - (space + 1));
        if (record.starts_with("path=")) {
            found = record.substr(5);
        }
        at = end;
    }
    return found;
}

// The type flag as it appears in a message: a byte above 0x7F is shown as that Latin-1 letter.
std::string flagText(uint8_t flag) {
    if (flag < 0x80) {
        return std::string(1, static_cast<char>(flag));
    }
    return {static_cast<char>(0xC0 | (flag >> 6)), static_cast<char>(0x80 | (flag & 0x3F))};
}

}  // namespace

TarReader::TarReader(Source source) : source_(std::move(source)) {}

void TarReader::corrupt(const std::string& what) {
    throw PackFormatException("Not a tar archive this reads: " + what);
}

bool TarReader::take(uint8_t* destination, size_t count, bool allowEnd) {
    size_t copied = 0;
    while (copied < count) {
        if (inputPos_ == input_.size()) {
            std::optional<std::vector<uint8_t>> piece = source_();
            if (!piece) {
                if (allowEnd && copied == 0) {
                    return false;
                }
                corrupt("it is cut short");
            }
            input_ = std::move(*piece);
            inputPos_ = 0;
            continue;
        }
        const size_t n = std::min(count - copied, input_.size() - inputPos_);
        std::memcpy(destination + copied, input_.data() + inputPos_, n);
        inputPos_ += n;
        copied += n;
    }
    return true;
}

void TarReader::skip(int64_t count) {
    while (count >= 1) {
        if (inputPos_ == input_.size()) {
            std::optional<std::vector<uint8_t>> piece = source_();
            if (!piece) {
                corrupt("it is cut short");
            }
            input_ = std::move(*piece);
            inputPos_ = 0;
            continue;
        }
        const auto n = static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(input_.size() - inputPos_)));
        inputPos_ += n;
        count -= static_cast<int64_t>(n);
    }
}

std::vector<uint8_t> TarReader::readSmall(int64_t size, int64_t padded) {
    if (size > MAX_NAME_CARRIER) {
        corrupt("a name too long");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(padded));
    take(bytes.data(), bytes.size(), false);
    return bytes;
}

std::optional<TarReader::Entry> TarReader::next() {
    skip(remaining_ + padding_);
    remaining_ = 0;
    padding_ = 0;
    std::optional<std::string> pendingName;
    std::array<uint8_t, BLOCK> header{};
    for (;;) {
        if (!take(header.data(), BLOCK, true)) {
            return std::nullopt;
        }
        if (std::all_of(header.begin(), header.end(), [](uint8_t b) { return b == 0; })) {
            return std::nullopt;  // one zero block ends the archive; nothing after it is read
        }
        const int64_t checksum = octal(header.data() + CHECKSUM_AT, CHECKSUM_LENGTH);
        int64_t sum = 0;
        for (size_t i = 0; i < BLOCK; ++i) {
            sum += (i >= CHECKSUM_AT && i < CHECKSUM_AT + CHECKSUM_LENGTH) ? ' ' : header[i];
        }
        if (sum != checksum) {
            corrupt("a header is damaged");
        }
        const int64_t size = octal(header.data() + SIZE_AT, SIZE_LENGTH);
        const int64_t padded =
            (size + static_cast<int64_t>(BLOCK) - 1) / static_cast<int64_t>(BLOCK) * static_cast<int64_t>(BLOCK);
        const uint8_t type = header[TYPE_AT];
        switch (type) {
            case 0:
            case '0':
            case '7':
                remaining_ = size;
                padding_ = padded - size;
                assert(remaining_ >= 0 && padding_ >= 0 && padding_ < static_cast<int64_t>(BLOCK));
                return Entry{pendingName ? std::move(*pendingName) : path(header), size};
            case '5':
                skip(padded);
                pendingName.reset();
                break;
            case 'L': {
                const std::vector<uint8_t> bytes = readSmall(size, padded);
                pendingName = text(bytes.data(), 0, static_cast<size_t>(size));
                break;
            }
            case 'x': {
                const std::vector<uint8_t> bytes = readSmall(size, padded);
                if (std::optional<std::string> named = paxPath(bytes)) {
                    pendingName = std::move(named);
                }
                break;
            }
            case 'g':
                skip(padded);
                break;
            default:
                corrupt("it holds something that is not a file ('" + flagText(type) + "')");
        }
    }
}

std::vector<uint8_t> TarReader::read() {
    if (remaining_ >= MAX_READ) {
        corrupt("a file too large to read");
    }
    std::vector<uint8_t> data(static_cast<size_t>(remaining_));
    take(data.data(), data.size(), false);
    remaining_ = 0;
    return data;
}

}  // namespace orv::core::archive
