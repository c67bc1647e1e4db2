#pragma once

#include <cstdint>
#include <span>

namespace orv::core::addons {

// Where AddOnDownloader::download writes a pack: a partial download that grows at its end. Blocking; called by
// the downloading job only, one call at a time.
class DownloadTarget {
  public:
    virtual ~DownloadTarget() = default;

    // Adds the bytes at the end.
    virtual void append(std::span<const std::uint8_t> bytes) = 0;
    // Discards everything; size() is 0 afterwards.
    virtual void clear() = 0;
    // The bytes held.
    virtual std::int64_t size() = 0;
};

}  // namespace orv::core::addons
