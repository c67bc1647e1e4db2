#pragma once

#include "platform/files/FileSystem.hpp"
#include "services/library/BundledMusic.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orv::linux {

// The music that ships with the program: the files of the bundle's "nsf" folder, named by the locations
// "asset:nsf/<name>". It brings no manifest, checksums, artwork or playlists, only files.
// Immutable after construction; any thread. File work is blocking, for the IO pool.
class LinuxBundledMusic final : public services::library::BundledMusic {
  public:
    static constexpr std::string_view LOCATION_PREFIX = "asset:nsf/";
    // Largest built-in file read, in bytes.
    static constexpr std::uint64_t MAX_FILE_BYTES = 64ull * 1024 * 1024;

    // `assetsFolder` is the bundle (share/orveltide); `buildVersion` the program's version. The content
    // version is taken here, once: "<assets folder>:<build version>:<hash of the nsf folder's names, sizes and
    // modification times>", so it changes with the build and with the folder's contents between runs.
    LinuxBundledMusic(const std::filesystem::path& assetsFolder, std::string_view buildVersion,
                      std::shared_ptr<platform::files::FileSystem> fileSystem);

    // The names of the music files in the folder (by extension, GSF libraries left out), in UTF-16 order;
    // empty when the folder is missing.
    std::vector<std::string> listFiles() override;
    // All bytes of one file. IoError (not found) when it is missing; std::invalid_argument
    // "Not a plain file name: <name>" for a name that could leave the folder.
    std::vector<std::uint8_t> read(const std::string& name) override;
    std::string locationOf(const std::string& name) override;
    std::string contentVersion() override { return bundleVersion_; }
    // The built-in music ships without a manifest.
    std::vector<std::string> readManifests() override { return {}; }
    // The bytes behind an "asset:nsf/<name>" location; IoError "Unsupported source location '<uri>'" for any
    // other location.
    std::vector<std::uint8_t> load(const playback::api::AudioSourceRef& source) override;

  private:
    std::filesystem::path folder_;
    std::shared_ptr<platform::files::FileSystem> fileSystem_;
    std::string bundleVersion_;
};

}  // namespace orv::linux
