#include "core/model/SoundtrackFormat.hpp"

#include <cstddef>

namespace orv::core::model {
namespace {

struct FormatInfo {
    std::span<const Console> consoles;
    std::string_view extension;
    SongsPerFile songsPerFile;
    std::optional<std::string_view> compressedExtension;
    std::span<const std::string_view> otherExtensions;
    std::optional<std::string_view> libraryExtension;
};

constexpr std::array<Console, 1> NES_ONLY{Console::NES};
constexpr std::array<Console, 1> SNES_ONLY{Console::SNES};
constexpr std::array<Console, 1> GAME_BOY_ONLY{Console::GAME_BOY};
constexpr std::array<Console, 3> VGM_CONSOLES{Console::MASTER_SYSTEM, Console::MEGA_DRIVE, Console::GAME_GEAR};
constexpr std::array<Console, 1> PC_ENGINE_ONLY{Console::PC_ENGINE};
constexpr std::array<Console, 1> GBA_ONLY{Console::GAME_BOY_ADVANCE};
constexpr std::array<Console, 2> SGC_CONSOLES{Console::GAME_GEAR, Console::MASTER_SYSTEM};
constexpr std::array<Console, 3> KSS_CONSOLES{Console::MSX, Console::GAME_GEAR, Console::MASTER_SYSTEM};
constexpr std::array<std::string_view, 1> GSF_OTHER_EXTENSIONS{"minigsf"};

// Indexed by ordinal.
constexpr std::array<FormatInfo, 9> FORMATS{{
    {NES_ONLY, "nsf", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
    {NES_ONLY, "nsfe", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
    {SNES_ONLY, "spc", SongsPerFile::ONE, std::nullopt, {}, std::nullopt},
    {GAME_BOY_ONLY, "gbs", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
    {VGM_CONSOLES, "vgm", SongsPerFile::ONE, "vgz", {}, std::nullopt},
    {PC_ENGINE_ONLY, "hes", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
    {GBA_ONLY, "gsf", SongsPerFile::ONE, std::nullopt, GSF_OTHER_EXTENSIONS, "gsflib"},
    {SGC_CONSOLES, "sgc", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
    {KSS_CONSOLES, "kss", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
}};

const FormatInfo& info(SoundtrackFormat format) {
    return FORMATS[static_cast<std::size_t>(format)];
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `name` ends with "." + `ext` (`ext` is lower case ASCII), letters compared without regard to case.
bool endsWithExtension(std::string_view name, std::string_view ext) {
    if (name.size() < ext.size() + 1)
        return false;
    std::size_t start = name.size() - ext.size();
    if (name[start - 1] != '.')
        return false;
    for (std::size_t i = 0; i < ext.size(); ++i) {
        if (asciiLower(name[start + i]) != ext[i])
            return false;
    }
    return true;
}

}  // namespace

std::span<const Console> consoles(SoundtrackFormat format) {
    return info(format).consoles;
}
std::string_view extension(SoundtrackFormat format) {
    return info(format).extension;
}
SongsPerFile songsPerFile(SoundtrackFormat format) {
    return info(format).songsPerFile;
}
std::optional<std::string_view> compressedExtension(SoundtrackFormat format) {
    return info(format).compressedExtension;
}
std::span<const std::string_view> otherExtensions(SoundtrackFormat format) {
    return info(format).otherExtensions;
}
std::optional<std::string_view> libraryExtension(SoundtrackFormat format) {
    return info(format).libraryExtension;
}

std::vector<std::string_view> extensions(SoundtrackFormat format) {
    const FormatInfo& f = info(format);
    std::vector<std::string_view> all{f.extension};
    if (f.compressedExtension)
        all.push_back(*f.compressedExtension);
    all.insert(all.end(), f.otherExtensions.begin(), f.otherExtensions.end());
    return all;
}

std::optional<SoundtrackFormat> ofFileName(std::string_view name) {
    for (SoundtrackFormat format : SOUNDTRACK_FORMATS) {
        for (std::string_view ext : extensions(format)) {
            if (endsWithExtension(name, ext))
                return format;
        }
    }
    return std::nullopt;
}

std::optional<SoundtrackFormat> ofLibraryName(std::string_view name) {
    for (SoundtrackFormat format : SOUNDTRACK_FORMATS) {
        std::optional<std::string_view> ext = libraryExtension(format);
        if (ext && endsWithExtension(name, *ext))
            return format;
    }
    return std::nullopt;
}

}  // namespace orv::core::model
