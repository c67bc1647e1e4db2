#include "platform/files/IoError.hpp"

#include <cerrno>
#include <system_error>

namespace orv::platform::files {

IoError::IoError(const std::string& message, IoErrorKind kind) : std::runtime_error(message), kind_(kind) {}

IoError IoError::fromErrno(std::string_view action, const std::filesystem::path& path, int errorNumber) {
    std::string message(action);
    message += ' ';
    message += path.string();
    message += ": ";
    message += std::generic_category().message(errorNumber);
    return IoError(message, errorNumber == ENOENT ? IoErrorKind::NOT_FOUND : IoErrorKind::OTHER);
}

}  // namespace orv::platform::files
