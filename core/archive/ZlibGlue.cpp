#include "core/archive/ZlibGlue.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

#include "platform/errors/StateError.hpp"

namespace orv::core::archive {

namespace {

// The release this code was written against; zlib refuses to start when its own release is not compatible.
constexpr const char* ZLIB_REQUIRED_VERSION = "1.2.12";

// Raw deflate: a 32 KiB window and no wrapper.
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;
// A 32 KiB window with the gzip wrapper.
constexpr int GZIP_WINDOW_BITS = 31;
constexpr int GZIP_LEVEL = 6;
constexpr int GZIP_MEMORY_LEVEL = 8;
constexpr size_t GZIP_GROWTH = 65536;

// zlib counts a stream's input and output in uInt; larger spans are handed over in pieces of this size.
constexpr size_t MAX_PIECE = std::numeric_limits<uInt>::max();

class InflateStream {
  public:
    InflateStream() = default;
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;
    ~InflateStream() {
        if (started_) {
            inflateEnd(&stream_);
        }
    }
    bool start() {
        started_ = inflateInit2_(&stream_, RAW_DEFLATE_WINDOW_BITS, ZLIB_REQUIRED_VERSION,
                                 static_cast<int>(sizeof(z_stream))) == Z_OK;
        return started_;
    }
    z_stream& operator*() { return stream_; }

  private:
    z_stream stream_{};
    bool started_ = false;
};

class DeflateStream {
  public:
    DeflateStream() = default;
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;
    ~DeflateStream() {
        if (started_) {
            deflateEnd(&stream_);
        }
    }
    bool start(int level, int windowBits) {
        started_ = deflateInit2_(&stream_, level, Z_DEFLATED, windowBits, GZIP_MEMORY_LEVEL, Z_DEFAULT_STRATEGY,
                                 ZLIB_REQUIRED_VERSION, static_cast<int>(sizeof(z_stream))) == Z_OK;
        return started_;
    }
    z_stream& operator*() { return stream_; }

  private:
    z_stream stream_{};
    bool started_ = false;
};

}  // namespace

std::optional<std::vector<uint8_t>> zlibInflate(std::span<const uint8_t> input, int32_t maxBytes, int32_t expected) {
    // Raw inflate may look one byte beyond the end of the deflate data, so it gets one zero byte more.
    if (input.size() >= MAX_PIECE) {
        return std::nullopt;
    }
    std::vector<uint8_t> in(input.size() + 1, 0);
    std::copy(input.begin(), input.end(), in.begin());

    InflateStream guard;
    if (!guard.start()) {
        return std::nullopt;
    }
    z_stream& stream = *guard;
    stream.next_in = in.data();
    stream.avail_in = static_cast<uInt>(in.size());

    const size_t limit = static_cast<size_t>(std::max(maxBytes, 0));
    std::vector<uint8_t> out(std::max<size_t>(std::clamp<size_t>(std::max(expected, 0), 0, limit), 1));
    size_t count = 0;
    for (;;) {
        if (count == out.size()) {
            if (out.size() < limit) {
                out.resize(std::min(std::max<size_t>(out.size() * 2, 1), limit));
            } else {
                // Full at the limit: the data fits only when the stream ends here without another byte.
                uint8_t spare = 0;
                stream.next_out = &spare;
                stream.avail_out = 1;
                const int code = inflate(&stream, Z_NO_FLUSH);
                if (code != Z_STREAM_END || stream.avail_out != 1) {
                    return std::nullopt;
                }
                break;
            }
        }
        stream.next_out = out.data() + count;
        stream.avail_out = static_cast<uInt>(std::min(out.size() - count, MAX_PIECE));
        const uInt room = stream.avail_out;
        const int code = inflate(&stream, Z_NO_FLUSH);
        count += room - stream.avail_out;
        if (code == Z_STREAM_END) {
            break;
        }
        if (code == Z_BUF_ERROR) {
            if (count == out.size()) {
                continue;
            }
            return std::nullopt;  // room left but no progress: the input is cut short
        }
        if (code != Z_OK) {
            return std::nullopt;
        }
    }
    // The first buffer holds at least one byte even for a limit of 0; such a byte is still beyond the limit.
    if (count > limit) {
        return std::nullopt;
    }
    out.resize(count);
    return out;
}

std::optional<std::vector<uint8_t>> platformInflate(std::span<const uint8_t> input, int32_t maxBytes,
                                                    int32_t expected) {
    return zlibInflate(input, maxBytes, expected);
}

int32_t platformCrc32(std::span<const uint8_t> bytes) {
    if (bytes.empty()) {
        return 0;
    }
    uLong crc = 0;
    for (size_t done = 0; done < bytes.size();) {
        const size_t piece = std::min(bytes.size() - done, MAX_PIECE);
        crc = crc32(crc, bytes.data() + done, static_cast<uInt>(piece));
        done += piece;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(crc));
}

namespace {

// All of `bytes` deflated at `level` into the wrapper `windowBits` names.
std::vector<uint8_t> deflated(std::span<const uint8_t> bytes, int level, int windowBits) {
    DeflateStream guard;
    if (!guard.start(level, windowBits)) {
        throw platform::errors::StateError("zlib would not start");
    }
    z_stream& stream = *guard;
    const uLong bound = deflateBound(&stream, static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(std::max<size_t>(bound, GZIP_GROWTH));
    size_t written = 0;
    size_t fed = 0;
    // zlib never writes through next_in; the cast only meets its C signature.
    stream.next_in = const_cast<Bytef*>(bytes.data());
    int code = Z_OK;
    for (;;) {
        if (stream.avail_in == 0 && fed < bytes.size()) {
            const size_t piece = std::min(bytes.size() - fed, MAX_PIECE);
            stream.next_in = const_cast<Bytef*>(bytes.data() + fed);
            stream.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        if (written == out.size()) {
            out.resize(out.size() + GZIP_GROWTH);
        }
        stream.next_out = out.data() + written;
        stream.avail_out = static_cast<uInt>(std::min(out.size() - written, MAX_PIECE));
        const uInt room = stream.avail_out;
        code = deflate(&stream, fed < bytes.size() ? Z_NO_FLUSH : Z_FINISH);
        written += room - stream.avail_out;
        if (code == Z_STREAM_END) {
            break;
        }
        if (code == Z_BUF_ERROR) {
            out.resize(out.size() + GZIP_GROWTH);
            continue;
        }
        if (code != Z_OK) {
            break;
        }
    }
    if (code != Z_STREAM_END) {
        throw platform::errors::StateError("zlib failed: " + std::to_string(code));
    }
    out.resize(written);
    return out;
}

}  // namespace

std::vector<uint8_t> platformGzip(std::span<const uint8_t> bytes) {
    return deflated(bytes, GZIP_LEVEL, GZIP_WINDOW_BITS);
}

std::vector<uint8_t> zlibDeflate(std::span<const uint8_t> bytes, int level) {
    return deflated(bytes, level, RAW_DEFLATE_WINDOW_BITS);
}

}  // namespace orv::core::archive
