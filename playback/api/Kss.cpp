#include "playback/api/Kss.hpp"

#include <algorithm>

namespace orv::playback::api {

bool Kss::startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace orv::playback::api
