#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/ZipSource.hpp"

namespace orv::core::archive {

// A reader of zip archives (stored and deflate entries only; no ZIP64, no encryption) over a random-access source.
// It reads the end record and the central directory once, at open, and one whole entry per read within a byte
// limit, checking its CRC-32. Bad input never throws: every refusal is nullopt; failures of the source pass through.
// Immutable after open: several reads may run at once when the source allows it.
class ZipArchive {
  public:
    // One file of the archive, as its central directory describes it (local headers are not trusted for these).
    struct Entry {
        // The stored name as strict UTF-8; nullopt when its bytes are not valid UTF-8.
        std::optional<std::string> path;
        int64_t compressedSize = 0;
        int64_t size = 0;
        int64_t headerOffset = 0;
        int32_t method = 0;
        int32_t crc = 0;
        bool encrypted = false;

        // The part of `path` after the last "/" and then after the last "\"; nullopt when `path` is nullopt or
        // that part is blank.
        std::optional<std::string> name() const;

        bool operator==(const Entry&) const = default;
    };

    // The archive, or nullopt when the source is not a zip this reader can use. Makes two reads of the source: the
    // last 65557 bytes, then the central directory.
    static std::optional<ZipArchive> open(std::shared_ptr<ZipSource> source);

    const std::shared_ptr<ZipSource>& source() const { return source_; }

    // The file entries in central-directory order; folder entries are left out.
    const std::vector<Entry>& entries() const { return entries_; }

    // Exactly `entry.size` uncompressed bytes, or nullopt when the entry is encrypted, larger than `maxBytes`
    // (uncompressed, or compressed beyond maxBytes + 1 % + 1024), damaged, of another method, or fails its CRC-32.
    std::optional<std::vector<uint8_t>> read(const Entry& entry, int32_t maxBytes) const;

  private:
    ZipArchive(std::shared_ptr<ZipSource> source, std::vector<Entry> entries)
        : source_(std::move(source)), entries_(std::move(entries)) {}

    std::shared_ptr<ZipSource> source_;
    std::vector<Entry> entries_;
};

}  // namespace orv::core::archive
