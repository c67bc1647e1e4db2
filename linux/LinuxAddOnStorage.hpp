#pragma once

#include "platform/files/FileSystem.hpp"
#include "services/library/AddOnStorage.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace orv::linux {

// Add-on packs on disk: one folder per pack id in the packs folder ("add-ons"), counted as installed once it
// holds a valid "addon.json" that names the folder; the growing download of a pack as "<id>.part" in the
// downloads folder ("add-on-downloads"). Pack files are replaced through a new
// "<name>.<random>.part" file and a rename.
// Ids failing AddOnFiles::isId give std::invalid_argument "Not an add-on id: <id>"; paths failing
// AddOnFiles::isSafePath give IoError (not found) "Not a path inside an add-on: <path>" (the path is checked
// first); nothing is touched then. Recursive deletes never follow symbolic links.
// No state, no lock; blocking file work for the IO pool (the installer serializes the writing calls).
class LinuxAddOnStorage final : public services::library::AddOnStorage {
  public:
    // Largest pack file read, in bytes.
    static constexpr std::uint64_t MAX_FILE_BYTES = 64ull * 1024 * 1024;

    LinuxAddOnStorage(std::filesystem::path folder, std::filesystem::path downloads,
                      std::function<std::optional<std::int64_t>()> freeSpace,
                      std::shared_ptr<platform::files::FileSystem> fileSystem);

    std::vector<services::library::InstalledAddOn> installed() override;
    std::vector<std::string> list(std::string_view id, std::string_view folder) override;
    std::vector<std::uint8_t> read(std::string_view id, std::string_view path) override;

    void appendDownload(std::string_view id, std::span<const std::uint8_t> bytes) override;
    void deletePack(std::string_view id) override;
    void deleteDownload(std::string_view id) override;
    void deleteFile(std::string_view id, std::string_view path) override;
    void deleteUnfinished() override;
    std::int64_t downloadedBytes(std::string_view id) override;
    std::optional<std::int64_t> freeBytes() override;
    // IoError "The download of <id> ends early" when the file shrinks while it is read; std::invalid_argument
    // for a negative offset.
    std::vector<std::uint8_t> readDownload(std::string_view id, std::int64_t offset, std::int32_t count) override;
    void write(std::string_view id, std::string_view path, std::span<const std::uint8_t> bytes) override;

  private:
    std::filesystem::path folderOf(std::string_view id) const;
    std::filesystem::path fileOf(std::string_view id, std::string_view path) const;
    std::filesystem::path downloadOf(std::string_view id) const;
    bool isFile(const std::filesystem::path& path);
    bool isFolder(const std::filesystem::path& path);
    std::vector<std::filesystem::path> entriesOf(const std::filesystem::path& folder);

    std::filesystem::path folder_;
    std::filesystem::path downloads_;
    std::function<std::optional<std::int64_t>()> freeSpace_;
    std::shared_ptr<platform::files::FileSystem> fileSystem_;
};

}  // namespace orv::linux
