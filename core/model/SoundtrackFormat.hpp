#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "core/model/Console.hpp"
#include "core/model/SongsPerFile.hpp"

namespace orv::core::model {

// The music-file formats the catalog knows. Frozen: stored by name in catalog.db.
enum class SoundtrackFormat { NSF, NSFE, SPC, GBS, VGM, HES, GSF, SGC, KSS };

inline constexpr std::array<SoundtrackFormat, 9> SOUNDTRACK_FORMATS{
    SoundtrackFormat::NSF, SoundtrackFormat::NSFE, SoundtrackFormat::SPC, SoundtrackFormat::GBS, SoundtrackFormat::VGM,
    SoundtrackFormat::HES, SoundtrackFormat::GSF,  SoundtrackFormat::SGC, SoundtrackFormat::KSS,
};

inline constexpr std::array<std::string_view, 9> SOUNDTRACK_FORMAT_NAMES{
    "NSF", "NSFE", "SPC", "GBS", "VGM", "HES", "GSF", "SGC", "KSS",
};

constexpr int ordinal(SoundtrackFormat format) {
    return static_cast<int>(format);
}
constexpr std::string_view nameOf(SoundtrackFormat format) {
    return SOUNDTRACK_FORMAT_NAMES[static_cast<std::size_t>(format)];
}

// The entry whose name is exactly `name` (case matters); nothing for any other text.
constexpr std::optional<SoundtrackFormat> soundtrackFormatNamed(std::string_view name) {
    for (std::size_t i = 0; i < SOUNDTRACK_FORMAT_NAMES.size(); ++i) {
        if (SOUNDTRACK_FORMAT_NAMES[i] == name)
            return SOUNDTRACK_FORMATS[i];
    }
    return std::nullopt;
}

// The consoles whose music comes in this format, never empty; the first is the one assumed for a file when
// nothing else tells.
std::span<const Console> consoles(SoundtrackFormat format);
// The main file-name extension: lower case, without the dot.
std::string_view extension(SoundtrackFormat format);
SongsPerFile songsPerFile(SoundtrackFormat format);
// The extension of the compressed form of the format (only VGM has one: "vgz").
std::optional<std::string_view> compressedExtension(SoundtrackFormat format);
// Further extensions files of the format come under (GSF: "minigsf").
std::span<const std::string_view> otherExtensions(SoundtrackFormat format);
// The extension of library files that songs of the format load code from (only GSF: "gsflib"). A library file is
// not a song of the format.
std::optional<std::string_view> libraryExtension(SoundtrackFormat format);
// The extension, the compressed extension when there is one, then the other extensions; never the library one.
std::vector<std::string_view> extensions(SoundtrackFormat format);

// The format of a music file by its name: the first format one of whose extensions ends the name after a dot,
// letters compared without regard to case. Nothing for a name without such an ending (GSF library files
// included). Stateless; any thread.
std::optional<SoundtrackFormat> ofFileName(std::string_view name);
// The format whose library files carry the ending of `name` after a dot (only GSF), without regard to case.
std::optional<SoundtrackFormat> ofLibraryName(std::string_view name);

inline std::ostream& operator<<(std::ostream& out, SoundtrackFormat format) {
    return out << nameOf(format);
}

}  // namespace orv::core::model
