#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "core/model/Region.hpp"
#include "core/model/SoundtrackFormat.hpp"
#include "core/model/TextForm.hpp"

namespace orv::core::model {

// One music file of a game.
struct SoundtrackSource {
    // The first 16 hex digits of the file's SHA-256.
    std::string id;
    std::string gameId;
    std::string fileName;
    // 64 lower-case hex digits.
    std::string sha256;
    SoundtrackFormat format = SoundtrackFormat::NSF;
    // Where the music library finds the file; opaque here.
    std::string location;
    // The manifest's page address for the file, else its download address; absent for unlisted files.
    std::optional<std::string> sourceUrl;
    std::optional<Region> region;
    // The manifest's verified flag; false for unlisted files.
    bool verified = false;

    bool operator==(const SoundtrackSource&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SoundtrackSource& s) {
    RecordText(out, "SoundtrackSource")
        .field("id", s.id)
        .field("gameId", s.gameId)
        .field("fileName", s.fileName)
        .field("sha256", s.sha256)
        .field("format", s.format)
        .field("location", s.location)
        .field("sourceUrl", s.sourceUrl)
        .field("region", s.region)
        .field("verified", s.verified);
    return out;
}

}  // namespace orv::core::model
