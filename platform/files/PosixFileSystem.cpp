#include "platform/files/PosixFileSystem.hpp"

#include "platform/files/IoError.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

namespace orv::platform::files {

namespace {

namespace fs = std::filesystem;

static_assert(sizeof(off_t) == 8, "file offsets must be 64-bit");

void refuseNul(const fs::path& path) {
    if (path.native().find('\0') != std::string::npos) {
        throw IoError("Refused a path holding a NUL character: " + path.string());
    }
}

// Owns one file descriptor.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now and reports the result (a failed close can mean lost writes).
    int close() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

  private:
    int fd_;
};

Descriptor openOrThrow(const fs::path& path, int flags, std::string_view action, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        throw IoError::fromErrno(action, path, errno);
    }
    return Descriptor(fd);
}

void writeAll(const Descriptor& descriptor, std::span<const std::uint8_t> bytes, const fs::path& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError::fromErrno("Could not write", path, errno);
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

void closeOrThrow(Descriptor& descriptor, const fs::path& path) {
    if (descriptor.close() != 0 && errno != EINTR) {
        throw IoError::fromErrno("Could not write", path, errno);
    }
}

struct stat statOrThrow(const Descriptor& descriptor, const fs::path& path) {
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0) {
        throw IoError::fromErrno("Could not read", path, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw IoError("Could not read " + path.string() + ": not a regular file");
    }
    return status;
}

// Reads into `out` from `offset` until `limit` bytes are there or the file ends; returns 0, or the errno of a
// failed read.
int readInto(const Descriptor& descriptor, std::vector<std::uint8_t>& out, std::uint64_t offset, std::size_t limit) {
    constexpr std::size_t CHUNK = 64 * 1024;
    while (out.size() < limit) {
        // Room reserved for the size the file had is filled first; past it, one byte tells whether it grew,
        // so a file read whole is never followed by a chunk of zeros that only the end-of-file read needs.
        const std::size_t room = out.capacity() - out.size();
        if (room == 0 && !out.empty()) {
            // Read aside: growing the full vector by that byte would reallocate and copy the whole file (twice
            // its size held at once) for a byte that is almost never there.
            std::uint8_t probe = 0;
            const ssize_t got = ::pread(descriptor.get(), &probe, 1, static_cast<off_t>(offset + out.size()));
            if (got < 0) {
                const int error = errno;
                if (error == EINTR) {
                    continue;
                }
                return error;
            }
            if (got == 0) {
                break;
            }
            out.push_back(probe);
            continue;
        }
        const std::size_t want = std::min(room > 0 ? room : CHUNK, limit - out.size());
        const std::size_t had = out.size();
        out.resize(had + want);
        const ssize_t got = ::pread(descriptor.get(), out.data() + had, want, static_cast<off_t>(offset + had));
        if (got < 0) {
            const int error = errno;
            out.resize(had);
            if (error == EINTR) {
                continue;
            }
            return error;
        }
        out.resize(had + static_cast<std::size_t>(got));
        if (got == 0) {
            break;
        }
    }
    return 0;
}

void syncFolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // Best effort: the file's bytes are already synced and the rename is atomic; some file systems cannot
    // sync a folder at all, and failing here would report a replaced target as untouched.
    (void)::fsync(fd);
    ::close(fd);
}

// Empties the folder open as `folderFd` (named `path` for messages) without following any symbolic link:
// every entry is looked at and removed relative to its folder's descriptor, and sub-folders are opened with
// O_NOFOLLOW, so a link swapped in meanwhile fails instead of being entered.
void emptyFolder(int folderFd, const fs::path& path, int depth) {
    if (depth > PosixFileSystem::MAX_REMOVE_DEPTH) {
        throw IoError("Could not delete " + path.string() + ": folders nested too deeply");
    }
    // fdopendir takes over the descriptor it is given; keep our own for the *at calls.
    const int listFd = ::dup(folderFd);
    if (listFd < 0) {
        throw IoError::fromErrno("Could not list", path, errno);
    }
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        const int error = errno;
        ::close(listFd);
        throw IoError::fromErrno("Could not list", path, error);
    }
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    const int listError = errno;
    ::closedir(dir);
    if (listError != 0) {
        throw IoError::fromErrno("Could not list", path, listError);
    }
    for (const std::string& name : names) {
        const fs::path child = path / name;
        struct stat status {};
        if (::fstatat(folderFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;
            }
            throw IoError::fromErrno("Could not delete", child, errno);
        }
        if (S_ISDIR(status.st_mode)) {
            const int childFd = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                throw IoError::fromErrno("Could not delete", child, errno);
            }
            Descriptor childDescriptor(childFd);
            emptyFolder(childDescriptor.get(), child, depth + 1);
            if (::unlinkat(folderFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
                throw IoError::fromErrno("Could not delete", child, errno);
            }
        } else if (::unlinkat(folderFd, name.c_str(), 0) != 0 && errno != ENOENT) {
            throw IoError::fromErrno("Could not delete", child, errno);
        }
    }
}

