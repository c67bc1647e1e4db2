#pragma once

// Zip archives and deflate data made in code for the tests (the zip reader, the zlib glue, packs and imports).

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "testing/BytesOf.hpp"

namespace orv::testing {

// Raw deflate data (no wrapper) of `data`, made with zlib itself.
inline std::vector<uint8_t> rawDeflate(const std::vector<uint8_t>& data, int level = Z_DEFAULT_COMPRESSION) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2");
    }
    std::vector<uint8_t> out(deflateBound(&stream, data.size()) + 16);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int code = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (code != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    return out;
}

// Inflates a zlib (window bits 15) or gzip (31) stream with zlib itself; nullopt when it is not one.
inline std::optional<std::vector<uint8_t>> inflateWrapped(const std::vector<uint8_t>& data, int windowBits) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) {
        return std::nullopt;
    }
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(65536);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    int code = Z_OK;
    while (code == Z_OK) {
        stream.next_out = buffer.data();
        stream.avail_out = static_cast<uInt>(buffer.size());
        code = inflate(&stream, Z_NO_FLUSH);
        out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
    }
    const bool ended = code == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    return ended ? std::optional(out) : std::nullopt;
}

inline uint32_t zlibCrc(const std::vector<uint8_t>& data) {
    return static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
}

inline void put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// A PSF file with the given reserved area, zlib program bytes and tail.
inline std::vector<uint8_t> psf(const std::vector<uint8_t>& reserved, const std::vector<uint8_t>& program,
                                const std::vector<uint8_t>& tail = {}, uint8_t version = 0x22) {
    std::vector<uint8_t> out = bytesOf("PSF");
    out.push_back(version);
    put32(out, static_cast<uint32_t>(reserved.size()));
    put32(out, static_cast<uint32_t>(program.size()));
    put32(out, zlibCrc(program));
    out.insert(out.end(), reserved.begin(), reserved.end());
    out.insert(out.end(), program.begin(), program.end());
    out.insert(out.end(), tail.begin(), tail.end());
    return out;
}

// A zlib stream of one final stored block.
inline std::vector<uint8_t> storedZlib(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out{0x78, 0x01, 0x01};
    put16(out, static_cast<uint32_t>(data.size()));
    put16(out, ~static_cast<uint32_t>(data.size()) & 0xFFFF);
    out.insert(out.end(), data.begin(), data.end());
    const auto adler = static_cast<uint32_t>(adler32(1, data.data(), static_cast<uInt>(data.size())));
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(adler >> shift));
    }
    return out;
}

// One entry of a FixtureZip; the overrides go into the central directory only (the local header keeps the true
// values unless `descriptorStyle` zeroes them, as writers with a trailing data descriptor do).
struct FixtureEntry {
    std::string name;
    std::vector<uint8_t> data;
    uint16_t method = 8;
    uint16_t flags = 0;
    std::optional<uint32_t> crc;
    std::optional<uint32_t> size;
    std::optional<uint32_t> compressedSize;
    std::optional<uint32_t> headerOffset;
    std::optional<std::vector<uint8_t>> payload;  // the stored bytes instead of the (deflated) data
    bool descriptorStyle = false;
    std::string localExtra;  // extra field of the local header only
};

struct FixtureZip {
    std::vector<FixtureEntry> entries;
    std::string comment;
    std::optional<uint16_t> claimedCount;
    std::optional<uint32_t> claimedDirectoryOffset;
    std::optional<uint32_t> claimedDirectorySize;
    std::optional<uint16_t> commentLengthField;
    std::vector<uint8_t> trailing;  // bytes after the comment

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out;
        std::vector<uint8_t> central;
        for (const FixtureEntry& e : entries) {
            const std::vector<uint8_t> payload = e.payload ? *e.payload : e.method == 8 ? rawDeflate(e.data) : e.data;
            const uint32_t crc = zlibCrc(e.data);
            const auto offset = static_cast<uint32_t>(out.size());
            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, e.flags | (e.descriptorStyle ? 0x08 : 0));
            put16(out, e.method);
            put32(out, 0);  // time and date
            put32(out, e.descriptorStyle ? 0 : crc);
            put32(out, e.descriptorStyle ? 0 : static_cast<uint32_t>(payload.size()));
            put32(out, e.descriptorStyle ? 0 : static_cast<uint32_t>(e.data.size()));
            put16(out, static_cast<uint32_t>(e.name.size()));
            put16(out, static_cast<uint32_t>(e.localExtra.size()));
            out.insert(out.end(), e.name.begin(), e.name.end());
            out.insert(out.end(), e.localExtra.begin(), e.localExtra.end());
            out.insert(out.end(), payload.begin(), payload.end());
            if (e.descriptorStyle) {
                put32(out, 0x08074b50);
                put32(out, crc);
                put32(out, static_cast<uint32_t>(payload.size()));
                put32(out, static_cast<uint32_t>(e.data.size()));
            }

            put32(central, 0x02014b50);
            put16(central, 20);
            put16(central, 20);
            put16(central, e.flags);
            put16(central, e.method);
            put32(central, 0);
            put32(central, e.crc.value_or(crc));
            put32(central, e.compressedSize.value_or(static_cast<uint32_t>(payload.size())));
            put32(central, e.size.value_or(static_cast<uint32_t>(e.data.size())));
            put16(central, static_cast<uint32_t>(e.name.size()));
            put16(central, 0);  // extra
            put16(central, 0);  // comment
            put16(central, 0);  // disk
            put16(central, 0);  // internal attributes
            put32(central, 0);  // external attributes
            put32(central, e.headerOffset.value_or(offset));
            central.insert(central.end(), e.name.begin(), e.name.end());
        }
        const auto directoryOffset = static_cast<uint32_t>(out.size());
        out.insert(out.end(), central.begin(), central.end());
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        const auto count = static_cast<uint16_t>(entries.size());
        put16(out, claimedCount.value_or(count));
        put16(out, claimedCount.value_or(count));
        put32(out, claimedDirectorySize.value_or(static_cast<uint32_t>(central.size())));
        put32(out, claimedDirectoryOffset.value_or(directoryOffset));
        put16(out, commentLengthField.value_or(static_cast<uint16_t>(comment.size())));
        out.insert(out.end(), comment.begin(), comment.end());
        out.insert(out.end(), trailing.begin(), trailing.end());
        return out;
    }
};

}  // namespace orv::testing
