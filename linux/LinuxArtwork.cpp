// LinuxArtwork keeps nothing between calls: it holds one LibraryArtwork and no state or transitions.
#include "linux/LinuxArtwork.hpp"

#include <utility>

namespace orv::linux {

namespace {

// Keys that name neither a fetched picture nor a pack file have no picture here.
class NoArtwork final : public core::designsystem::component::ArtworkLoader {
  public:
    std::optional<std::vector<std::uint8_t>> load(const std::string&) override { return std::nullopt; }
};

}  // namespace

LinuxArtwork::LinuxArtwork(std::shared_ptr<catalog::AddOnLibrary> addOns,
                           std::shared_ptr<catalog::FetchedPictures> pictures)
    : artwork_(std::make_shared<NoArtwork>(), std::move(addOns), std::move(pictures)) {}

std::optional<std::vector<std::uint8_t>> LinuxArtwork::load(const std::string& key) {
    return artwork_.load(key);
}

}  // namespace orv::linux
