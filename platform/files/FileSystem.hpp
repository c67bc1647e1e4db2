#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orv::platform::files {

// What the file system says about one path. Symbolic links are reported as themselves, never followed.
struct FileMetadata {
    bool isRegularFile = false;
    bool isDirectory = false;
    bool isSymlink = false;
    // Bytes; present for regular files only.
    std::optional<std::uint64_t> size;
    // Milliseconds since 1970-01-01 UTC.
    std::optional<std::int64_t> lastModifiedMs;

    bool operator==(const FileMetadata&) const = default;
};

// Whether write() waits until the bytes are on the storage device before it returns.
enum class WriteSync { NONE, FSYNC };

// The file-system seam every store uses, so tests can put faults between a store and the disk.
// Every failure is an IoError (NOT_FOUND where a path does not exist); a path holding a NUL character is
// refused with an IoError before anything is touched. Implementations are safe to call from any thread;
// operations on the same files from several threads are the callers' to serialize.
class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // The entries of a folder as `folder / name`, sorted by name, "." and ".." left out; none when the
    // folder does not exist or cannot be listed.
    virtual std::optional<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) = 0;

    // None when nothing is at the path.
    virtual std::optional<FileMetadata> metadata(const std::filesystem::path& path) = 0;

    // The whole file. Fails (without reading it all) when it is not a regular file or holds more than
    // `maxBytes` bytes.
    virtual std::vector<std::uint8_t> read(const std::filesystem::path& file, std::uint64_t maxBytes) = 0;

    // Up to `count` bytes from byte `offset` on; fewer (or none) where the file ends.
    virtual std::vector<std::uint8_t> readAt(const std::filesystem::path& file, std::uint64_t offset,
                                             std::size_t count) = 0;

    // Creates the file, or empties it when it exists, and writes the bytes in place.
    virtual void write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                       WriteSync sync = WriteSync::NONE) = 0;

    // Adds the bytes at the end of the file, creating it when it is missing.
    virtual void append(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) = 0;

    // Renames `source` over `target` in one atomic step (an existing target file is replaced), then makes
    // the rename durable as far as the folder allows.
    virtual void atomicMove(const std::filesystem::path& source, const std::filesystem::path& target) = 0;

    // Removes a file, a symbolic link (not what it points to) or an empty folder. False when nothing was
    // there; a folder that is not empty fails.
    virtual bool remove(const std::filesystem::path& path) = 0;

    // Removes the path and, for a folder, everything in it. Symbolic links are removed, never followed, so
    // nothing outside the tree is touched. Nothing at the path is no failure.
    virtual void removeRecursively(const std::filesystem::path& path) = 0;

    // Creates the folder and its missing parents; an existing folder is no failure, a file in the way is.
    virtual void createDirectories(const std::filesystem::path& folder) = 0;

    // Bytes an unprivileged writer may still use on the volume holding `path`; none when it cannot tell.
    virtual std::optional<std::uint64_t> freeBytes(const std::filesystem::path& path) = 0;

    // Replaces `target` as a whole: writes the bytes to `target` + `tempSuffix` in the same folder, syncs
    // them, and renames that over the target. Readers see the old or the new file, never a mix. On any
    // failure the temporary file is removed and the target is as it was. `tempSuffix` is e.g. ".part" or
    // ".new" and must be non-empty and hold no "/".
    void writeAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string_view tempSuffix = ".part");

    // Removes the temporary files of writeAtomically that a killed process left in `folder`: its regular files
    // whose names end in `tempSuffix`. Call it when the folder is opened, before anything writes there. A
    // folder that does not exist, or a file that cannot be removed, is left as it is.
    void removeLeftovers(const std::filesystem::path& folder, std::string_view tempSuffix);
};

// The bytes of a text, for write(), append() and writeAtomically().
inline std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace orv::platform::files
