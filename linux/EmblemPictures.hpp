#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/files/FileSystem.hpp"

namespace orv::linux {

// The emblems as picture files for the desktop's media controls: one 480 x 480 PNG per seed, drawn once and kept
// in a cache folder under the SHA-256 of the seed (no outside text becomes part of a path).
// Thread affinity: any thread; blocking file work.
class EmblemPictures {
  public:
    static constexpr int SIDE = 480;

    // `folder` gives the cache folder (made when first asked; what it throws, fileFor throws).
    EmblemPictures(std::shared_ptr<platform::files::FileSystem> files, std::function<std::filesystem::path()> folder);

    // The picture file of the emblem of `seed`, written (to a temporary file renamed over it) when it is not
    // there yet. Throws platform::files::IoError when it cannot be written.
    std::filesystem::path fileFor(std::string_view seed) const;

    // The emblem of `seed` drawn over SIDE x SIDE pixels, as a PNG file's bytes.
    static std::vector<std::uint8_t> png(std::string_view seed);

  private:
    std::shared_ptr<platform::files::FileSystem> files_;
    std::function<std::filesystem::path()> folder_;
};

}  // namespace orv::linux
