// LinuxFetchedPictures keeps no state but whether it swept the leftovers: the folder's contents are the state.
// Pictures stay until remove().

#include "linux/LinuxFetchedPictures.hpp"

#include "linux/StorePaths.hpp"
#include "platform/hash/TextHash.hpp"
#include "platform/text/Utf16.hpp"
#include "services/library/FetchedPictureFiles.hpp"

#include <algorithm>
#include <stdexcept>

namespace orv::linux {

namespace files = platform::files;

bool LinuxFetchedPictures::isPictureName(std::string_view name) {
    return services::library::FetchedPictureFiles::isName(name);
}

// leftovers_ is built from the members, because the parameters have already been moved from at
// that point; this relies on folder_ and fileSystem_ being declared before it in the class.
LinuxFetchedPictures::LinuxFetchedPictures(std::filesystem::path folder, std::shared_ptr<files::FileSystem> fileSystem)
    : folder_(std::move(folder)), fileSystem_(std::move(fileSystem)), leftovers_(fileSystem_, folder_, ".part") {}

// Turns a caller's name into a path for read(), remove() and write(), so a refused name never
// reaches the file system. None means the name was refused, not that the picture is missing.
std::optional<std::filesystem::path> LinuxFetchedPictures::fileOf(std::string_view name) const {
    if (!isPictureName(name))
        return std::nullopt;
    return childOf(folder_, name);
}

std::vector<std::string> LinuxFetchedPictures::list() {
    leftovers_.sweep();
    std::vector<std::string> names;
    // A folder that gives no listing counts as empty.
    for (const auto& entry : fileSystem_->list(folder_).value_or(std::vector<std::filesystem::path>{})) {
        std::string name = entry.filename().string();
        if (isPictureName(name))
            names.push_back(std::move(name));
    }
    std::stable_sort(names.begin(), names.end(), platform::text::Utf16Less{});
    return names;
}

std::optional<std::vector<std::uint8_t>> LinuxFetchedPictures::read(std::string_view name) {
    const auto path = fileOf(name);
    if (!path)
        return std::nullopt;
    const auto metadata = fileSystem_->metadata(*path);
    if (!metadata || !metadata->isRegularFile)
        return std::nullopt;
    return fileSystem_->read(*path, MAX_PICTURE_BYTES);
}

void LinuxFetchedPictures::remove(std::string_view name) {
    if (const auto path = fileOf(name))
        fileSystem_->remove(*path);
}

std::string LinuxFetchedPictures::version() {
    std::string text;
    // list() has filtered and sorted the names, so the same contents give the same text in
    // whatever order the folder is read: a.png of 10 bytes and b.png of 20 become
    // "a.png:10,b.png:20".
    for (const auto& name : list()) {
        const auto metadata = fileSystem_->metadata(childOf(folder_, name));
        if (!text.empty())
            text += ',';
        text += name;
        text += ':';
        // A picture whose metadata or size cannot be had, such as one removed since the listing,
        // still takes part, as "<name>:null".
        text += metadata && metadata->size ? std::to_string(*metadata->size) : "null";
    }
    return platform::hash::toBase16(platform::hash::textHash(text));
}

void LinuxFetchedPictures::write(std::string_view name, std::span<const std::uint8_t> bytes) {
    const auto path = fileOf(name);
    if (!path)
        throw std::invalid_argument("Not a picture's name: " + std::string(name));
    // The sweep comes before the write, which makes a ".part" file of its own that must not be
    // taken for a leftover.
    leftovers_.sweep();
    fileSystem_->createDirectories(folder_);
    fileSystem_->writeAtomically(*path, bytes, ".part");
}

}  // namespace orv::linux
