#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace orv::platform::files {

// The read-only bytes of a whole file, held in memory or mapped from the file. A mapping brings in only the pages
// that are read (a font of megabytes of which a screen draws a few dozen glyphs) and costs no copy.
// Move-only; the mapping goes with the object. Thread affinity: any thread; the bytes never change.
class FileBytes {
  public:
    FileBytes() = default;
    // Held in memory.
    FileBytes(std::vector<std::uint8_t> bytes) : held_(std::move(bytes)) {}
    // Takes a read-only mapping of `size` bytes at `address` (from mmap), which the object unmaps.
    static FileBytes mapping(const void* address, std::size_t size);
    ~FileBytes();
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    const std::uint8_t* data() const { return mapped_ ? mapped_ : held_.data(); }
    std::size_t size() const { return mapped_ ? mappedSize_ : held_.size(); }
    std::span<const std::uint8_t> bytes() const { return {data(), size()}; }
    bool isMapped() const { return mapped_ != nullptr; }

  private:
    void unmap();

    std::vector<std::uint8_t> held_;
    const std::uint8_t* mapped_ = nullptr;
    std::size_t mappedSize_ = 0;
};

}  // namespace orv::platform::files
