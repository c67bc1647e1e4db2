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
#include "core/model/SoundtrackFormats.hpp"

namespace orv::core::model {

// The consoles whose music comes in this format (the consoles whose descriptor lists it), never empty; the first
// is the one assumed for a file when nothing else tells, the others follow in declaration order.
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
