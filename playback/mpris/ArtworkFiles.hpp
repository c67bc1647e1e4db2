#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace orv::playback::mpris {

// Where the desktop's media controls find the current picture: the folder "orveltide-artwork" (mode 0700) in
// the user's runtime folder, one file (mode 0600) per artwork address, named by the SHA-256 of the address so
// that no outside text becomes part of a path. Thread affinity: any thread; blocking.
class ArtworkFiles {
  public:
    explicit ArtworkFiles(std::filesystem::path runtimeFolder);

    // Writes the picture for `address` (replacing an earlier one) and returns its file:// address.
    // Throws platform::files::IoError when the folder or the file cannot be written.
    std::string write(const std::string& address, std::span<const std::uint8_t> bytes) const;

    std::filesystem::path folder() const { return folder_; }
    std::filesystem::path fileFor(const std::string& address) const;

  private:
    std::filesystem::path folder_;
};

}  // namespace orv::playback::mpris
