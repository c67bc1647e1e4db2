#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orv::platform::portal {

// The file:// address of an absolute path: every byte but the unreserved ones and "/" percent-encoded.
std::string fileAddressOf(const std::filesystem::path& path);

// The absolute path a file:// address names, percent-decoded; none for any other scheme, a host other than
// empty or "localhost", a relative path, a broken escape or a decoded NUL. A query or fragment is no part of a
// path and is refused too.
std::optional<std::filesystem::path> pathOfFileAddress(std::string_view address);

}  // namespace orv::platform::portal
