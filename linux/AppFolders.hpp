#pragma once

#include "linux/Environment.hpp"
#include "platform/files/FileSystem.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

namespace orv::linux {

// The root folder of everything the app writes, its sub-folders, and the backup mark. The container holds one
// instance for the process and hands paths from it to the storage adapters.
//
// The root is $ORVELTIDE_HOME when that is an absolute path, else $XDG_DATA_HOME/orveltide when XDG_DATA_HOME
// is absolute, else $HOME/.local/share/orveltide when HOME is absolute. The root folder itself is made with
// mode 0700 (its parents with the usual mode).
// Thread affinity: any thread; root() is guarded by a mutex, folder() and excludeFromBackup() hold no lock.
class AppFolders {
  public:
    // Names under the root. Frozen: they are the layout of the user's files on disk.
    static constexpr std::string_view ADD_ONS = "add-ons";
    static constexpr std::string_view ADD_ON_DOWNLOADS = "add-on-downloads";
    static constexpr std::string_view FETCHED_ARTWORK = "fetched-artwork";
    static constexpr std::string_view IMPORTED_MUSIC = "imported-music";
    static constexpr std::string_view CATALOG_DATABASE = "catalog.db";
    static constexpr std::string_view USER_DATABASE = "user.db";
    static constexpr std::string_view PREFERENCES = "orveltide.preferences_pb";
    static constexpr std::string_view PLAYBACK_QUEUE = "playback-queue.txt";
    // The playlist shared through the file manager.
    static constexpr std::string_view SHARED = "shared";
    // The cache's folder under $ORVELTIDE_HOME.
    static constexpr std::string_view CACHE = "cache";
    // Under the cache: the emblems drawn as pictures for the desktop.
    static constexpr std::string_view EMBLEM_PICTURES = "emblems";

    explicit AppFolders(std::shared_ptr<platform::files::FileSystem> fileSystem,
                        EnvironmentLookup environment = systemEnvironment());

    // The root, found and created on the first successful call and kept for the life of the object.
    // Throws StateError "No Application Support folder" when the environment names no absolute folder, and
    // IoError when it cannot be made; a later call tries again.
    std::filesystem::path root();

    // The root with `name` appended unchanged ("a/b" gives two levels), created with its missing parents and
    // excluded from the backup. Throws what root() throws, and IoError when the folder cannot be made.
    std::filesystem::path folder(std::string_view name);

    // The cache folder with `name` appended, created with its missing parents: what the app can make again. The
    // cache is $ORVELTIDE_HOME/cache when ORVELTIDE_HOME is an absolute path, else $XDG_CACHE_HOME/orveltide when
    // XDG_CACHE_HOME is absolute, else $HOME/.cache/orveltide; made with mode 0700 and excluded from the backup.
    // Throws StateError "No cache folder" when the environment names no absolute folder, and IoError when it
    // cannot be made.
    std::filesystem::path cacheFolder(std::string_view name);

    // Marks a file or folder as one that backup tools skip (the freedesktop attribute
    // user.xdg.robots.backup = "false"). Every failure is ignored: a missing path, a file system without
    // extended attributes.
    static void excludeFromBackup(const std::filesystem::path& path);

    // The free bytes of the root's volume; none when the system does not report them.
    std::optional<std::int64_t> freeBytes();

  private:
    std::filesystem::path findRoot() const;
    std::filesystem::path findCache() const;
    // Makes `folder` (mode 0700) and its missing parents unless it exists; throws IoError when it is no folder.
    void makePrivateFolder(const std::filesystem::path& folder) const;

    std::shared_ptr<platform::files::FileSystem> fileSystem_;
    EnvironmentLookup environment_;
    std::mutex mutex_;
    std::optional<std::filesystem::path> root_;
};

}  // namespace orv::linux