// The names in an open folder, "." and ".." left out, in byte order; none when reading it fails.
std::optional<std::vector<std::string>> sortedNamesOf(DIR* dir) {
    std::vector<std::string> names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                return std::nullopt;
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            names.emplace_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

FileMetadata metadataOf(const struct stat& status) {
    FileMetadata result;
    result.isRegularFile = S_ISREG(status.st_mode);
    result.isDirectory = S_ISDIR(status.st_mode);
    result.isSymlink = S_ISLNK(status.st_mode);
    if (result.isRegularFile) {
        result.size = static_cast<std::uint64_t>(status.st_size);
    }
    result.lastModifiedMs = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 +
                            static_cast<std::int64_t>(status.st_mtim.tv_nsec / 1000000);
    return result;
}

}  // namespace

std::optional<std::vector<fs::path>> PosixFileSystem::list(const fs::path& folder) {
    refuseNul(folder);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    const auto names = sortedNamesOf(dir);
    ::closedir(dir);
    if (!names) {
        return std::nullopt;
    }
    std::vector<fs::path> entries;
    entries.reserve(names->size());
    // Joined as text and parsed once: cheaper than `folder / name`, which copies the folder's parsed parts.
    const std::string& prefix = folder.native();
    const bool slashed = prefix.empty() || prefix.back() == '/';
    for (const std::string& name : *names) {
        std::string joined;
        joined.reserve(prefix.size() + 1 + name.size());
        joined += prefix;
        if (!slashed) {
            joined += '/';
        }
        joined += name;
        entries.emplace_back(std::move(joined));
    }
    return entries;
}

std::optional<FileMetadata> PosixFileSystem::metadata(const fs::path& path) {
    refuseNul(path);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            return std::nullopt;
        }
        throw IoError::fromErrno("Could not look at", path, errno);
    }
    return metadataOf(status);
}

std::optional<std::vector<ListedEntry>> PosixFileSystem::listWithMetadata(const fs::path& folder) {
    refuseNul(folder);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> open(dir, ::closedir);
    auto names = sortedNamesOf(dir);
    if (!names) {
        return std::nullopt;
    }
    std::vector<ListedEntry> entries;
    entries.reserve(names->size());
    for (std::string& name : *names) {
        struct stat status {};
        if (::fstatat(::dirfd(dir), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT || errno == ENOTDIR) {
                continue;
            }
            throw IoError::fromErrno("Could not look at", folder / name, errno);
        }
        entries.push_back({std::move(name), metadataOf(status)});
    }
    return entries;
}

std::vector<std::uint8_t> PosixFileSystem::read(const fs::path& file, std::uint64_t maxBytes) {
    refuseNul(file);
    // O_NONBLOCK so that a FIFO in the way cannot hang the open; it means nothing for regular files.
    Descriptor descriptor = openOrThrow(file, O_RDONLY | O_NONBLOCK, "Could not read");
    const struct stat status = statOrThrow(descriptor, file);
    const auto tooLarge = [&] {
        return IoError("Could not read " + file.string() + ": larger than " + std::to_string(maxBytes) + " bytes");
    };
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxBytes) {
        throw tooLarge();
    }
    // The file may grow while it is read: read one byte past the cap to notice.
    const std::uint64_t limit64 = maxBytes == std::numeric_limits<std::uint64_t>::max() ? maxBytes : maxBytes + 1;
    const std::size_t limit =
        static_cast<std::size_t>(std::min<std::uint64_t>(limit64, std::numeric_limits<std::size_t>::max()));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(size));
    if (const int error = readInto(descriptor, bytes, 0, limit); error != 0) {
        throw IoError::fromErrno("Could not read", file, error);
    }
    if (bytes.size() > maxBytes) {
        throw tooLarge();
    }
    return bytes;
}

FileBytes PosixFileSystem::mapped(const fs::path& file, std::uint64_t maxBytes) {
    refuseNul(file);
    Descriptor descriptor = openOrThrow(file, O_RDONLY | O_NONBLOCK, "Could not read");
    const struct stat status = statOrThrow(descriptor, file);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size > maxBytes) {
        throw IoError("Could not read " + file.string() + ": larger than " + std::to_string(maxBytes) + " bytes");
    }
    // Nothing to map (mmap refuses a length of 0); a file that only claims to be empty, as some in /proc do, is
    // read.
    if (size == 0) {
        return read(file, maxBytes);
    }
    void* address = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, descriptor.get(), 0);
    if (address == MAP_FAILED) {
        throw IoError::fromErrno("Could not read", file, errno);
    }
    return FileBytes::mapping(address, static_cast<std::size_t>(size));
}

