#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "core/catalog/SoundtrackFacts.hpp"

namespace orv::core::catalog {

// Reads titles, authors, systems and song lists out of music bytes. Called by up to eight scan workers at the
// same time: implementations must be safe for concurrent calls. Thread affinity: any thread.
class SoundtrackFileInspector {
  public:
    virtual ~SoundtrackFileInspector() = default;

    // Nothing when no decoder can read the bytes, and then, when `whyNot` is given, the decoder's reason in it;
    // other failures are thrown.
    virtual std::optional<InspectedSoundtrack> inspect(std::span<const std::uint8_t> bytes,
                                                       std::string* whyNot = nullptr) = 0;
};

}  // namespace orv::core::catalog
