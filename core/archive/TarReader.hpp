#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::core::archive {

// A streaming reader of tar archives (POSIX ustar with its name prefix, pax `path` records, GNU long names) that
// hands out the regular files one by one. Directories and name carriers are consumed on the way; any other kind
// of entry is refused. What the caller does not read is skipped. Problems throw PackFormatException.
// Thread affinity: one caller at a time; next and read must not overlap.
class TarReader {
  public:
    // The next bytes of the archive, of any length (an empty piece just leads to the next call); nullopt at the end
    // of the archive data. Whatever it throws passes through the reader unchanged.
    using Source = std::function<std::optional<std::vector<uint8_t>>()>;

    // One regular file of the archive.
    struct Entry {
        std::string path;
        int64_t size = 0;

        bool operator==(const Entry&) const = default;
    };

    explicit TarReader(Source source);

    // Skips what is left of the previous entry, then gives the next regular file, or nullopt at the end of the
    // archive (the data ends, or a zero block).
    std::optional<Entry> next();

    // All data of the entry that next gave last, exactly `size` bytes; empty when called again for the same
    // entry. Throws for an entry of 2^31 bytes or more.
    std::vector<uint8_t> read();

    // Throws PackFormatException("Not a tar archive this reads: " + what).
    [[noreturn]] static void corrupt(const std::string& what);

  private:
    bool take(uint8_t* destination, size_t count, bool allowEnd);
    void skip(int64_t count);
    std::vector<uint8_t> readSmall(int64_t size, int64_t padded);

    Source source_;
    std::vector<uint8_t> input_;
    size_t inputPos_ = 0;
    int64_t remaining_ = 0;  // data bytes of the current entry that read has not taken
    int64_t padding_ = 0;    // bytes from the end of the current entry's data to the next 512-byte boundary
};

}  // namespace orv::core::archive
