#pragma once

#include "core/catalog/SoundtrackFileProbe.hpp"
#include "playback/api/SourceInfo.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace orv::services::library {

// Describes one file's tracks; throws playback::api::AudioDecodeException when nothing can read the bytes.
// Must be safe for concurrent calls (the catalog scan runs up to eight at once).
using Probe = std::function<playback::api::SourceInfo(std::span<const std::uint8_t>)>;

// The catalog's file inspector over the decoders' probe: the first track's album, author and system for the
// game, and each track's title, length and fade. A file the probe refuses with AudioDecodeException, or one
// without tracks, gives none; any other failure of the probe is thrown on.
std::shared_ptr<core::catalog::SoundtrackFileInspector> probeInspector(Probe probe);

}  // namespace orv::services::library
