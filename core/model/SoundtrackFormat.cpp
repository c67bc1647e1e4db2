#include "core/model/SoundtrackFormat.hpp"

#include <cstddef>

namespace orv::core::model {
namespace {

struct FormatInfo {
    Console assumedConsole;  // the console of a file of the format when nothing else tells
    std::string_view extension;
    SongsPerFile songsPerFile;
    std::optional<std::string_view> compressedExtension;
    std::span<const std::string_view> otherExtensions;
    std::optional<std::string_view> libraryExtension;
};

constexpr std::array<std::string_view, 1> GSF_OTHER_EXTENSIONS{"minigsf"};

// Indexed by ordinal.
constexpr std::array<FormatInfo, 9> FORMATS{{
    {Console::NES, "nsf", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
    {Console::NES, "nsfe", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
    {Console::SNES, "spc", SongsPerFile::ONE, std::nullopt, {}, std::nullopt},
    {Console::GAME_BOY, "gbs", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
    {Console::MASTER_SYSTEM, "vgm", SongsPerFile::ONE, "vgz", {}, std::nullopt},
    {Console::PC_ENGINE, "hes", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
    {Console::GAME_BOY_ADVANCE, "gsf", SongsPerFile::ONE, std::nullopt, GSF_OTHER_EXTENSIONS, "gsflib"},
    {Console::GAME_GEAR, "sgc", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
    {Console::MSX, "kss", SongsPerFile::MANY, std::nullopt, {}, std::nullopt},
}};
static_assert(FORMATS.size() == SOUNDTRACK_FORMATS.size(), "every format has its row");

constexpr bool assumedConsolesPlayTheirFormats() {
    for (SoundtrackFormat format : SOUNDTRACK_FORMATS) {
        if (!descriptorOf(FORMATS[static_cast<std::size_t>(format)].assumedConsole).formats.contains(format))
            return false;
    }
    return true;
}
static_assert(assumedConsolesPlayTheirFormats(), "a format's assumed console lists the format in its descriptor");

// The consoles of one format: its assumed console, then the other consoles that list it, in declaration order.
struct FormatConsoles {
    std::array<Console, CONSOLE_COUNT> consoles{};
    std::size_t count = 0;
};

constexpr std::array<FormatConsoles, SOUNDTRACK_FORMATS.size()> FORMAT_CONSOLES = [] {
    std::array<FormatConsoles, SOUNDTRACK_FORMATS.size()> all{};
    for (SoundtrackFormat format : SOUNDTRACK_FORMATS) {
        FormatConsoles& row = all[static_cast<std::size_t>(format)];
        const Console assumed = FORMATS[static_cast<std::size_t>(format)].assumedConsole;
        row.consoles[row.count++] = assumed;
        for (const ConsoleDescriptor& console : CONSOLE_DESCRIPTORS) {
            if (console.console != assumed && console.formats.contains(format))
                row.consoles[row.count++] = console.console;
        }
    }
    return all;
}();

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
    const FormatConsoles& row = FORMAT_CONSOLES[static_cast<std::size_t>(format)];
    return {row.consoles.data(), row.count};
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
