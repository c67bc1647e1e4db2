#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orv::shared::music::detail {

// Builds a little-endian byte image field by field. Sizes are those of the formats' own headers, so
// nothing here needs to guard against huge inputs.
class ByteWriter {
  public:
    void u8(uint8_t value) { bytes_.push_back(value); }
    void le16(uint16_t value);
    void le32(uint32_t value);
    void append(std::span<const uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }
    // Four ASCII characters of a chunk or header tag.
    void tag(std::string_view fourCharacters);
    // The text's bytes, no terminator.
    void ascii(std::string_view text);
    // A text field of exactly `width` bytes: the text cut to width - 1 bytes, then NUL padding.
    void fixedText(std::string_view text, std::size_t width);
    // The text and one terminating NUL.
    void nulTerminated(std::string_view text);
    void zeros(std::size_t count) { bytes_.insert(bytes_.end(), count, 0); }
    // Pads with zeros up to an absolute offset; the writer must not be past it already.
    void padTo(std::size_t offset);
    void patchLe16(std::size_t offset, uint16_t value);
    void patchLe32(std::size_t offset, uint32_t value);

    std::size_t size() const { return bytes_.size(); }
    std::vector<uint8_t> take() { return std::move(bytes_); }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace orv::shared::music::detail
