/*
 * Stores artwork as private files and returns each file's address in the form fileAddressOf gives.
 * The constructor only settles the folder's path; the folder is created when a picture is written.
 */
#include "playback/mpris/ArtworkFiles.hpp"

#include <sys/stat.h>

#include <cerrno>

#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/hash/Sha256.hpp"
#include "platform/portal/FileAddress.hpp"

namespace orv::playback::mpris {
namespace {

// Only the owner may list or read the pictures: other users of the machine see nothing of what plays.
void makePrivate(const std::filesystem::path& path, mode_t mode) {
    if (::chmod(path.c_str(), mode) != 0)
        throw platform::files::IoError::fromErrno("Could not make private", path, errno);
}

}  // namespace

ArtworkFiles::ArtworkFiles(std::filesystem::path runtimeFolder)
    : folder_(std::move(runtimeFolder) / "orveltide-artwork") {}

std::filesystem::path ArtworkFiles::fileFor(const std::string& address) const {
    // Hashing gives a fixed-length hex name, so slashes in the address cannot alter the path, and
    // the same address maps to the same file.
    return folder_ / platform::hash::Sha256::hex(std::string_view(address));
}

std::string ArtworkFiles::write(const std::string& address, std::span<const std::uint8_t> bytes) const {
    platform::files::PosixFileSystem files;
    files.createDirectories(folder_);
    // Close the folder before writing, because the picture gets its own owner-only mode only once
    // it is in place.
    makePrivate(folder_, S_IRWXU);
    const auto target = fileFor(address);
    files.writeAtomically(target, bytes, ".part");
    makePrivate(target, S_IRUSR | S_IWUSR);
    return platform::portal::fileAddressOf(target);
}

}  // namespace orv::playback::mpris
