// LinuxArtwork keeps nothing between calls: it holds one LibraryArtwork and no state or transitions.
#include "linux/LinuxArtwork.hpp"

#include <utility>

namespace orv::linux {

LinuxArtwork::LinuxArtwork(std::shared_ptr<services::library::AddOnLibrary> addOns,
                           std::shared_ptr<services::library::FetchedPictures> pictures)
    // Keys that name neither a fetched picture nor a pack file have no picture here.
    : artwork_([](const std::string&) { return std::optional<std::vector<std::uint8_t>>(); }, std::move(addOns),
               std::move(pictures)) {}

std::optional<std::vector<std::uint8_t>> LinuxArtwork::load(const std::string& key) {
    return artwork_.load(key);
}

}  // namespace orv::linux
