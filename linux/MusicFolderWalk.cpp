/*
 * Walks a picked folder depth first and gathers the entries whose extension can be imported. One
 * Walk carries the file system, the stop token and the growing result through the recursion, while
 * the folder, its place and its level are passed down per call. A stop request leaves by
 * exception, so the files gathered until then are not returned.
 */
#include "linux/MusicFolderWalk.hpp"

#include <algorithm>
#include <string>

#include "linux/PickedFile.hpp"
#include "platform/concurrent/CancelledError.hpp"
#include "platform/files/IoError.hpp"
#include "platform/text/LowerCase.hpp"
#include "services/library/ImportFormats.hpp"

namespace orv::linux {

namespace {

bool importable(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // "Song.tar.GZ" is judged by "gz"; a name ending in a dot has the empty extension.
    const std::string extension = platform::text::lowercase(std::string_view(name).substr(dot + 1));
    const auto& extensions = services::library::ImportFormats::importableExtensions();
    return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

struct Walk {
    std::shared_ptr<platform::files::FileSystem> files;
    std::stop_token stop;
    services::library::MusicImporter::PickedFiles found{};

    // Takes the entries of `folder` (at `level`), whose place below the picked folder is `place`.
    void visit(const std::filesystem::path& folder, const std::string& place, int level) {
        const auto entries = files->list(folder);
        if (!entries)
            return;
        for (const auto& entry : *entries) {
            // Checked before each entry, so a stop takes effect within a large folder too.
            if (stop.stop_requested())
                throw platform::concurrent::CancelledError{};
            const std::string name = entry.filename().string();
            if (name.empty() || name.front() == '.')
                continue;
            if (importable(name))
                found.push_back(std::make_shared<PickedFile>(entry, place, files));
            // Entries at level 8 have been taken above, but are not looked into, which bounds the
            // recursion.
            if (level >= MAX_FOLDER_LEVEL)
                continue;
            std::optional<platform::files::FileMetadata> metadata;
            try {
                metadata = files->metadata(entry);
            } catch (const platform::files::IoError&) {
                // An entry that cannot be examined is just not entered; the walk goes on with its
                // siblings.
                continue;
            }
            // From place "/NES" at level 2, folder "Zelda" is visited as "/NES/Zelda" at level 3.
            if (metadata && metadata->isDirectory && !metadata->isSymlink)
                visit(entry, place + "/" + name, level + 1);
        }
    }
};

}  // namespace

services::library::MusicImporter::PickedFiles walkMusicFolder(std::shared_ptr<platform::files::FileSystem> files,
                                                              const std::filesystem::path& folder,
                                                              std::stop_token stop) {
    Walk walk{std::move(files), std::move(stop)};
    walk.visit(folder, "", 1);
    // A member is not moved implicitly on return; without the move the list would be copied.
    return std::move(walk.found);
}

}  // namespace orv::linux
