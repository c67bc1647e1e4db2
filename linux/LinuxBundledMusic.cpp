// LinuxBundledMusic is immutable: its folder and content version are fixed at construction.

#include "linux/LinuxBundledMusic.hpp"

#include "core/model/SoundtrackFormat.hpp"
#include "linux/StorePaths.hpp"
#include "platform/files/IoError.hpp"
#include "platform/hash/TextHash.hpp"
#include "platform/text/Utf16.hpp"

#include <algorithm>
#include <stdexcept>

namespace orv::linux {

namespace files = platform::files;

namespace {

// A fingerprint of the folder: every entry's name, size and modification time.
std::string folderFingerprint(files::FileSystem& fileSystem, const std::filesystem::path& folder) {
    std::string listing;
    for (const auto& entry : fileSystem.list(folder).value_or(std::vector<std::filesystem::path>{})) {
        const auto metadata = fileSystem.metadata(entry);
        listing += entry.filename().string();
        listing += ':';
        listing += metadata && metadata->size ? std::to_string(*metadata->size) : "null";
        listing += ':';
        listing += metadata && metadata->lastModifiedMs ? std::to_string(*metadata->lastModifiedMs) : "null";
        listing += ';';
    }
    return platform::hash::toBase16(platform::hash::textHash(listing));
}

}  // namespace

LinuxBundledMusic::LinuxBundledMusic(const std::filesystem::path& assetsFolder, std::string_view buildVersion,
                                     std::shared_ptr<files::FileSystem> fileSystem)
    : folder_(childOf(assetsFolder, "nsf")), fileSystem_(std::move(fileSystem)) {
    bundleVersion_ =
        assetsFolder.string() + ":" + std::string(buildVersion) + ":" + folderFingerprint(*fileSystem_, folder_);
}

std::vector<std::string> LinuxBundledMusic::listFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fileSystem_->list(folder_).value_or(std::vector<std::filesystem::path>{})) {
        std::string name = entry.filename().string();
        if (core::model::ofFileName(name))
            names.push_back(std::move(name));
    }
    std::stable_sort(names.begin(), names.end(), platform::text::Utf16Less{});
    return names;
}

std::vector<std::uint8_t> LinuxBundledMusic::read(const std::string& name) {
    if (!isPlainName(name))
        throw std::invalid_argument("Not a plain file name: " + std::string(name));
    return fileSystem_->read(childOf(folder_, name), MAX_FILE_BYTES);
}

std::string LinuxBundledMusic::locationOf(const std::string& name) {
    return std::string(LOCATION_PREFIX) + name;
}

std::vector<std::uint8_t> LinuxBundledMusic::load(const playback::api::AudioSourceRef& source) {
    const std::string_view uri = source.uri;
    if (!uri.starts_with(LOCATION_PREFIX))
        throw files::IoError("Unsupported source location '" + source.uri + "'");
    return read(std::string(uri.substr(LOCATION_PREFIX.size())));
}

}  // namespace orv::linux
