#include "services/library/ImportFormats.hpp"

#include "core/model/SoundtrackFormat.hpp"
#include "platform/text/Utf8.hpp"

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace orv::services::library::ImportFormats {

namespace {

using core::model::SoundtrackFormat;

using namespace std::string_view_literals;

// Tried in this order after the gzip and KSS tests; the first magic that leads names the format.
constexpr std::array<std::pair<SoundtrackFormat, std::string_view>, 8> FORMAT_MAGICS{{
    {SoundtrackFormat::NSF, "NESM\x1A"sv},
    {SoundtrackFormat::NSFE, "NSFE"sv},
    {SoundtrackFormat::SPC, "SNES-SPC700 Sound File Data"sv},
    {SoundtrackFormat::GBS, "GBS"sv},
    {SoundtrackFormat::VGM, "Vgm "sv},
    {SoundtrackFormat::HES, "HESM"sv},
    {SoundtrackFormat::GSF, "PSF\x22"sv},
    {SoundtrackFormat::SGC, "SGC\x1A"sv},
}};

constexpr std::string_view GZIP_MAGIC = "\x1F\x8B\x08"sv;
constexpr std::size_t MIN_KSS_BYTES = 16;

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

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view magic) {
    if (bytes.size() < magic.size())
        return false;
    return std::equal(magic.begin(), magic.end(), bytes.begin(),
                      [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

std::optional<std::string> extensionOf(std::span<const std::uint8_t> bytes) {
    if (startsWith(bytes, GZIP_MAGIC))
        return "." + std::string(*core::model::compressedExtension(SoundtrackFormat::VGM));
    if (bytes.size() >= MIN_KSS_BYTES && (startsWith(bytes, "KSCC") || startsWith(bytes, "KSSX")))
        return "." + std::string(core::model::extension(SoundtrackFormat::KSS));
    for (const auto& [format, magic] : FORMAT_MAGICS) {
        if (startsWith(bytes, magic))
            return "." + std::string(core::model::extension(format));
    }
    return std::nullopt;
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
