#pragma once

#include <filesystem>
#include <memory>
#include <stop_token>

#include "platform/files/FileSystem.hpp"
#include "services/library/MusicImporter.hpp"

namespace orv::linux {

// How deep a walk goes below a picked folder: its own entries are level 1.
inline constexpr int MAX_FOLDER_LEVEL = 8;

// The files of a picked folder worth handing to the importer, as PickedFiles with their places, in the order of
// the folders' sorted listings (each entry followed by what a folder holds). The name alone decides: an entry
// whose extension (after the last dot, in any letter case) is importable is taken, file or not. Names beginning
// with "." are neither taken nor entered; levels 1 to MAX_FOLDER_LEVEL are taken; symbolic links to folders are
// never entered (a link loop would never end). A folder that cannot be listed gives nothing. Blocking; a stop
// request throws CancelledError.
services::library::MusicImporter::PickedFiles walkMusicFolder(std::shared_ptr<platform::files::FileSystem> files,
                                                              const std::filesystem::path& folder,
                                                              std::stop_token stop);

}  // namespace orv::linux
