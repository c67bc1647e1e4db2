#pragma once

#include "design/component/ArtworkLoader.hpp"
#include "services/library/AddOnLibrary.hpp"
#include "services/library/FetchedPictures.hpp"
#include "services/library/LibraryArtwork.hpp"

#include <memory>

namespace orv::linux {

// The artwork loader the screens' artwork cache gets: every key goes to the library's artwork resolution over
// the installed packs and the fetched pictures; keys of any other kind have no picture on this platform.
// No state; any thread; blocking file work for the IO pool.
class LinuxArtwork final : public design::component::ArtworkLoader {
  public:
    LinuxArtwork(std::shared_ptr<services::library::AddOnLibrary> addOns,
                 std::shared_ptr<services::library::FetchedPictures> pictures);

    // The picture's encoded bytes at a catalog artwork location, or none.
    std::optional<std::vector<std::uint8_t>> load(const std::string& key) override;

  private:
    services::library::LibraryArtwork artwork_;
};

}  // namespace orv::linux
