#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/FileBytes.hpp"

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

// One entry of a folder, with what one look at it found.
struct ListedEntry {
    std::string name;
    FileMetadata metadata;

    bool operator==(const ListedEntry&) const = default;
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

    // The entries of a folder with their metadata, as list() and then metadata() of each give them: sorted by
    // name, an entry gone between the two left out; none when the folder does not exist or cannot be listed. By
    // default it makes exactly those calls.
    virtual std::optional<std::vector<ListedEntry>> listWithMetadata(const std::filesystem::path& folder);

    // The whole file. Fails (without reading it all) when it is not a regular file or holds more than
    // `maxBytes` bytes.
    virtual std::vector<std::uint8_t> read(const std::filesystem::path& file, std::uint64_t maxBytes) = 0;

    // The whole file as read() gives it, mapped from the file where the file system can (only the pages read are
    // brought in). A mapped file that is cut short while mapped faults the reader past its new end (SIGBUS), so
    // this is for files nothing rewrites in place, such as the bundle's. By default it reads.
    virtual FileBytes mapped(const std::filesystem::path& file, std::uint64_t maxBytes) { return read(file, maxBytes); }

    // Up to `count` bytes from byte `offset` on; fewer (or none) where the file ends.
    virtual std::vector<std::uint8_t> readAt(const std::filesystem::path& file, std::uint64_t offset,
                                             std::size_t count) = 0;

    // Creates the file, or empties it when it exists, and writes the bytes in place.
    virtual void write(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                       WriteSync sync = WriteSync::NONE) = 0;

    // Creates the file, which must not exist yet, and writes the bytes. Anything already at the path (a file,
    // a symbolic link, a FIFO) fails it as it is: nothing there is followed, opened or changed. A failure
    // after the file was made removes it again.
    virtual void writeNew(const std::filesystem::path& file, std::span<const std::uint8_t> bytes,
                          WriteSync sync = WriteSync::NONE) = 0;

    // Adds the bytes at the end of the file, creating it when it is missing. A symbolic link, a FIFO or
    // anything else that is not a regular file at the path fails it untouched.
    virtual void append(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) = 0;

    // Renames `source` over `target` in one atomic step (an existing target file is replaced), then makes
    // the rename durable as far as the folder allows.
    virtual void atomicMove(const std::filesystem::path& source, const std::filesystem::path& target) = 0;

    // As atomicMove, without waiting for the rename to be durable (a later syncVolume makes it so). By default it
    // is atomicMove.
    virtual void moveUnsynced(const std::filesystem::path& source, const std::filesystem::path& target) {
        atomicMove(source, target);
    }

    // Waits until everything written to the volume holding `path` (file bytes and names) is on the storage device:
    // one wait for many writes made without one.
    virtual void syncVolume(const std::filesystem::path& path) = 0;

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

    // Replaces `target` as a whole: writes the bytes to a new file of its own in the same folder (made by
    // writeNew, so whatever else is in the folder is never followed or written to), syncs them, and renames
    // that over the target. The temporary file is named `<target's name>.<16 random hexadecimal
    // digits><tempSuffix>`, the target's name cut to keep it within 255 bytes. Readers see the old or the new
    // file, never a mix. On any failure the temporary file is removed and the target is as it was.
    // `tempSuffix` is e.g. ".part" or ".new" and must be non-empty, hold no "/" and be at most 32 bytes.
    void writeAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                         std::string_view tempSuffix = ".part");

    // writeAtomically in two steps, for many files with one wait for the disk. stageReplacement writes the bytes to
    // a temporary file of the target's, named as writeAtomically names it, without syncing, and leaves the target as
    // it was (a process killed before replaceStaged leaves only temporaries, which removeLeftovers takes).
    // replaceStaged syncs the volume of the first file once, renames every staged file over its target in order, and
    // syncs once more for the names. On a failure the staged files not yet renamed are removed: when the first sync
    // fails, every target is as it was.
    // The paths are kept as plain text: a path object holds each of its parts again besides, which for a batch of
    // many files would be most of what the batch holds.
    struct StagedFile {
        std::string temporary;
        std::string target;

        bool operator==(const StagedFile&) const = default;
    };
    StagedFile stageReplacement(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                                std::string_view tempSuffix = ".part");
    void replaceStaged(std::span<const StagedFile> staged);

    // Removes the temporary files of writeAtomically that a killed process left in `folder`: its regular files
    // named as writeAtomically names them with `tempSuffix`. Other files, those merely ending in `tempSuffix`
    // included, stay. Call it when the folder is opened, before anything writes there (or through LeftoverSweep, at
    // its first use). A folder that does not exist, or a file that cannot be removed, is left as it is.
    void removeLeftovers(const std::filesystem::path& folder, std::string_view tempSuffix);

    // As removeLeftovers, for the temporary files of the one target only (for a folder that other writers
    // share).
    void removeLeftoversOf(const std::filesystem::path& target, std::string_view tempSuffix);

    // As removeLeftovers, over the entries listWithMetadata gave for `folder` a moment ago, so that a big folder
    // is not looked through twice: removes those that are temporaries and returns the others (a temporary that
    // cannot be removed is left out all the same).
    std::vector<ListedEntry> removeLeftoversAmong(const std::filesystem::path& folder, std::vector<ListedEntry> listed,
                                                  std::string_view tempSuffix);

  private:
    // A new temporary file name beside `target`, as writeAtomically names them.
    static std::filesystem::path temporaryFor(const std::filesystem::path& target, std::string_view tempSuffix);
    void removeTemporaries(const std::filesystem::path& folder, std::string_view tempSuffix,
                           const std::optional<std::string>& stem);
    // Removes a file; one that cannot go is left for the next open.
    void removeQuietly(const std::filesystem::path& path);
};

// The bytes of a text, for write(), append() and writeAtomically().
inline std::span<const std::uint8_t> asBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace orv::platform::files
