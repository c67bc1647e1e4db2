#include "core/catalog/SoundtrackHeaders.hpp"

namespace orv::core::catalog {

bool SoundtrackHeaders::startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    return model::startsWith(bytes, signature);
}

}  // namespace orv::core::catalog
