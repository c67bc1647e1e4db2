#pragma once

#include "catalog/AddOnLibrary.hpp"
#include "catalog/FetchedPictures.hpp"
#include "core/designsystem/component/ArtworkLoader.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orv::catalog {

// The bytes behind a catalog artwork location: "fetched:<name>" from the fetched pictures (a valid picture
// name only), "addon:<id>/artwork/<file>" from that pack's artwork folder (no other pack path), any other
// location from the fallback loader. Every failure but a cancellation gives none. No state; any thread;
// blocking file work for the IO pool.
class LibraryArtwork {
  public:
    LibraryArtwork(std::shared_ptr<core::designsystem::component::ArtworkLoader> fallback,
                   std::shared_ptr<AddOnLibrary> addOns, std::shared_ptr<FetchedPictures> pictures);

    std::optional<std::vector<std::uint8_t>> load(const std::string& location);

  private:
    std::optional<std::vector<std::uint8_t>> resolve(const std::string& location);

    const std::shared_ptr<core::designsystem::component::ArtworkLoader> fallback_;
    const std::shared_ptr<AddOnLibrary> addOns_;
    const std::shared_ptr<FetchedPictures> pictures_;
};

}  // namespace orv::catalog
