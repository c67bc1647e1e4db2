#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orv::platform::files {

enum class IoErrorKind {
    OTHER,
    // The file or folder (or a folder on its path) does not exist.
    NOT_FOUND,
};

// A failed file-system operation, or a store's own I/O failure. The message is a plain English sentence.
class IoError : public std::runtime_error {
  public:
    explicit IoError(const std::string& message, IoErrorKind kind = IoErrorKind::OTHER);

    // "<action> <path>: <the system's reason>", NOT_FOUND for ENOENT. `action` is e.g. "Could not read".
    static IoError fromErrno(std::string_view action, const std::filesystem::path& path, int errorNumber);

    IoErrorKind kind() const { return kind_; }
    bool isNotFound() const { return kind_ == IoErrorKind::NOT_FOUND; }

  private:
    IoErrorKind kind_;
};

}  // namespace orv::platform::files
