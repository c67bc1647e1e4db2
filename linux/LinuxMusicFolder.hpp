#pragma once

#include "platform/files/FileSystem.hpp"
#include "platform/files/LeftoverSweep.hpp"
#include "services/library/MusicFolder.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orv::linux {

using core::userdata::ImportedFile;

// The imported-music folder: the user's imported music files under plain names, and beside a file N the
// playlist text that came with it, as N + ".m3u". Every file is replaced whole through a new N + ".<random>.part"
// and a rename. The folder is made by the first add() or put(). The first operation that lists or writes the folder
// removes the temporary files a killed process left (making it lists nothing: it happens as the program starts).
// Between startBatch and finishBatch a stored file waits as its temporary, unsynced, and the folder answers for it
// from there; finishBatch syncs the volume once, renames them all into place and syncs the names once more (a killed
// process leaves only temporaries, which the sweep takes). All operations are blocking file work for the IO pool;
// the adapter holds no state but that sweep's and the batch's, and no lock of its own (the music importer serializes
// its own jobs). A view from listedOnce holds one look at the folder and nothing else.
class LinuxMusicFolder final : public services::library::MusicFolder {
  public:
    // Largest music file read back, in bytes.
    static constexpr std::uint64_t MAX_FILE_BYTES = 64ull * 1024 * 1024;
    // Largest kept playlist read back, in bytes.
    static constexpr std::uint64_t MAX_PLAYLIST_BYTES = 1024 * 1024;

    LinuxMusicFolder(std::filesystem::path folder, std::shared_ptr<platform::files::FileSystem> fileSystem);

    // Stores the bytes under a new name made from `name` (MusicFileNames.baseName), `ending` and a counter
    // where the name is in `taken` or in the folder, and returns that name. IoError "Could not store <name>"
    // (": the disk is full" added, and of that kind, when it is) when writing fails (an earlier file stays as it was);
    // std::invalid_argument "Not a plain file name: " when the ending makes the name unusable.
    std::string add(std::string_view name, std::string_view ending, std::span<const std::uint8_t> bytes,
                    const std::set<std::string>& taken) override;
    // Stores the bytes under exactly `name`, replacing a file of that name. std::invalid_argument
    // "Not a plain file name: <name>"; IoError "Could not store <name>".
    void put(std::string_view name, std::span<const std::uint8_t> bytes) override;
    // Keeps `text` as the playlist of the stored file `name`. IoError (not found) "No added file '<name>'".
    void putPlaylist(std::string_view name, std::string_view text) override;
    bool has(std::string_view name) override;
    // The stored music files (by their extension), in UTF-16 order of their names.
    std::vector<ImportedFile> list() override;
    // IoError (not found) "No added file '<name>'".
    std::vector<std::uint8_t> read(std::string_view name) override;
    std::optional<std::vector<std::uint8_t>> readIfThere(std::string_view name) override;
    // The kept playlist of `name`, or none.
    std::optional<std::string> readPlaylist(std::string_view name) override;
    // True when the file was there and is gone, with its playlist.
    bool remove(std::string_view name) override;
    // Music files under names that are not plain, shown (MusicFileNames::shown), in byte order.
    std::vector<std::string> unplainNames() override;
    // The stamps of the music files that list() gives, but those a batch holds unstored.
    core::catalog::FileStamps stamps() override;
    // The SHA-256 (64 hex digits) of "<name>:<size>:<modified ms>" per music file and kept playlist, joined by ";";
    // changes with any of them. Empty for a folder with none.
    std::string version() override;
    // Lists the folder now, once, for the view (see MusicFolder::listedOnce).
    std::shared_ptr<services::library::MusicFolder> listedOnce() override;
    void startBatch() override;
    // IoError "Could not store the added files" (": the disk is full" added, and of that kind, when it is).
    void finishBatch() override;

  private:
    class Listed;
    struct Entry {
        std::string name;
        platform::files::FileMetadata metadata;
        // Told once for the several passes over a look: whether the name is a music file's, and plain.
        bool music = false;
        bool plain = false;
    };
    // The folder's regular files with what one look at each found, in byte order of their names.
    std::vector<Entry> entries();
    // What list() and version() give for one look at the folder.
    static std::vector<ImportedFile> filesOf(const std::vector<Entry>& entries);
    static std::string versionOf(const std::vector<Entry>& entries);
    static std::vector<std::string> unplainNamesOf(const std::vector<Entry>& entries);
    static core::catalog::FileStamps stampsOf(const std::vector<Entry>& entries);
    bool isFile(const std::filesystem::path& path);
    std::filesystem::path existing(std::string_view name);
    void writeReplacing(std::string_view name, std::span<const std::uint8_t> bytes);
    // Creates the folder when it is missing; within a batch, once.
    void makeFolder();
    // Stores the bytes under `name` now, or as a staged file of the batch.
    void store(std::string_view name, std::span<const std::uint8_t> bytes);
    // The staged file of the batch under `name`, or null.
    const platform::files::FileSystem::StagedFile* staged(std::string_view name) const;

    std::filesystem::path folder_;
    std::shared_ptr<platform::files::FileSystem> fileSystem_;
    platform::files::LeftoverSweep leftovers_;
    bool batching_ = false;
    bool folderMade_ = false;  // within a batch: makeFolder made or found the folder
    // The batch's files in the order they were stored, and their sizes by name.
    std::vector<platform::files::FileSystem::StagedFile> staged_;
    std::map<std::string, std::pair<std::size_t, std::uint64_t>, std::less<>> stagedByName_;
};

}  // namespace orv::linux
