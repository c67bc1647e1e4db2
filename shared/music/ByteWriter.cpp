#include "shared/music/ByteWriter.hpp"

#include <algorithm>
#include <cassert>

namespace orv::shared::music::detail {

void ByteWriter::le16(uint16_t value) {
    u8(static_cast<uint8_t>(value));
    u8(static_cast<uint8_t>(value >> 8));
}

void ByteWriter::le32(uint32_t value) {
    le16(static_cast<uint16_t>(value));
    le16(static_cast<uint16_t>(value >> 16));
}

void ByteWriter::tag(std::string_view fourCharacters) {
    assert(fourCharacters.size() == 4);
    for (char c : fourCharacters)
        u8(static_cast<uint8_t>(c));
}

void ByteWriter::ascii(std::string_view text) {
    for (char c : text)
        u8(static_cast<uint8_t>(c));
}

void ByteWriter::fixedText(std::string_view text, std::size_t width) {
    assert(width > 0);
    const std::size_t kept = std::min(text.size(), width - 1);
    for (std::size_t i = 0; i < kept; ++i)
        u8(static_cast<uint8_t>(text[i]));
    zeros(width - kept);
}

void ByteWriter::nulTerminated(std::string_view text) {
    for (char c : text)
        u8(static_cast<uint8_t>(c));
    u8(0);
}

void ByteWriter::padTo(std::size_t offset) {
    assert(bytes_.size() <= offset);
    bytes_.resize(offset, 0);
}

void ByteWriter::patchLe16(std::size_t offset, uint16_t value) {
    assert(offset + 2 <= bytes_.size());
    bytes_[offset] = static_cast<uint8_t>(value);
    bytes_[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void ByteWriter::patchLe32(std::size_t offset, uint32_t value) {
    patchLe16(offset, static_cast<uint16_t>(value));
    patchLe16(offset + 2, static_cast<uint16_t>(value >> 16));
}

}  // namespace orv::shared::music::detail
