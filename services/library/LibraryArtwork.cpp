// LibraryArtwork holds its three sources and no state of its own: there are no states or transitions.
#include "services/library/LibraryArtwork.hpp"

#include "services/library/AddOnFiles.hpp"
#include "services/library/FetchedPictureFiles.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace orv::services::library {

LibraryArtwork::LibraryArtwork(Fallback fallback, std::shared_ptr<AddOnLibrary> addOns,
                               std::shared_ptr<FetchedPictures> pictures)
    : fallback_(std::move(fallback)), addOns_(std::move(addOns)), pictures_(std::move(pictures)) {}

std::optional<std::vector<std::uint8_t>> LibraryArtwork::load(const std::string& location) {
    try {
        return resolve(location);
    } catch (const std::exception&) {
        // A missing or unreadable picture is no picture; a cancellation is no std::exception and passes on.
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> LibraryArtwork::resolve(const std::string& location) {
    const std::string_view text = location;
    if (text.starts_with(FetchedPictureFiles::locationPrefix)) {
        const auto name = FetchedPictureFiles::nameOf(text);
        if (!name)
            return std::nullopt;
        return pictures_->read(*name);
    }
    if (!text.starts_with(AddOnFiles::locationPrefix))
        return fallback_(location);
    const auto parsed = AddOnFiles::parse(text);
    if (!parsed)
        return std::nullopt;
    const std::string& path = parsed->second;
    const std::string folder = std::string(AddOnFiles::artworkFolder) + "/";
    if (!path.starts_with(folder) || std::count(path.begin(), path.end(), '/') != 1)
        return std::nullopt;
    return addOns_->read(parsed->first, path);
}

}  // namespace orv::services::library
