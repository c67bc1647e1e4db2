#pragma once

#include <cstdint>
#include <vector>

#include "playback/api/ResolvedPlaybackItem.hpp"

namespace orv::playback::api {

// Gives the bytes of a track's file: for a GSF song that names libraries, the source bundle that carries the
// song with its library files. Blocking: called on the IO pool. Throws when the file cannot be read.
class AudioSourceLoader {
  public:
    virtual ~AudioSourceLoader() = default;

    virtual std::vector<std::uint8_t> load(const AudioSourceRef& source) = 0;
};

}  // namespace orv::playback::api
