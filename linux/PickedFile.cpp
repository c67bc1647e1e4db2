/*
 * Reads picked files under a size limit, turning an IoError into an empty optional, so callers see
 * one kind of failure. PickedFile keeps only the path, the place and the shared file system: size
 * and read go to the disk anew on each call.
 */
#include "linux/PickedFile.hpp"

#include "platform/files/IoError.hpp"

namespace orv::linux {

std::optional<std::vector<std::uint8_t>> readUrl(platform::files::FileSystem& files, const std::filesystem::path& path,
                                                 std::uint64_t maxBytes) {
    try {
        const auto metadata = files.metadata(path);
        if (!metadata)
            return std::nullopt;
        if (metadata->size && *metadata->size > maxBytes)
            return std::nullopt;
        auto bytes = files.read(path, maxBytes);
        // Checked again because the size may have been unknown, or the file may have grown since
        // the look at its metadata.
        if (bytes.size() > maxBytes)
            return std::nullopt;
        return bytes;
    } catch (const platform::files::IoError&) {
        return std::nullopt;
    }
}

PickedFile::PickedFile(std::filesystem::path path, std::string place,
                       std::shared_ptr<platform::files::FileSystem> files)
    : path_(std::move(path)), place_(std::move(place)), files_(std::move(files)) {}

std::string PickedFile::name() const {
    const std::string name = path_.filename().string();
    // A path ending in "/" has an empty filename.
    return name.empty() ? "music" : name;
}

std::optional<std::uint64_t> PickedFile::size() {
    try {
        const auto metadata = files_->metadata(path_);
        return metadata ? metadata->size : std::nullopt;
    } catch (const platform::files::IoError&) {
        return std::nullopt;
    }
}

std::optional<std::vector<std::uint8_t>> PickedFile::read(std::uint64_t limit) {
    return readUrl(*files_, path_, limit);
}

}  // namespace orv::linux
