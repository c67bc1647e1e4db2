/*
 * Finds the file table of a zip archive inside a random-access source and unpacks single entries
 * from it. open scans the tail backwards for the end record, follows that to the central directory
 * and turns its records into entries; read goes from one entry to its local header, on to the data
 * behind it, and then through inflate or a plain move. Offsets and sizes taken from the archive
 * are summed in 64 bits and compared with what the source holds before bytes are fetched. A short
 * read, a wrong signature or a mismatch ends in nullopt.
 */
#include "core/archive/ZipArchive.hpp"

#include <algorithm>
#include <span>
#include <string_view>

#include "core/archive/ZlibGlue.hpp"
#include "platform/text/Trim.hpp"
#include "platform/text/Utf8.hpp"

namespace orv::core::archive {

namespace {

// Record signatures and fixed sizes of the ZIP format (frozen: the file format).
constexpr uint32_t END_SIGNATURE = 0x06054b50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr int64_t END_SIZE = 22;
constexpr int64_t CENTRAL_SIZE = 46;
constexpr int64_t LOCAL_SIZE = 30;
// The end record plus the longest comment it can announce.
constexpr int64_t SEARCH_WINDOW = END_SIZE + 65535;
// All ones in a field means that the real value stands in a ZIP64 record. Such records are not
// followed, so open refuses the archive when it meets a mark.
constexpr uint32_t ZIP64_MARK32 = 0xFFFFFFFF;
constexpr uint32_t ZIP64_MARK16 = 0xFFFF;
constexpr int32_t METHOD_STORED = 0;
constexpr int32_t METHOD_DEFLATE = 8;

// Little-endian: the bytes 50 4B give 0x4B50. The span does not check its index, so the caller
// must know that `at + 1` lies inside it.
uint32_t uint16(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8;
}

// The low half comes first: 50 4B 05 06 gives 0x06054B50, the END_SIGNATURE. Needs four bytes from
// `at` on.
uint32_t uint32(std::span<const uint8_t> bytes, size_t at) {
    return uint16(bytes, at) | uint16(bytes, at + 2) << 16;
}

}  // namespace

std::vector<uint8_t> ByteArrayZipSource::read(int64_t offset, int32_t count) {
    const int64_t length = static_cast<int64_t>(bytes_.size());
    // With 10 bytes held, offset 8 and count 5 give the range 8 to 10, so two bytes. A negative
    // offset reads from the start with the count unchanged.
    const int64_t from = std::clamp<int64_t>(offset, 0, length);
    // offset + count cannot overflow: an offset beyond the array was clamped to its length.
    const int64_t to = std::clamp<int64_t>(from + std::max<int64_t>(count, 0), from, length);
    return {bytes_.begin() + from, bytes_.begin() + to};
}

std::optional<std::string> ZipArchive::Entry::name() const {
    if (!path) {
        return std::nullopt;
    }
    std::string_view rest = *path;
    // Cutting at "/" first and "\" second leaves the last part for mixed separators too:
    // "a/b\c.nsf" becomes "b\c.nsf" and then "c.nsf".
    if (const size_t slash = rest.rfind('/'); slash != std::string_view::npos) {
        rest.remove_prefix(slash + 1);
    }
    if (const size_t backslash = rest.rfind('\\'); backslash != std::string_view::npos) {
        rest.remove_prefix(backslash + 1);
    }
    if (platform::text::isBlank(rest)) {
        return std::nullopt;
    }
    return std::string(rest);
}

std::optional<ZipArchive> ZipArchive::open(std::shared_ptr<ZipSource> source) {
    const int64_t total = source->size();
    // At most 65557, so the cast to a 32-bit count below loses nothing.
    const int64_t tailLength = std::min(total, SEARCH_WINDOW);
    if (tailLength < END_SIZE) {
        return std::nullopt;
    }
    const int64_t start = total - tailLength;
    const std::vector<uint8_t> tail = source->read(start, static_cast<int32_t>(tailLength));
    if (static_cast<int64_t>(tail.size()) != tailLength) {
        return std::nullopt;
    }

    // The end record nearest the end whose comment fits before the end of the source.
    std::optional<size_t> found;
    // Starts at the last place where the fixed 22 bytes fit, which keeps the comment length at `at
    // + 20` inside the tail. Bytes left over after the comment are accepted. A signature inside a
    // comment is passed over when the length read behind it would run past the tail.
    for (int64_t i = tailLength - END_SIZE; i >= 0; --i) {
        const auto at = static_cast<size_t>(i);
        if (uint32(tail, at) == END_SIGNATURE && i + END_SIZE + uint16(tail, at + 20) <= tailLength) {
            found = at;
            break;
        }
    }
    if (!found) {
        return std::nullopt;
    }
    const size_t end = *found;
    const uint32_t count = uint16(tail, end + 10);
    const int64_t directorySize = uint32(tail, end + 12);
    const int64_t directoryOffset = uint32(tail, end + 16);
    if (count == ZIP64_MARK16 || directoryOffset == ZIP64_MARK32) {
        return std::nullopt;
    }
    // The 2 GiB bound makes the cast for the read exact. `start + end` is the position of the end
    // record in the source, and the directory has to finish at or before it.
    if (directorySize >= (int64_t{1} << 31) || directoryOffset + directorySize > start + static_cast<int64_t>(end)) {
        return std::nullopt;
    }
    const std::vector<uint8_t> directory = source->read(directoryOffset, static_cast<int32_t>(directorySize));
    if (static_cast<int64_t>(directory.size()) != directorySize) {
        return std::nullopt;
    }

    std::vector<Entry> entries;
    size_t at = 0;
    for (uint32_t index = 0; index < count; ++index) {
        // `at` moves only by record lengths that were found to fit, so it never passes the
        // directory size and the unsigned subtraction cannot wrap. The length test has to come
        // before the signature is read.
        if (directory.size() - at < CENTRAL_SIZE || uint32(directory, at) != CENTRAL_SIGNATURE) {
            return std::nullopt;
        }
        const size_t nameLength = uint16(directory, at + 28);
        // Name, extra field and comment follow the fixed part: a 9-byte name with neither of the
        // others makes 46 + 9 = 55 bytes.
        const size_t recordLength = CENTRAL_SIZE + nameLength + uint16(directory, at + 30) + uint16(directory, at + 32);
        if (directory.size() - at < recordLength) {
            return std::nullopt;
        }
        const uint32_t compressedSize = uint32(directory, at + 20);
        const uint32_t size = uint32(directory, at + 24);
        const uint32_t headerOffset = uint32(directory, at + 42);
        if (compressedSize == ZIP64_MARK32 || size == ZIP64_MARK32 || headerOffset == ZIP64_MARK32) {
            return std::nullopt;
        }
        std::string storedName(reinterpret_cast<const char*>(directory.data() + at + CENTRAL_SIZE), nameLength);
        Entry entry{
            .path = std::nullopt,
            .compressedSize = compressedSize,
            .size = size,
            .headerOffset = headerOffset,
            .method = static_cast<int32_t>(uint16(directory, at + 10)),
            .crc = static_cast<int32_t>(uint32(directory, at + 16)),
            .encrypted = (uint16(directory, at + 8) & 1) != 0,
        };
        // An entry whose name is not valid UTF-8 stays in the list without a path. It can still be
        // read, as read does not use the path.
        if (platform::text::isValidUtf8(storedName)) {
            entry.path = std::move(storedName);
        }
        const bool folder =
            entry.path && !entry.path->empty() && (entry.path->back() == '/' || entry.path->back() == '\\');
        if (!folder) {
            entries.push_back(std::move(entry));
        }
        // Folders are stepped over here as well, since `count` includes them.
        at += recordLength;
    }
    return ZipArchive(std::move(source), std::move(entries));
}

std::optional<std::vector<uint8_t>> ZipArchive::read(const Entry& entry, int32_t maxBytes) const {
    if (entry.encrypted || maxBytes <= 0) {
        return std::nullopt;
    }
    const int64_t limit = maxBytes;
    // Deflate makes incompressible data slightly larger, hence the slack: a limit of 1000000
    // allows 1000000 + 10000 + 1024 = 1011024 compressed bytes. The first test also keeps
    // `entry.size` within 32 bits for the cast in the inflate call.
    if (entry.size > limit || entry.compressedSize > limit + limit / 100 + 1024) {
        return std::nullopt;
    }
    // One source read takes a 32-bit count; the slack above can reach past it for limits near 2^31.
    if (entry.compressedSize > INT32_MAX) {
        return std::nullopt;
    }
    if (source_->size() < entry.headerOffset + LOCAL_SIZE) {
        return std::nullopt;
    }
    const std::vector<uint8_t> header = source_->read(entry.headerOffset, LOCAL_SIZE);
    if (static_cast<int64_t>(header.size()) != LOCAL_SIZE || uint32(header, 0) != LOCAL_SIGNATURE) {
        return std::nullopt;
    }
    // The local sizes, CRC, flags and method are not consulted, so entries with a trailing data descriptor read
    // like any other.
    const int64_t dataStart = entry.headerOffset + LOCAL_SIZE + uint16(header, 26) + uint16(header, 28);
    if (source_->size() < dataStart + entry.compressedSize) {
        return std::nullopt;
    }
    std::vector<uint8_t> data = source_->read(dataStart, static_cast<int32_t>(entry.compressedSize));
    if (static_cast<int64_t>(data.size()) != entry.compressedSize) {
        return std::nullopt;
    }

    std::optional<std::vector<uint8_t>> result;
    if (entry.method == METHOD_DEFLATE) {
        // `entry.size` sets the first buffer, while `maxBytes` stays the hard limit. A method that
        // is neither deflate nor stored leaves `result` empty and is refused below.
        result = platformInflate(data, maxBytes, static_cast<int32_t>(entry.size));
    } else if (entry.method == METHOD_STORED) {
        result = std::move(data);
    }
    // For a stored entry this is also where differing compressed and uncompressed sizes are
    // caught. The CRC is computed last, after the size has matched.
    if (!result || static_cast<int64_t>(result->size()) != entry.size || platformCrc32(*result) != entry.crc) {
        return std::nullopt;
    }
    return result;
}

}  // namespace orv::core::archive
