#include "core/catalog/SoundtrackHeaders.hpp"

#include <algorithm>

namespace orv::core::catalog {

bool SoundtrackHeaders::startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace orv::core::catalog
