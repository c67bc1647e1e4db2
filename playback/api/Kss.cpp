#include "playback/api/Kss.hpp"

#include <algorithm>

namespace orv::playback::api {

bool Kss::startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

bool Kss::hasKssHeader(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= HEADER_LENGTH && (startsWith(bytes, KSCC) || startsWith(bytes, KSSX));
}

bool Kss::isForSegaChip(std::span<const std::uint8_t> bytes) {
    return hasKssHeader(bytes) && (bytes[SEGA_CHIP_FLAG_INDEX] & SEGA_CHIP_FLAG) != 0;
}

}  // namespace orv::playback::api
