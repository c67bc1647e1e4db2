#pragma once

#include <stdexcept>
#include <string>

namespace orv::core::archive {

// The failure of the xz and tar readers: a pack's compressed stream or archive that they cannot read. The message
// names the problem in plain words ("Not an xz file this reads: ...", "Not a tar archive this reads: ...").
class PackFormatException : public std::runtime_error {
  public:
    explicit PackFormatException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace orv::core::archive