std::vector<std::uint8_t> PosixFileSystem::readAt(const fs::path& file, std::uint64_t offset, std::size_t count) {
    refuseNul(file);
    Descriptor descriptor = openOrThrow(file, O_RDONLY | O_NONBLOCK, "Could not read");
    const struct stat status = statOrThrow(descriptor, file);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    std::vector<std::uint8_t> bytes;
    if (offset >= size || count == 0) {
        return bytes;
    }
    // offset < size <= off_t's maximum, so offset + count below cannot wrap in pread's arithmetic.
    const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
    bytes.reserve(limit);
    if (const int error = readInto(descriptor, bytes, offset, limit); error != 0) {
        throw IoError::fromErrno("Could not read", file, error);
    }
    return bytes;
}

void PosixFileSystem::write(const fs::path& file, std::span<const std::uint8_t> bytes, WriteSync sync) {
    refuseNul(file);
    Descriptor descriptor = openOrThrow(file, O_WRONLY | O_CREAT | O_TRUNC, "Could not write", 0666);
    writeAll(descriptor, bytes, file);
    if (sync == WriteSync::FSYNC && ::fsync(descriptor.get()) != 0) {
        throw IoError::fromErrno("Could not write", file, errno);
    }
    closeOrThrow(descriptor, file);
}

void PosixFileSystem::writeNew(const fs::path& file, std::span<const std::uint8_t> bytes, WriteSync sync) {
    refuseNul(file);
    // O_EXCL fails on anything at the path, a dangling link included; O_NOFOLLOW says the same for links.
    Descriptor descriptor = openOrThrow(file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, "Could not create", 0666);
    try {
        writeAll(descriptor, bytes, file);
        if (sync == WriteSync::FSYNC && ::fsync(descriptor.get()) != 0) {
            throw IoError::fromErrno("Could not write", file, errno);
        }
        closeOrThrow(descriptor, file);
    } catch (const IoError&) {
        // The file is ours: this call made it.
        ::unlink(file.c_str());
        throw;
    }
}

void PosixFileSystem::append(const fs::path& file, std::span<const std::uint8_t> bytes) {
    refuseNul(file);
    // A resumed download appends to a fixed name: a link there is not followed, and O_NONBLOCK makes a FIFO
    // fail the open instead of waiting for a reader.
    Descriptor descriptor =
        openOrThrow(file, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK, "Could not write", 0666);
    struct stat status {};
    if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw IoError("Could not write " + file.string() + ": not a regular file");
    }
    writeAll(descriptor, bytes, file);
    closeOrThrow(descriptor, file);
}

void PosixFileSystem::atomicMove(const fs::path& source, const fs::path& target) {
    moveUnsynced(source, target);
    syncFolderOf(target);
}

void PosixFileSystem::moveUnsynced(const fs::path& source, const fs::path& target) {
    refuseNul(source);
    refuseNul(target);
    if (::rename(source.c_str(), target.c_str()) != 0) {
        const int error = errno;
        throw IoError("Could not move " + source.string() + " to " + target.string() + ": " +
                          std::generic_category().message(error),
                      ioErrorKindOf(error));
    }
}

void PosixFileSystem::syncVolume(const fs::path& path) {
    refuseNul(path);
    Descriptor descriptor = openOrThrow(path, O_RDONLY | O_NONBLOCK, "Could not write");
    if (::syncfs(descriptor.get()) != 0) {
        throw IoError::fromErrno("Could not write", path, errno);
    }
}

bool PosixFileSystem::remove(const fs::path& path) {
    refuseNul(path);
    if (::unlink(path.c_str()) == 0) {
        return true;
    }
    int error = errno;
    if (error == EISDIR || error == EPERM) {
        // Linux answers EISDIR for a folder (POSIX allows EPERM); a folder goes only when it is empty.
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            if (::rmdir(path.c_str()) == 0) {
                return true;
            }
            error = errno;
        }
    }
    if (error == ENOENT) {
        return false;
    }
    throw IoError::fromErrno("Could not delete", path, error);
}

void PosixFileSystem::removeRecursively(const fs::path& path) {
    refuseNul(path);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return;
        }
        throw IoError::fromErrno("Could not delete", path, errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        remove(path);
        return;
    }
    {
        Descriptor folder = openOrThrow(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, "Could not delete");
        emptyFolder(folder.get(), path, 1);
    }
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) {
        throw IoError::fromErrno("Could not delete", path, errno);
    }
}

void PosixFileSystem::createDirectories(const fs::path& folder) {
    refuseNul(folder);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        throw IoError("Could not create the folder " + folder.string() + ": " + error.message(),
                      error.category() == std::generic_category() || error.category() == std::system_category()
                          ? ioErrorKindOf(error.value())
                          : IoErrorKind::OTHER);
    }
    // create_directories reports success for an existing file of that name on some library versions.
    if (!fs::is_directory(folder, error)) {
        throw IoError("Could not create the folder " + folder.string() + ": something else is in the way");
    }
}

std::optional<std::uint64_t> PosixFileSystem::freeBytes(const fs::path& path) {
    refuseNul(path);
    struct statvfs status {};
    if (::statvfs(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<std::uint64_t>(status.f_bavail), static_cast<std::uint64_t>(status.f_frsize),
                               &bytes)) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return bytes;
}

}  // namespace orv::platform::files
