#pragma once

#include "core/catalog/SoundtrackFileStore.hpp"
#include "playback/api/AudioSourceLoader.hpp"

namespace orv::services::library {

// The music that ships with the program, as the library store reads it: its manifests, file names, bytes,
// locations, content version and artwork through the catalog's store interface, and the bytes behind one of
// its locations through `load`. A source without artwork, playlists or known checksums keeps the store's
// defaults. Blocking calls for the IO pool; safe for concurrent reads.
class BundledMusic : public core::catalog::SoundtrackFileStore, public playback::api::AudioSourceLoader {};

}  // namespace orv::services::library
