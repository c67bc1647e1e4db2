#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/preferences/PreferenceMap.hpp"

namespace orv::platform::preferences {

// The file's bytes do not hold a preference map.
class PreferenceFileCorrupt : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The preference file's encoding, in protobuf's wire layout (frozen: it is what users' files hold):
//   file  = { entry: 1 (length-delimited, repeated) }
//   entry = { key: 1 (string), value: 2 (length-delimited) }
//   value = { boolean: 1 (varint) | integer: 2 (varint, two's complement) | text: 3 (string) }
// Unknown fields are skipped, as protobuf readers do; a later entry for the same key wins.
namespace PreferenceCodec {

std::vector<uint8_t> encode(const PreferenceMap& map);

// Throws PreferenceFileCorrupt with the reason when the bytes are not a well-formed map.
PreferenceMap decode(std::span<const uint8_t> bytes);

}  // namespace PreferenceCodec
}  // namespace orv::platform::preferences
