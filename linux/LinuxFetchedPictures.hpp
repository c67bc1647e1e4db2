#pragma once

#include "platform/files/FileSystem.hpp"
#include "platform/files/LeftoverSweep.hpp"
#include "services/library/FetchedPictures.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv::linux {

// The fetched title pictures: one PNG file per picture in the "fetched-artwork" folder, under names of the
// form [A-Za-z0-9][A-Za-z0-9_-]{0,99}\.png. Every other entry of the folder (".part" files included) is
// ignored. A picture is replaced through a new "<name>.<random>.part" and a rename, so readers see the old or the new
// one; the first list() or write() removes those a killed process left. No state but that sweep's, no lock of its
// own; blocking file work for the IO pool.
class LinuxFetchedPictures final : public services::library::FetchedPictures {
  public:
    // Largest picture read back, in bytes.
    static constexpr std::uint64_t MAX_PICTURE_BYTES = 16ull * 1024 * 1024;

    static bool isPictureName(std::string_view name);

    LinuxFetchedPictures(std::filesystem::path folder, std::shared_ptr<platform::files::FileSystem> fileSystem);

    // The valid names in the folder, in UTF-16 order.
    std::vector<std::string> list() override;
    // The picture's bytes, or none for an invalid name, a missing picture or a folder under the name.
    std::optional<std::vector<std::uint8_t>> read(std::string_view name) override;
    // Does nothing for an invalid name or a missing picture.
    void remove(std::string_view name) override;
    // The base-16 text hash of "<name>:<size>" per picture, joined by ","; "0" for none.
    std::string version() override;
    // std::invalid_argument "Not a picture's name: <name>" before anything is touched.
    void write(std::string_view name, std::span<const std::uint8_t> bytes) override;

  private:
    std::optional<std::filesystem::path> fileOf(std::string_view name) const;

    std::filesystem::path folder_;
    std::shared_ptr<platform::files::FileSystem> fileSystem_;
    platform::files::LeftoverSweep leftovers_;
};

}  // namespace orv::linux
