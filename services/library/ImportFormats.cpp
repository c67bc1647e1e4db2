#include "services/library/ImportFormats.hpp"

#include "core/model/SoundtrackFormat.hpp"
#include "core/model/SoundtrackSignatures.hpp"
#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace orv::services::library::ImportFormats {

namespace {

using core::model::SoundtrackFormat;

std::vector<std::string> makeImportableExtensions() {
    std::vector<std::string> result;
    auto add = [&](std::string_view extension) {
        if (std::find(result.begin(), result.end(), extension) == result.end())
            result.emplace_back(extension);
    };
    for (const SoundtrackFormat format : core::model::SOUNDTRACK_FORMATS) {
        for (const std::string_view extension : core::model::extensions(format))
            add(extension);
        if (const auto library = core::model::libraryExtension(format))
            add(*library);
    }
    add("zip");
    add("m3u");
    return result;
}

}  // namespace

const std::vector<std::string>& importableExtensions() {
    static const std::vector<std::string> extensions = makeImportableExtensions();
    return extensions;
}

std::optional<std::string> extensionOf(std::span<const std::uint8_t> bytes) {
    const auto signature = core::model::signatureOf(bytes);
    if (!signature)
        return std::nullopt;
    if (signature->compressed) {
        // The importer asks for the method byte as well: two bytes of a gzip head alone are no file it keeps.
        if (!core::model::startsWith(bytes, core::model::signature_bytes::GZIP_DEFLATE))
            return std::nullopt;
        return "." + std::string(*core::model::compressedExtension(signature->format));
    }
    return "." + std::string(core::model::extension(signature->format));
}

std::optional<std::string> readPlaylist(IncomingFile& file) {
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
        bytes = file.read(ImportFormats::MAX_PLAYLIST_BYTES);
    } catch (const std::exception&) {
        // An unreadable pick is no playlist; a cancellation is no std::exception and passes on.
        return std::nullopt;
    }
    if (!bytes)
        return std::nullopt;
    return platform::text::toValidUtf8(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace orv::services::library::ImportFormats
