#pragma once

#include <cstdint>
#include <vector>

namespace orv::core::archive {

// Random-access bytes that a zip archive is read from: a file in memory, or a download still in progress.
// Thread affinity: as the implementation says; the zip reader calls it from the thread that reads the archive.
class ZipSource {
  public:
    virtual ~ZipSource() = default;

    // The total length of the source in bytes.
    virtual int64_t size() = 0;

    // Up to `count` bytes from `offset` on. Fewer bytes (at the end, or where the source cannot serve the range)
    // are allowed; the zip reader treats any short read as a refusal. A failure of the source itself is thrown.
    virtual std::vector<uint8_t> read(int64_t offset, int32_t count) = 0;
};

// A source over bytes held in memory. Read-only, so any thread may read it at once.
class ByteArrayZipSource final : public ZipSource {
  public:
    explicit ByteArrayZipSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}

    int64_t size() override { return static_cast<int64_t>(bytes_.size()); }

    // The range clamped to the bytes held: a read past the end gives fewer bytes or none, and never fails.
    std::vector<uint8_t> read(int64_t offset, int32_t count) override;

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace orv::core::archive
