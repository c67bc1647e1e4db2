#pragma once

#include "catalog/AddOnLibrary.hpp"
#include "catalog/FetchedPictures.hpp"
#include "catalog/LibraryArtwork.hpp"
#include "core/designsystem/component/ArtworkLoader.hpp"

#include <memory>

namespace orv::linux {

// The artwork loader the screens' artwork cache gets: every key goes to the library's artwork resolution over
// the installed packs and the fetched pictures; keys of any other kind have no picture on this platform.
// No state; any thread; blocking file work for the IO pool.
class LinuxArtwork final : public core::designsystem::component::ArtworkLoader {
  public:
    LinuxArtwork(std::shared_ptr<catalog::AddOnLibrary> addOns, std::shared_ptr<catalog::FetchedPictures> pictures);

    // The picture's encoded bytes at a catalog artwork location, or none.
    std::optional<std::vector<std::uint8_t>> load(const std::string& key) override;

  private:
    catalog::LibraryArtwork artwork_;
};

}  // namespace orv::linux
