#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "services/library/AddOnLibrary.hpp"
#include "services/library/FetchedPictures.hpp"

namespace orv::services::library {

// The bytes behind a catalog artwork location: "fetched:<name>" from the fetched pictures (a valid picture
// name only), "addon:<id>/artwork/<file>" from that pack's artwork folder (no other pack path), any other
// location from the fallback. Every failure but a cancellation gives none. No state; any thread;
// blocking file work for the IO pool.
class LibraryArtwork {
  public:
    // The bytes of a location that names neither a fetched picture nor a pack file, or none; it may throw.
    using Fallback = std::function<std::optional<std::vector<std::uint8_t>>(const std::string& location)>;

    LibraryArtwork(Fallback fallback, std::shared_ptr<AddOnLibrary> addOns, std::shared_ptr<FetchedPictures> pictures);

    std::optional<std::vector<std::uint8_t>> load(const std::string& location);

  private:
    std::optional<std::vector<std::uint8_t>> resolve(const std::string& location);

    const Fallback fallback_;
    const std::shared_ptr<AddOnLibrary> addOns_;
    const std::shared_ptr<FetchedPictures> pictures_;
};

}  // namespace orv::services::library
