#include "playback/decoders/SpcTagFade.hpp"

#include <cstring>

namespace orv::playback::decoders {

namespace {

constexpr char MAGIC[] = "SNES-SPC700 Sound File Data";
constexpr std::size_t HAS_TAG = 0x23;  // 26: a tag follows; 27: none
constexpr std::uint8_t TAG_PRESENT = 26;
constexpr std::size_t FADE = 0xAC;
constexpr std::size_t TEXT_FADE_WIDTH = 5;
constexpr std::int64_t MOST_FADE_MS = 99'999;

// The digits of a text field, or none when the field is not text: digits first, then only NUL bytes or spaces.
std::optional<std::int64_t> textNumber(std::span<const std::uint8_t> field) {
    std::int64_t value = 0;
    std::size_t digits = 0;
    while (digits < field.size() && field[digits] >= '0' && field[digits] <= '9') {
        value = value * 10 + (field[digits] - '0');
        ++digits;
    }
    for (std::size_t i = digits; i < field.size(); ++i) {
        if (field[i] != 0 && field[i] != ' ')
            return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::int64_t> spcTagFadeMs(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < FADE + TEXT_FADE_WIDTH || std::memcmp(bytes.data(), MAGIC, sizeof MAGIC - 1) != 0 ||
        bytes[HAS_TAG] != TAG_PRESENT) {
        return std::nullopt;
    }
    std::optional<std::int64_t> fade = textNumber(bytes.subspan(FADE, TEXT_FADE_WIDTH));
    if (!fade) {
        fade = std::int64_t{bytes[FADE]} | std::int64_t{bytes[FADE + 1]} << 8 | std::int64_t{bytes[FADE + 2]} << 16 |
               std::int64_t{bytes[FADE + 3]} << 24;
    }
    if (*fade <= 0 || *fade > MOST_FADE_MS)
        return std::nullopt;
    return fade;
}

}  // namespace orv::playback::decoders
