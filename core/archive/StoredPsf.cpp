#include "core/archive/StoredPsf.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace orv::core::archive {

namespace {

constexpr size_t HEADER_SIZE = 16;
// The largest number of bytes whose sums stay within a signed 32-bit integer before the modulo.
constexpr size_t ADLER_CHUNK = 3800;
constexpr int32_t ADLER_MODULUS = 65521;

// gzip header (RFC 1952): magic, method deflate, flags at 3, 10 fixed bytes, then the optional fields.
constexpr uint8_t GZIP_FHCRC = 0x02;
constexpr uint8_t GZIP_FEXTRA = 0x04;
constexpr uint8_t GZIP_FNAME = 0x08;
constexpr uint8_t GZIP_FCOMMENT = 0x10;
constexpr size_t GZIP_FIXED_HEADER = 10;
constexpr size_t GZIP_TRAILER = 8;
constexpr size_t GZIP_SHORTEST = 18;

void checkRoom(size_t length, size_t offset) {
    if (offset > length || length - offset < 4) {
        throw std::out_of_range("No 4 bytes at offset " + std::to_string(offset) + " of " + std::to_string(length));
    }
}

// The position after the next zero byte from `at` on, or the end when there is none.
size_t afterZero(std::span<const uint8_t> bytes, size_t at) {
    while (at < bytes.size()) {
        if (bytes[at++] == 0) {
            break;
        }
    }
    return at;
}

}  // namespace

bool StoredPsf::isStored(std::span<const uint8_t> bytes) {
    if (bytes.size() < HEADER_SIZE || bytes[0] != 'P' || bytes[1] != 'S' || bytes[2] != 'F') {
        return false;
    }
    const int64_t length = static_cast<int64_t>(bytes.size());
    const int64_t reserved = int32(bytes, 4);
    const int64_t program = int32(bytes, 8);
    if (reserved < 0 || program < 6 || reserved > length || program > length - reserved - 16) {
        return false;
    }
    const size_t start = HEADER_SIZE + static_cast<size_t>(reserved);
    if (bytes.size() - start < 3) {
        return false;
    }
    const uint32_t cmf = bytes[start];
    const uint32_t flg = bytes[start + 1];
    if ((cmf & 0x0F) != 8 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20) != 0) {
        return false;
    }
    // Block type in bits 1 and 2 of the first deflate block header: 00 is a stored block.
    return ((bytes[start + 2] >> 1) & 0x03) == 0;
}

std::vector<uint8_t> StoredPsf::packed(const Parts& parts, const GzipFunction& gzip) {
    const std::vector<uint8_t> member = gzip(parts.program);
    if (member.size() < GZIP_SHORTEST || member[0] != 0x1F || member[1] != 0x8B || member[2] != 0x08) {
        throw std::invalid_argument("Not gzipped data");
    }
    const uint8_t flags = member[3];
    size_t dataStart = GZIP_FIXED_HEADER;
    if ((flags & GZIP_FEXTRA) != 0) {
        dataStart = 12 + (static_cast<size_t>(member[10]) | static_cast<size_t>(member[11]) << 8);
    }
    if ((flags & GZIP_FNAME) != 0) {
        dataStart = afterZero(member, dataStart);
    }
    if ((flags & GZIP_FCOMMENT) != 0) {
        dataStart = afterZero(member, dataStart);
    }
    if ((flags & GZIP_FHCRC) != 0) {
        dataStart += 2;
    }
    if (dataStart > member.size() - GZIP_TRAILER) {
        throw std::invalid_argument("Gzipped data is cut short");
    }
    const size_t deflateLength = member.size() - GZIP_TRAILER - dataStart;

    // zlib stream: CMF 0x78 (deflate, 32 KiB window), FLG 0x9C (default level, no dictionary), the deflate data,
    // and the Adler-32 of the program, big-endian.
    const size_t zlibLength = 2 + deflateLength + 4;
    std::vector<uint8_t> file(HEADER_SIZE + parts.reserved.size() + zlibLength + parts.tail.size());
    file[0] = 'P';
    file[1] = 'S';
    file[2] = 'F';
    file[3] = parts.version;
    auto out = file.begin() + static_cast<std::ptrdiff_t>(HEADER_SIZE);
    out = std::copy(parts.reserved.begin(), parts.reserved.end(), out);
    const auto zlibStart = out;
    *out++ = 0x78;
    *out++ = 0x9C;
    const auto deflateBegin = member.begin() + static_cast<std::ptrdiff_t>(dataStart);
    out = std::copy(deflateBegin, deflateBegin + static_cast<std::ptrdiff_t>(deflateLength), out);
    const auto adler = static_cast<uint32_t>(adler32(parts.program));
    *out++ = static_cast<uint8_t>(adler >> 24);
    *out++ = static_cast<uint8_t>(adler >> 16);
    *out++ = static_cast<uint8_t>(adler >> 8);
    *out++ = static_cast<uint8_t>(adler);
    const std::span<const uint8_t> zlibStream(&*zlibStart, zlibLength);
    std::copy(parts.tail.begin(), parts.tail.end(), out);

    putInt32(file, 4, static_cast<int32_t>(parts.reserved.size()));
    putInt32(file, 8, static_cast<int32_t>(zlibLength));
    putInt32(file, 12, platformCrc32(zlibStream));
    return file;
}

int32_t StoredPsf::adler32(std::span<const uint8_t> bytes) {
    int32_t first = 1;
    int32_t second = 0;
    for (size_t at = 0; at < bytes.size(); at += ADLER_CHUNK) {
        const size_t end = std::min(bytes.size(), at + ADLER_CHUNK);
        for (size_t i = at; i < end; ++i) {
            first += bytes[i];
            second += first;
        }
        first %= ADLER_MODULUS;
        second %= ADLER_MODULUS;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(second) << 16 | static_cast<uint32_t>(first));
}

int32_t StoredPsf::int32(std::span<const uint8_t> bytes, size_t offset) {
    checkRoom(bytes.size(), offset);
    const uint32_t value = static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
                           static_cast<uint32_t>(bytes[offset + 2]) << 16 |
                           static_cast<uint32_t>(bytes[offset + 3]) << 24;
    return (value & 0x80000000u) != 0 ? -1 : static_cast<int32_t>(value);
}

void StoredPsf::putInt32(std::span<uint8_t> bytes, size_t offset, int32_t value) {
    checkRoom(bytes.size(), offset);
    const auto bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
}

}  // namespace orv::core::archive
