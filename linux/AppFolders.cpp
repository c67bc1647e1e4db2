// AppFolders: the root has two states, not yet found (root_ empty) and found. root() finds it under mutex_;
// a failure leaves it not found, so the next call tries again. Once found it never changes.

#include "linux/AppFolders.hpp"

#include "linux/StorePaths.hpp"
#include "platform/errors/StateError.hpp"
#include "platform/files/IoError.hpp"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <cerrno>
#include <limits>
#include <string>

namespace orv::linux {

namespace files = platform::files;

namespace {

constexpr char BACKUP_ATTRIBUTE[] = "user.xdg.robots.backup";
constexpr char BACKUP_SKIPPED[] = "false";

bool isAbsolute(const std::optional<std::string>& value) {
    return value && !value->empty() && value->front() == '/' && value->find('\0') == std::string::npos;
}

}  // namespace

AppFolders::AppFolders(std::shared_ptr<files::FileSystem> fileSystem, EnvironmentLookup environment)
    : fileSystem_(std::move(fileSystem)), environment_(std::move(environment)) {}

std::filesystem::path AppFolders::findRoot() const {
    if (auto home = environment_("ORVELTIDE_HOME"); isAbsolute(home))
        return std::filesystem::path(*home);
    if (auto data = environment_("XDG_DATA_HOME"); isAbsolute(data))
        return childOf(*data, "orveltide");
    if (auto home = environment_("HOME"); isAbsolute(home))
        return childOf(*home, ".local/share/orveltide");
    throw platform::errors::StateError("No Application Support folder");
}

std::filesystem::path AppFolders::findCache() const {
    if (auto home = environment_("ORVELTIDE_HOME"); isAbsolute(home))
        return childOf(*home, CACHE);
    if (auto cache = environment_("XDG_CACHE_HOME"); isAbsolute(cache))
        return childOf(*cache, "orveltide");
    if (auto home = environment_("HOME"); isAbsolute(home))
        return childOf(*home, ".cache/orveltide");
    throw platform::errors::StateError("No cache folder");
}

void AppFolders::makePrivateFolder(const std::filesystem::path& folder) const {
    if (!fileSystem_->metadata(folder)) {
        if (folder.has_parent_path())
            fileSystem_->createDirectories(folder.parent_path());
        // The folder alone is made here rather than through the file system layer: it must be private (0700)
        // from the first moment, which createDirectories does not offer.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            throw files::IoError::fromErrno("Could not create", folder, errno);
    }
    const auto made = fileSystem_->metadata(folder);
    if (!made || !made->isDirectory)
        throw files::IoError("Not a folder: " + folder.string());
}

std::filesystem::path AppFolders::root() {
    std::lock_guard lock(mutex_);
    if (root_)
        return *root_;
    std::filesystem::path root = findRoot();
    makePrivateFolder(root);
    root_ = root;
    return root;
}

std::filesystem::path AppFolders::cacheFolder(std::string_view name) {
    const std::filesystem::path cache = findCache();
    makePrivateFolder(cache);
    excludeFromBackup(cache);
    std::filesystem::path path = childOf(cache, name);
    fileSystem_->createDirectories(path);
    return path;
}

std::filesystem::path AppFolders::folder(std::string_view name) {
    std::filesystem::path path = childOf(root(), name);
    fileSystem_->createDirectories(path);
    excludeFromBackup(path);
    return path;
}

void AppFolders::excludeFromBackup(const std::filesystem::path& path) {
    // XATTR_CREATE is not used: setting the mark again is no error. The result is ignored on purpose.
    (void)::setxattr(path.c_str(), BACKUP_ATTRIBUTE, BACKUP_SKIPPED, sizeof(BACKUP_SKIPPED) - 1, 0);
}

std::optional<std::int64_t> AppFolders::freeBytes() {
    const auto bytes = fileSystem_->freeBytes(root());
    if (!bytes)
        return std::nullopt;
    constexpr auto MAX = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(*bytes > MAX ? MAX : *bytes);
}

}  // namespace orv::linux
