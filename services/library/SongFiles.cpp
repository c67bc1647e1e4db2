#include "services/library/SongFiles.hpp"

#include "core/model/SoundtrackSignatures.hpp"
#include "playback/api/Psf.hpp"
#include "services/library/MusicFileNames.hpp"

namespace orv::services::library::SongFiles {

std::vector<std::string> librariesOf(std::span<const std::uint8_t> bytes) {
    using playback::api::Psf;
    if (bytes.size() < Psf::HEADER_SIZE || !core::model::startsWith(bytes, core::model::signature_bytes::GSF))
        return {};
    const auto file = Psf::read(bytes);
    if (!file)
        return {};
    return file->libraries();
}

std::optional<std::string> libraryName(std::string_view songFileName, std::string_view library) {
    if (!MusicFileNames::isPlainName(library))
        return std::nullopt;
    const auto at = songFileName.find('@');
    const std::string_view prefix =
        at != std::string_view::npos && at != 0 ? songFileName.substr(0, at + 1) : std::string_view{};
    return std::string(prefix) + std::string(library);
}

}  // namespace orv::services::library::SongFiles
