#pragma once

#include "platform/files/FileSystem.hpp"
#include "platform/files/IoError.hpp"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace orv::platform::files {

// Kinds of operation a FaultyFileSystem can fail. WRITE counts write(), writeNew() and append(), RENAME atomicMove()
// and moveUnsynced(), READ read() and readAt(), SYNC syncVolume().
enum class FileOperation { WRITE, RENAME, READ, SYNC };

// A test fake over another FileSystem (usually a PosixFileSystem on a temporary folder) that fails chosen
// calls with an IoError, to show what a store leaves behind when the disk fails it. A failing write or
// append first passes on the first half of its bytes, as a full disk would; a failing rename or read
// changes nothing; a failing writeNew then removes its file, as
// writeNew does. Everything else is passed on unchanged.
// Thread affinity: any thread; the counters are guarded by mutex_.
class FaultyFileSystem final : public FileSystem {
  public:
    explicit FaultyFileSystem(std::shared_ptr<FileSystem> inner);

    // Makes the nth call of that kind from now on fail (1 = the next one), once. Replaces an earlier choice
    // for the same kind; 0 clears it. With `errorNumber` the failure is the system's for that errno (its
    // message and kind), else a plain IoError.
    void failNth(FileOperation operation, int n, int errorNumber = 0);

    // Calls of that kind so far, failed ones included.
    int calls(FileOperation operation) const;

    std::optional<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) override;
    std::optional<FileMetadata> metadata(const std::filesystem::path& path) override;
    std::vector<std::uint8_t> read(const std::filesystem::path& file, std::uint64_t maxBytes) override;
    std::vector<std::uint8_t> readAt(const std::filesystem::path& file, std::uint64_t offset,
                                     std::size_t count) override;
    void write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
               WriteSync sync = WriteSync::NONE) override;
    void writeNew(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                  WriteSync sync = WriteSync::NONE) override;
    void append(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) override;
    void atomicMove(const std::filesystem::path& source, const std::filesystem::path& target) override;
    void moveUnsynced(const std::filesystem::path& source, const std::filesystem::path& target) override;
    void syncVolume(const std::filesystem::path& path) override;
    bool remove(const std::filesystem::path& path) override;
    void removeRecursively(const std::filesystem::path& path) override;
    void createDirectories(const std::filesystem::path& folder) override;
    std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path) override;

  private:
    struct Counter {
        int calls = 0;
        int failAt = 0;  // the value of `calls` whose call fails; 0 for none
        int errorNumber = 0;
    };

    // Counts one call; the failure to throw when it is the one to fail.
    std::optional<IoError> countAndCheck(FileOperation operation, const std::string& what);

    std::shared_ptr<FileSystem> inner_;
    mutable std::mutex mutex_;
    std::array<Counter, 4> counters_{};
};

}  // namespace orv::platform::files
