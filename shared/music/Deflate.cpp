#include "shared/music/Deflate.hpp"

#include <zlib.h>
#include <stdexcept>

namespace orv::shared::music::detail {

namespace {

// windowBits 15 gives the zlib wrapper, 15 + 16 the gzip wrapper.
std::vector<uint8_t> deflateWith(std::span<const uint8_t> bytes, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("zlib could not start compressing");
    }
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
    stream.next_in = const_cast<Bytef*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    const std::size_t produced = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("zlib could not compress the bytes");
    out.resize(produced);
    return out;
}

}  // namespace

std::vector<uint8_t> zlibCompress(std::span<const uint8_t> bytes) {
    return deflateWith(bytes, 15);
}

std::vector<uint8_t> gzipCompress(std::span<const uint8_t> bytes) {
    return deflateWith(bytes, 15 + 16);
}

uint32_t crc32Of(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace orv::shared::music::detail
