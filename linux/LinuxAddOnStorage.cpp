// LinuxAddOnStorage keeps no state: a pack folder is absent, unfinished (no regular "addon.json") or installed
// (a valid marker naming the folder), read from the disk at each call. The installer drives the transitions:
// files first and the marker last on install; the marker first and then the folder on uninstall.

#include "linux/LinuxAddOnStorage.hpp"

#include "linux/StorePaths.hpp"
#include "platform/files/IoError.hpp"
#include "platform/text/Utf16.hpp"
#include "services/addons/AddOnDescriptor.hpp"
#include "services/library/AddOnFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

namespace orv::linux {

namespace files = platform::files;
using services::library::AddOnFiles::descriptorFile;

namespace {

constexpr std::string_view DOWNLOAD_SUFFIX = ".part";

std::string nameOf(const std::filesystem::path& path) {
    return path.filename().string();
}

}  // namespace

LinuxAddOnStorage::LinuxAddOnStorage(std::filesystem::path folder, std::filesystem::path downloads,
                                     std::function<std::optional<std::int64_t>()> freeSpace,
                                     std::shared_ptr<files::FileSystem> fileSystem)
    : folder_(std::move(folder)),
      downloads_(std::move(downloads)),
      freeSpace_(std::move(freeSpace)),
      fileSystem_(std::move(fileSystem)) {}

std::filesystem::path LinuxAddOnStorage::folderOf(std::string_view id) const {
    if (!services::library::AddOnFiles::isId(id))
        throw std::invalid_argument("Not an add-on id: " + std::string(id));
    return childOf(folder_, id);
}

std::filesystem::path LinuxAddOnStorage::fileOf(std::string_view id, std::string_view path) const {
    if (!services::library::AddOnFiles::isSafePath(path))
        throw files::IoError("Not a path inside an add-on: " + std::string(path), files::IoErrorKind::NOT_FOUND);
    return childOf(folderOf(id), path);
}

std::filesystem::path LinuxAddOnStorage::downloadOf(std::string_view id) const {
    if (!services::library::AddOnFiles::isId(id))
        throw std::invalid_argument("Not an add-on id: " + std::string(id));
    return childOf(downloads_, std::string(id) + std::string(DOWNLOAD_SUFFIX));
}

bool LinuxAddOnStorage::isFile(const std::filesystem::path& path) {
    const auto metadata = fileSystem_->metadata(path);
    return metadata && metadata->isRegularFile;
}

bool LinuxAddOnStorage::isFolder(const std::filesystem::path& path) {
    const auto metadata = fileSystem_->metadata(path);
    return metadata && metadata->isDirectory;
}

std::vector<std::filesystem::path> LinuxAddOnStorage::entriesOf(const std::filesystem::path& folder) {
    return fileSystem_->list(folder).value_or(std::vector<std::filesystem::path>{});
}

std::vector<services::library::InstalledAddOn> LinuxAddOnStorage::installed() {
    std::vector<services::library::InstalledAddOn> packs;
    for (const auto& entry : entriesOf(folder_)) {
        const std::string name = nameOf(entry);
        if (!isFolder(entry) || !services::library::AddOnFiles::isId(name))
            continue;
        const auto marker = childOf(entry, descriptorFile);
        const auto metadata = fileSystem_->metadata(marker);
        // A marker too large to be a descriptor is no descriptor; it is not read.
        if (!metadata || !metadata->isRegularFile ||
            metadata->size.value_or(0) > services::addons::AddOnDescriptor::maxBytes)
            continue;
        const auto bytes = fileSystem_->read(marker, services::addons::AddOnDescriptor::maxBytes);
        const auto descriptor = services::addons::AddOnDescriptor::parse(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!descriptor || descriptor->id != name)
            continue;
        packs.push_back({descriptor->id, descriptor->version});
    }
    std::stable_sort(packs.begin(), packs.end(),
                     [](const auto& a, const auto& b) { return platform::text::compareUtf16(a.id, b.id) < 0; });
    return packs;
}

std::vector<std::string> LinuxAddOnStorage::list(std::string_view id, std::string_view folder) {
    std::vector<std::string> names;
    for (const auto& entry : entriesOf(fileOf(id, folder))) {
        std::string name = nameOf(entry);
        if (!name.starts_with('.') && isFile(entry))
            names.push_back(std::move(name));
    }
    std::stable_sort(names.begin(), names.end(), platform::text::Utf16Less{});
    return names;
}

std::vector<std::uint8_t> LinuxAddOnStorage::read(std::string_view id, std::string_view path) {
    return fileSystem_->read(fileOf(id, path), MAX_FILE_BYTES);
}

void LinuxAddOnStorage::appendDownload(std::string_view id, std::span<const std::uint8_t> bytes) {
    const auto download = downloadOf(id);
    fileSystem_->createDirectories(downloads_);
    fileSystem_->append(download, bytes);
}

void LinuxAddOnStorage::deletePack(std::string_view id) {
    fileSystem_->removeRecursively(folderOf(id));
}

void LinuxAddOnStorage::deleteDownload(std::string_view id) {
    fileSystem_->remove(downloadOf(id));
}

void LinuxAddOnStorage::deleteFile(std::string_view id, std::string_view path) {
    const auto file = fileOf(id, path);
    if (fileSystem_->metadata(file))
        fileSystem_->remove(file);
}

void LinuxAddOnStorage::deleteUnfinished() {
    std::vector<std::filesystem::path> unfinished;
    for (const auto& entry : entriesOf(folder_)) {
        if (isFolder(entry) && !isFile(childOf(entry, descriptorFile)))
            unfinished.push_back(entry);
    }
    for (const auto& entry : unfinished)
        fileSystem_->removeRecursively(entry);
}

std::int64_t LinuxAddOnStorage::downloadedBytes(std::string_view id) {
    const auto metadata = fileSystem_->metadata(downloadOf(id));
    return metadata && metadata->size ? static_cast<std::int64_t>(*metadata->size) : 0;
}

std::optional<std::int64_t> LinuxAddOnStorage::freeBytes() {
    return freeSpace_();
}

std::vector<std::uint8_t> LinuxAddOnStorage::readDownload(std::string_view id, std::int64_t offset,
                                                          std::int32_t count) {
    const auto download = downloadOf(id);
    if (offset < 0)
        throw std::invalid_argument("The offset " + std::to_string(offset) + " is negative");
    const auto metadata = fileSystem_->metadata(download);
    if (!metadata || !metadata->isRegularFile)
        throw files::IoError::fromErrno("Could not read", download, ENOENT);
    const auto size = static_cast<std::int64_t>(metadata->size.value_or(0));
    const std::int64_t length = std::max<std::int64_t>(0, std::min<std::int64_t>(size - offset, count));

    std::vector<std::uint8_t> bytes;
    while (static_cast<std::int64_t>(bytes.size()) < length) {
        auto piece = fileSystem_->readAt(download, static_cast<std::uint64_t>(offset) + bytes.size(),
                                         static_cast<std::size_t>(length) - bytes.size());
        if (piece.empty())
            throw files::IoError("The download of " + std::string(id) + " ends early");
        // Usually one read gives it all: that buffer is the answer, not copied again.
        if (bytes.empty() && static_cast<std::int64_t>(piece.size()) >= length) {
            piece.resize(static_cast<std::size_t>(length));
            return piece;
        }
        bytes.reserve(static_cast<std::size_t>(length));
        const std::size_t take = std::min(piece.size(), static_cast<std::size_t>(length) - bytes.size());
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(take));
    }
    return bytes;
}

void LinuxAddOnStorage::write(std::string_view id, std::string_view path, std::span<const std::uint8_t> bytes) {
    const auto target = fileOf(id, path);
    fileSystem_->createDirectories(target.parent_path());
    fileSystem_->writeAtomically(target, bytes, ".part");
}

}  // namespace orv::linux
