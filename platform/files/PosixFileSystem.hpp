#pragma once

#include "platform/files/FileSystem.hpp"

namespace orv::platform::files {

// The system's file system through POSIX calls. Stateless; any thread.
class PosixFileSystem final : public FileSystem {
  public:
    std::optional<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) override;
    std::optional<FileMetadata> metadata(const std::filesystem::path& path) override;
    // Looks at each entry through the open folder, without resolving the folder's path again per entry.
    std::optional<std::vector<ListedEntry>> listWithMetadata(const std::filesystem::path& folder) override;
    std::vector<std::uint8_t> read(const std::filesystem::path& file, std::uint64_t maxBytes) override;
    FileBytes mapped(const std::filesystem::path& file, std::uint64_t maxBytes) override;
    std::vector<std::uint8_t> readAt(const std::filesystem::path& file, std::uint64_t offset,
                                     std::size_t count) override;
    void write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
               WriteSync sync = WriteSync::NONE) override;
    void writeNew(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                  WriteSync sync = WriteSync::NONE) override;
    void append(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) override;
    void atomicMove(const std::filesystem::path& source, const std::filesystem::path& target) override;
    void moveUnsynced(const std::filesystem::path& source, const std::filesystem::path& target) override;
    // syncfs(2) of the volume: failures to write back anything on it since the last sync are reported.
    void syncVolume(const std::filesystem::path& path) override;
    bool remove(const std::filesystem::path& path) override;
    void removeRecursively(const std::filesystem::path& path) override;
    void createDirectories(const std::filesystem::path& folder) override;
    std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path) override;

    // Folder levels removeRecursively descends at most; a deeper tree fails (each level holds a descriptor).
    static constexpr int MAX_REMOVE_DEPTH = 128;
};

}  // namespace orv::platform::files
