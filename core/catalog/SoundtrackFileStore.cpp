#include "core/catalog/SoundtrackFileStore.hpp"

namespace orv::core::catalog {

void SoundtrackFileStore::forEachManifest(const std::function<void(const std::string&)>& block) {
    for (const std::string& text : readManifests())
        block(text);
}

std::unordered_map<std::string, std::string> SoundtrackFileStore::knownChecksums() {
    return {};
}

std::map<std::string, std::string> SoundtrackFileStore::listArtwork() {
    return {};
}

FileStamps SoundtrackFileStore::fileStamps() {
    return {};
}

std::vector<std::string> SoundtrackFileStore::skippedFiles() {
    return {};
}

std::optional<std::string> SoundtrackFileStore::readPlaylist(const std::string&) {
    return std::nullopt;
}

std::unique_ptr<SoundtrackFileStore> SoundtrackFileStore::forOneRun() {
    return nullptr;
}

}  // namespace orv::core::catalog
